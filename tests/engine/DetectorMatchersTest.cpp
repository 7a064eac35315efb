// The hand-written detector matchers against the expressions they stand for: at every
// position of a table of tricky texts and of random texts built from the expression's
// own pieces and the characters whose category, code units or blank kind are unusual,
// both find the same match.
#include "core/engine/ContactPatterns.h"
#include "core/engine/DetectorMatchers.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionAmounts.h"
#include "core/engine/RedactionDetectors.h"
#include "core/engine/Text.h"
#include "core/engine/TextIndex.h"

#include "DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace hushmark {
namespace {

const icu::RegexPattern& expression(const char* name)
{
    static const std::vector<scan::PlannedPattern> all = [] {
        std::vector<scan::PlannedPattern> patterns = RedactionDetectors::plannedPatterns();
        for (const scan::PlannedPattern& p : RedactionAmounts::plannedPatterns()) patterns.push_back(p);
        for (const scan::PlannedPattern& p : ContactPatterns::plannedPatterns()) patterns.push_back(p);
        return patterns;
    }();
    for (const scan::PlannedPattern& p : all)
        if (std::string(p.name) == name) return p.expression();
    throw std::runtime_error(name);
}

std::string shown(std::u16string_view text)
{
    return escaped(text);
}

std::string shown(const std::optional<TextRange>& r)
{
    return r ? std::to_string(r->location) + "+" + std::to_string(r->length) : "none";
}

// A matcher's answer at a start; an undecided one leaves the start to the expression.
struct Found {
    bool decided = true;
    std::optional<TextRange> match;
};

// What lookingAt finds at each start, as the planned scans run it; a matcher may leave a
// start undecided (none), and then the expression decides. The number left undecided.
template <typename ByHand>
int expectSameAtEveryStart(const char* name, ByHand byHand, const std::vector<std::u16string>& texts,
                           int32_t group = 0)
{
    int undecided = 0;
    int failures = 0;
    for (const std::u16string& text : texts) {
        const icu::UnicodeString view = text::alias(text);
        UErrorCode status = U_ZERO_ERROR;
        const std::unique_ptr<icu::RegexMatcher> m = plannedMatcher(expression(name), view);
        const int32_t n = int32_t(text.size());
        for (int32_t start = 0; start < n; ++start) {
            m->region(start, n, status);
            std::optional<TextRange> expected;
            if (m->lookingAt(status) && U_SUCCESS(status)) {
                expected = text::groupRange(*m, group);
                // A matcher's value ends its match.
                EXPECT_TRUE(!expected || expected->end() == m->end(status)) << name << " at " << start;
            }
            EXPECT_TRUE(U_SUCCESS(status));
            const Found found = byHand(text, start);
            if (!found.decided) ++undecided;
            if (!found.decided || found.match == expected) continue;
            ADD_FAILURE() << name << " at " << start << " of \"" << shown(text) << "\": expression " << shown(expected)
                          << ", by hand " << shown(found.match);
            if (++failures == 5) return undecided;
        }
    }
    return undecided;
}

Found amountWithCurrency(std::u16string_view text, int32_t start)
{
    const DetectorMatchers::Verdict v = DetectorMatchers::amountWithCurrency(text, start);
    switch (v.kind) {
    case DetectorMatchers::Verdict::Kind::match: return {true, TextRange{start, v.end - start}};
    case DetectorMatchers::Verdict::Kind::none: return {};
    default: return {false, std::nullopt};
    }
}

// A matcher that may leave a start to the expression; with a value group, its value.
template <DetectorMatchers::Judge judge, bool value = false>
Found judged(std::u16string_view text, int32_t start)
{
    const DetectorMatchers::Verdict v = judge(text, start);
    const int32_t from = value ? v.valueStart : start;
    switch (v.kind) {
    case DetectorMatchers::Verdict::Kind::match: return {true, TextRange{from, v.end - from}};
    case DetectorMatchers::Verdict::Kind::none: return {};
    default: return {false, std::nullopt};
    }
}

// Lone surrogates, which the matchers must read as code points of their own.
const std::u16string lead(1, char16_t(0xD800));
const std::u16string trail(1, char16_t(0xDC00));

// A matcher that always decides.
template <DetectorMatchers::Matcher byHand>
Found decided(std::u16string_view text, int32_t start)
{
    return {true, byHand(text, start)};
}

TEST(DetectorMatchers, NationalPhoneAgreesWithItsExpression)
{
    const std::vector<std::u16string> texts = {
        u"Call 030 1234567 or (030) 123 45 67, 0151-2345678, 089/12345678 today.",
        u"(12)34 (1234567)12 (12) 12345678 (12)\t\u00A012 ()12 (1)12 (12 34",
        u"12 34 56 78 90 12; 12.34.56.78.90; 12 - 34 - 56; 12-34-56-, 12 34/56 12 34-x",
        u"123456 12345678; 1234567 12; 12 123456789; 12 34 123456789 56; 12 34 56 123456789",
        u"a12 34, _12 34, 12 34a, 12 34\u0301, 12 34\u0661, \u066112 34, /12 34, -12 34, 12 34/, 12 34-",
        u"12 34.x 12 34. 12 34 . 12 34 .5 12\u2003\u202F34 12\u200B34 12\u2028 34 12\n34 12\u000B34",
        u"\U00010400 12 34 \U0001D7CE12 34 12 34\U00010400 12 34\U0001D7CE",
        u"12 34" + lead + u" " + trail + u"12 34 " + lead + u"12 34 12 34" + trail + u" 12 34-56-78-90-12",
        u"12 - 34 -56- 78 . 90. 12 34 - x 12 34 56 78 90 12 34",
    };
    expectSameAtEveryStart("nationalPhone", decided<DetectorMatchers::nationalPhone>, texts);
    const std::vector<std::u16string> pieces = {
        u"1", u"12", u"123", u"1234", u"12345", u"123456", u"1234567", u"12345678", u"123456789", u"0151",
        u"(", u")", u"(030)", u"(12345678)", u".", u"-", u"/", u"x", u"\u00E9", u"e\u0301", u"\u0661",
        u"\u2155", u"\U00010400", u"\U0001D7CE", lead, trail, u"_", u"+", u",", u"\u212A", u"\u017F"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u202F",
                                              u"\u2003", u"\u3000", u"\u180E", u"\u200B", u"\n", u"\u2028",
                                              u"\u000B", u" - ", u".", u"-", u"/"};
    expectSameAtEveryStart("nationalPhone", decided<DetectorMatchers::nationalPhone>, randomTexts(2026, 4000, pieces, gaps));
}

TEST(DetectorMatchers, InternationalPhoneAgreesWithItsExpression)
{
    const std::vector<std::u16string> texts = {
        u"Call +49 30 1234567, +49 (0)30 123 45 67, 0049-30-1234567, +1.212.555.0100 or +441234567890.",
        u"+49(30)123 +49 - (30) - 123 +49.(30)/123 +49 (123456) 12 +49 () 12 +49 (30 12 +(30) 12 +",
        u"+123456789012345678 +12345678901234567 +1234 12345678901234 +1 123456789012345 +12 1 2 3 4 5",
        u"+12 123 123456789 +12 123 12345678 +12 3/4/5-6.7 +12 3//4 +12 3 4 5 6 7 8 +12 3-, +12 3/ +12 3-x",
        u"a+12 345 /+12 345 -+12 345 1+12 345 +12 345a +12 345\u0301 +12 345\u0661 \u0661+12 345 +12 345_",
        u"0012 345 000 12 00 12 001 (2) 3 +1\u00A0(2)\u2003 3 +1\t2\u202F3 +1\n2 +1\u2028 2",
        u"\U00010400+12 345 +12 345\U00010400 +12 345\U0001D7CE 00+1 0012+34 +12(34)56",
    };
    expectSameAtEveryStart("internationalPhone", decided<DetectorMatchers::internationalPhone>, texts);
    const std::vector<std::u16string> pieces = {
        u"+", u"00", u"0", u"1", u"12", u"123", u"1234", u"12345", u"123456", u"12345678", u"123456789",
        u"12345678901234", u"123456789012345", u"(", u")", u"(30)", u"(123456)", u".", u"-", u"/", u"x",
        u"\u00E9", u"e\u0301", u"\u0661", u"\U00010400", u"\U0001D7CE", lead, trail, u"_"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u2003",
                                              u"\u200B", u"\n", u" - ", u".", u"-", u"/", u"-."};
    expectSameAtEveryStart("internationalPhone", decided<DetectorMatchers::internationalPhone>,
                           randomTexts(4930, 5000, pieces, gaps));
}

TEST(DetectorMatchers, CardAgreesWithItsExpression)
{
    const std::vector<std::u16string> texts = {
        u"Card 4111 1111 1111 1111, 4111-1111-1111-1111 and 4111111111111111; 5500\u00A00000\u202F0000 0004.",
        u"1234567890123 123456789012 12345678901234567890 1234567890123456789 12345678901234567890123456789012",
        u"4111 1111 1111 1111 4111 1111 1111 1111 4111 1111 1111 1111 12 4111111111111111 1",
        u"4111111111111111-1 4111111111111111-x 4111111111111111 - 1 4111111111111111a a4111111111111111",
        u"1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0; 1--2345678901234; 12345678901234--5; 1234567890123- 4",
        u"4111111111111111\u0301 \u00E94111111111111111 \u06614111111111111111 4111111111111111\u0661",
        u"\U000104004111111111111111 4111111111111111\U0001D7CE 4111111111111111" + lead + u" " + trail +
            u"4111111111111111 " + lead + u"4111111111111111",
        u"4111111111111111 1111111111111 123 4111111111111111 11111111111111-1 4111111111111111 1234567890123a",
        u"4111111111111111\t1 4111111111111111\u00A01 4111111111111111  1 4111111111111111 1\u00A0234567890123",
    };
    expectSameAtEveryStart("card", decided<DetectorMatchers::card>, texts);
    const std::vector<std::u16string> pieces = {
        u"1", u"12", u"123", u"1234", u"4111", u"12345", u"123456789", u"1234567890123", u"1234567890123456789",
        u"-", u" ", u"\u00A0", u"\u202F", u"x", u"\u00E9", u"e\u0301", u"\u0661", u"\u2155", u"\U00010400",
        u"\U0001D7CE", lead, trail, u"_", u"+", u".", u"\u212A"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u" ", u" ", u"-", u"\u00A0", u"\u202F",
                                              u"  ", u"\t", u"\u2003", u"--", u"\n", u" -"};
    expectSameAtEveryStart("card", decided<DetectorMatchers::card>, randomTexts(4111, 4000, pieces, gaps));
}

TEST(DetectorMatchers, YearFirstDateAgreesWithItsExpression)
{
    const std::vector<std::u16string> texts = {
        u"2025-01-31 2025-01-31T08:00:00.5+01:00 2025-1-3T08:00Z 1999/12/31 2000.1.1 2099-12-31T23:59:59,123456789Z",
        u"1899-01-01 2100-01-01 2025-13-01 2025-00-01 2025-1-32 2025-1-0 2025-01/31 20251-01-31 202-01-31 2025-001-01",
        u"2025-01-31T08 2025-01-31T08:0 2025-01-31T8:00 2025-01-31T08:00:0 2025-01-31T08:00:00.1234567890 2025-01-31Tx",
        u"2025-01-31T08:00+01 2025-01-31T08:00+0100 2025-01-31T08:00+01:0 2025-01-31T08:00+1 2025-01-31T08:00-01:00x",
        u"2025-01-31T08:00:00.Z 2025-01-31T08:00:00Zx 2025-01-31T08:00:00+01:00:00 2025-01-31T08:00:0012 2025-01-31T08:00x",
        u"a2025-01-31 2025-01-31a 2025-01-31\u0301 \u06612025-01-31 2025-01-31\u0661 2025-01-31T08:00\u0301 2025-01-31t08:00",
        u"\U000104002025-01-31 2025-01-31\U00010400 2025-01-31T08:00\U0001D7CE 2025-01-31\u212A 2025-01-31T08:00Z\u0301",
    };
    expectSameAtEveryStart("yearFirstDate", decided<DetectorMatchers::yearFirstDate>, texts);
    const std::vector<std::u16string> pieces = {u"2025", u"1999", u"1899", u"20", u"0", u"1", u"01", u"10", u"12", u"13",
                                                u"31", u"32", u"T", u"T08:00", u"T08:00:00", u"T8:00", u":", u":00",
                                                u"Z", u"+01", u"-0100", u"+01:00", u".5", u",123", u".1234567890", u"x",
                                                u"t", u"\u0301", u"\u0661", u"\U00010400"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"-", u"-", u".", u"/", u" "};
    expectSameAtEveryStart("yearFirstDate", decided<DetectorMatchers::yearFirstDate>, randomTexts(2025, 6000, pieces, gaps));
}

TEST(DetectorMatchers, DayFirstDateAgreesWithItsExpression)
{
    const std::vector<std::u16string> texts = {
        u"On 31.12.2024, 1/2/24, 01-02-2024, 9.9.99 and 29.02.2000 but not 32.1.2024 or 1.13.2024",
        u"00.1.2024 0.1.2024 1.00.2024 10.10.10 20.20.2020 30.01.2024 31.1.2024 31.31.2024 32.3.2024 3.32.2024",
        u"1.2-2024 1-2.2024 1/2/202 1/2/20245 1/2/2 1/2/2024a a1/2/2024 1/2/2024_ 1/2/24\u0301 \u06611/2/24 1/2/24\u0661",
        u"001.2.2024 1.002.2024 12.12.2024.5 12.12.20245 12.12.24.12 1.1.24-1 1.1.1.1.2024",
        u"\U000104001.2.2024 1.2.2024\U00010400 1.2.2024\U0001D7CE \u212A1.2.24 1\u00A0.2.24 1.2.\uFF12\uFF10\uFF12\uFF14",
    };
    expectSameAtEveryStart("dayFirstDate", decided<DetectorMatchers::dayFirstDate>, texts);
    const std::vector<std::u16string> pieces = {u"0", u"1", u"01", u"09", u"10", u"12", u"13", u"29", u"30", u"31", u"32",
                                                u"99", u"2024", u"20245", u"x", u"\u00E9", u"e\u0301", u"\u0661",
                                                u"\U00010400", u"\U0001D7CE", u"_", u"+"};
    const std::vector<std::u16string> gaps = {u".", u".", u"/", u"-", u"", u" ", u"..", u"\u00A0"};
    expectSameAtEveryStart("dayFirstDate", decided<DetectorMatchers::dayFirstDate>, randomTexts(3112, 4000, pieces, gaps));
}

TEST(DetectorMatchers, AmountWithCurrencyAgreesWithItsExpression)
{
    const std::vector<std::u16string> ascii = {
        u"EUR 1.234,56, 1,234.56 USD, US$5, CA$ 12, C$3, A$4, $ 1 000 000, 12 $, 3.5 million euros, EUR -12",
        u"euros 5, euro5, Euros 5, 5 euro, 5 euros, 5 eurosx, 5 EURO, 5 dollars, 5 dollar, 5 Pounds, 5 franken",
        u"5 mio. EUR, 5 Mio EUR, 5 tsd. CHF, 5 thousands USD, 5 millions USD, 5k USD, 5M$, 5 m USD, 5m EUR",
        u"1,234,567.89 EUR 1,2345 EUR 1.234.56 EUR 1.23.456 EUR 1,234.567 EUR 1234567890123456 EUR 123456789012345 EUR",
        u"USD 1,234.5.6, USD 1,234,5, USD 12., USD 12.x, USD 1'234, USD 1 234 567, USD +5, USD --5, USD +-5",
        u"xUSD 5, _USD 5, 5USD, 5 USDx, 5 USD_, 5 USD.5, 5 USD,5, 5 USD. 5 USD, 5USD5 USD5 5$5",
        u"HK$5 NZ$ 5 AU$5 US $5 USS$5 5 US$ 5 CA$ 5 C 5 $$5 5 $ US",
    };
    EXPECT_EQ(expectSameAtEveryStart("withCurrency", amountWithCurrency, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"\u20AC 5, 5 \u20AC, \u00A35, \u00A55, \u20B95, 5\u00A0\u20AC, 1\u202F000\u00A0\u20AC, 1\u2019000 \u00A3",
        u"5 \u017FEK, 5 \u212AUSD, 5 DK\u212A, 5 dollar\u017F, 5 euro\u017F, 5 mio\uFF0E EUR, 5 mi\u0130o. EUR",
        u"5 \uFB00 EUR, 5 thou\u017Fand\u017F EUR, 5 DOLLAR\u017F, 5 \u00DF EUR, 5 eur\u00D6, 5 \u0130NR, 5 \u0131nr",
        u"\u00E9USD 5, e\u0301USD 5, 5 USD\u0301, 5 USD\u0661, \u06615 USD, \U00010400USD 5, 5 USD\U00010400",
        lead + u"USD 5, 5 USD" + trail + u", " + trail + u"5 USD, 5 USD" + lead + u"5 \u2212 5 USD, \u22125 USD",
    };
    expectSameAtEveryStart("withCurrency", amountWithCurrency, unusual);
    const std::vector<std::u16string> pieces = {
        u"1", u"12", u"123", u"1234", u"000", u"1234567890123456", u"USD", u"usd", u"Eur", u"EUR", u"euro", u"Euros",
        u"dollar", u"DOLLARS", u"pound", u"franken", u"CHF", u"sek", u"DKK", u"czk", u"million", u"Millions",
        u"thousand", u"mio.", u"Tsd.", u"mio", u"k", u"K", u"m", u"M", u"US$", u"CA$", u"C$", u"A$", u"HK", u"$",
        u"\u20AC", u"\u00A3", u"\u00A5", u"\u20B9", u"+", u"-", u"\u2212", u".", u",", u"'", u"\u2019", u"s",
        u"x", u"_", u"\u017F", u"\u212A", u"\u0130", u"\u0131", u"\u00DF", u"\u1E9E", u"\uFB00", u"\uFB06",
        u"e\u0301", u"\u0661", u"\U00010400", lead, trail};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u" ", u" ", u" ", u"\u00A0", u"\u202F",
                                              u"  ", u"\t", u"\u2003", u"\n", u".", u",", u"'"};
    expectSameAtEveryStart("withCurrency", amountWithCurrency, randomTexts(1234, 6000, pieces, gaps));
}

TEST(DetectorMatchers, GermanAddressAgreesWithItsExpression)
{
    const std::vector<std::u16string> ascii = {
        u"Hauptstra\u00DFe 12, 10115 Berlin. Am Ring 5; Karl-Marx-Allee 90a, Unter den Linden 7, Stra\u00DFe des 17. Juni 114",
        u"stra\u00DFe 5 Hauptstr. 5a Hauptstr 5 Hauptstr.5 Str. 3 STR. 3 Marktstr.  7 b, Kirchweg 12 ab Bahnhofstra\u00DFe 12 a.",
        u"Weg 12-14 Weg 12/3b Weg 12/3bc Weg 12/123456 Weg 123456 Weg 12345 6 Weg 1a-2 Weg 1 a-2 Weg 1-x Weg 1/ Weg 1 A",
        u"Karl Marx Allee 5 Graf Adolf Stra\u00DFe 3 Dr. Otto Weg 1 A B C D Weg 1 Am Alten Markt 2 Alte Gasse Weg 3 AB.CD Ring 4",
        u"Ring 5\n10115 Berlin Ring 5\r\n10115 Frankfurt am Main, Ring 5, 10115 Frankfurt an der Oder, Ring 5  10115 Halle",
        u"Ring 5,10115Berlin Ring 5, 1011 Berlin Ring 5, 101155 Berlin Ring 5, 10115 berlin Ring 5, 10115 Berlin Mitte Nord S\u00FCd",
        u"Ring 5, 10115 Weil am Rhein Ring 5 10115 Rothenburg ob der Tauber Ring 5 , 10115 Bad im Tal x Ring 5\t,\t10115\tOrt am  Ende",
        u"Ring 5, 10115 Ort an  der  Elbe, Ring 5, 10115 Ort an derElbe Ring 5, 10115 Ort in Weg Ring 5, 10115 Ort am Ring am Ring",
        u"xHauptstra\u00DFe 1 1Hauptstra\u00DFe 1 _Ring 1 -Ring 1 .Ring 1 Ring 5x Ring 5_ Ring 5. Ring 5- Ring 51234 Ring 0",
        u"D'Alembert-Stra\u00DFe 4 O\u2019Brien Weg 1 Am.Weg 3 Promenade 7 chaussee 8 CHAUSSEE 8 Steig 9 Damm 10 Ufer 11 Platz 12",
    };
    EXPECT_EQ(expectSameAtEveryStart("germanAddress", judged<DetectorMatchers::germanAddress>, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"STRASSE 1 STRA\u1E9EE 1 Stra\u00DF 1 Strass 1 Stras\u00DFe 1 Hauptstra\u00DF\u00DFe 1 M\u00FCllerstra\u00DFe 3",
        u"Haupt\u017Ftra\u00DFe 1 Ma\u212Arkt 2 \u0130m Ring 3 R\u0130ng 4 \uFB06ra\u00DFe 5 Ringstra\u00DFe\u00A05 Ring\u20035 Ring\u200B5",
        u"\u00E9Ring 1 e\u0301Ring 1 \u0661Ring 1 Ring 5\u0661 Ring 5\u0301 Ring 5a\u0301 Ring 5 a\u0301 Ring 5 \u00E9 Ring 5 a\u00E9",
        u"\U00010400ring 1 \U00010400 Ring 1 \U0001D7CERing 1 Ring 1\U00010400 Ring 5, 10115 \U00010400rt Ring 5\u2028" u"10115 Ort",
        lead + u"Ring 1 Ring 1" + trail + u" A" + lead + u" Ring 1 Ring" + trail + u"weg 1 Ring 5, 10115 O" + lead + u"rt",
        u"\u00C4u\u00DFere Stra\u00DFe 1 \u00D6de Allee 2 \u00DCber Weg 3 \u0391\u03B8 Ring 4 Ring 5, 10115 \u00D6hringen",
    };
    expectSameAtEveryStart("germanAddress", judged<DetectorMatchers::germanAddress>, unusual);
    const std::vector<std::u16string> pieces = {
        u"Haupt", u"stra\u00DFe", u"Stra\u00DFe", u"STRASSE", u"strasse", u"str", u"Str.", u".", u"Ring", u"ring",
        u"weg", u"Weg", u"Allee", u"Am", u"am", u"an", u"der", u"in", u"ob", u"Berlin", u"Main", u"10115", u"12",
        u"5", u"123456", u"a", u"b", u"ab", u"A", u"/", u"-", u",", u"'", u"\u2019", u"\u00DF", u"\u1E9E",
        u"\u017F", u"\u212A", u"\u0130", u"\u00E9", u"\u00C4", u"e\u0301", u"\u0661", u"\U00010400", lead,
        trail, u"x", u"X"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u" ", u" ", u" ", u"  ", u"\t", u"\u00A0",
                                              u"\u2003", u"\n", u"\r\n", u", ", u",", u"\u2028"};
    expectSameAtEveryStart("germanAddress", judged<DetectorMatchers::germanAddress>, randomTexts(1015, 6000, pieces, gaps));
}

TEST(DetectorMatchers, LabeledIdentifierAgreesWithItsExpression)
{
    constexpr auto byHand = judged<DetectorMatchers::labeledIdentifier, true>;
    const std::vector<std::u16string> ascii = {
        u"Customer ID: 98765, Kundennummer: KD-2023-0042. Steuer-ID 12 345 678 901; passport number: AB 1234567",
        u"Sozialversicherungsnummer 12 123456 M 123 Rechnung Nr. 2024/117 Social  Security Number #7 order id: 12/",
        u"tax id 5 tax identification number 5 tax number: 5 Tax Identification 5 tax\nid 5 tax  number=5",
        u"driver's license no. 5 drivers licence number 5 driver license id 5 driver'licence no 5 driver's licenseid 5",
        u"invoice 5 invoice no 5 invoice no. A1 Invoice Nr.5 rechnung nummer: 12 invoice\tid 5 invoice\nid 5 invoice  nr 7",
        u"abc-id: 5 X-ID 5 -id 5 a-idx 5 ust-idnr. DE123 USt-IdNr: DE 123456789 ust id 5 ustid 5 ust-id nr 5",
        u"umsatzsteuer identifikationsnummer DE1 steueridentifikationsnummer 5 Steuer ID 5 steuer\nid 5 steuer--id 5",
        u"order no 5 order\nno.\t5 Order number=5 vat id: DE1 identification number 5 case no. 12/34 member no.. 5",
        u"id 12 123456 M 123 id 12 123456 m 123 id 123 456 789 12 id 123 456 789 1234 id 12 345 678 id 12 345 6789",
        u"id AB 123456 id AB 1234567890123 id ab 123456 id A1 id 1 id 1a id a1- id 1_ id 1/ id x.1. id 1... id ....1",
        u"id:5 id :  5 id# 5 id = 5 id\t5 id\n5 id::5 id=:5 id 5x id 12 123456 M 1234 id 123 456 789 1 x",
        u"xid 5 _id 5 1id 5 ssn 123-45-6789 SSN:12 id abcdefghijklmnopqrstuvwxyzabcdefghijklmn1 id abcdefghijklmnopqrstuvwxyzabcdefghijklmno1",
        u"id 1abcdefghijklmnopqrstuvwxyzabcdefghijklmnop id 1abcdefghijklmnopqrstuvwxyzabcdefghijklmno.x id a.b/c_d-1",
    };
    EXPECT_EQ(expectSameAtEveryStart("labeledIdentifier", byHand, ascii, 1), 0);
    const std::vector<std::u16string> unusual = {
        u"F\u00FChrerscheinnummer: B072RRE2I55 F\u00DCHRERSCHEINNUMMER: B1 Fu\u0308hrerscheinnummer 5 \u212Aundennummer 5",
        u"\u017Fsn 5 \u0130D 5 \u0131d 5 x\u017F-id 5 \u212A-id 5 Reisepa\u00DFnummer 5 id\u00A0:\u2003 5 id\u3000 5 id\u2028 5",
        u"id 5\u0301 id 5\u0661 id \u06615 id \u00E95 id \U00010400 5 id \U000104005 id 5\U00010400 \u0301id 5 id 5\u00E9",
        u"id " + lead + u"5 id 5" + lead + u" id \u0661\u0662\u0663 id \u00B2 id \u2155\u2155 id \uFF15 id 1\u0345 id A\u0345 1",
    };
    expectSameAtEveryStart("labeledIdentifier", byHand, unusual, 1);
    const std::vector<std::u16string> pieces = {
        u"id", u"ID", u"customer", u"Order", u"no", u"No.", u"number", u"nr", u"nummer", u"invoice", u"rechnung", u"tax",
        u"identification", u"social", u"security", u"driver", u"'", u"s", u"licence", u"license", u"steuer", u"ust",
        u"umsatzsteuer", u"identifikationsnummer", u"idnr", u"kundennummer", u"ssn", u"abc", u"-", u":", u"=", u"#",
        u".", u"/", u"_", u"1", u"12", u"123", u"123456", u"1234567", u"AB", u"M", u"x", u"\u00E9", u"e\u0301",
        u"\u0661", u"\u017F", u"\u212A", u"\u0130", u"\U00010400", lead};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u" ", u" ", u" ", u"  ", u"\t", u"\n", u"\u00A0",
                                              u"\u2003", u": ", u" # ", u"-", u"."};
    expectSameAtEveryStart("labeledIdentifier", byHand, randomTexts(1701, 6000, pieces, gaps), 1);
}

TEST(DetectorMatchers, LabeledCardAgreesWithItsExpression)
{
    constexpr auto byHand = judged<DetectorMatchers::labeledCard, true>;
    const std::vector<std::u16string> ascii = {
        u"Card number: 4111 1111 1111 1111, card no. 4111111111111111; Card No 4111-1111-1111-1111 CARD#4111111111111111",
        u"credit card 5500 0000 0000 0004 Debit  Card  Number = 4111111111111111 Kreditkartennummer:4111111111111111",
        u"kreditkarten 4111111111111111 card\t:\t4111111111111111 card 4111 1111 1111 1111 1 card 4111111111111111111",
        u"card 41111111111111111111 card 411111111111 card 4111--1111111111111 card 4111 1111 1111 1111-1 card ::4111111111111",
        u"xcard 4111111111111111 card4111111111111111 _card 4111111111111111 1card 4111111111111111 card no.4111111111111",
        u"credit 4111111111111111 card number 12 card number 4111111111111111x card nr 4111111111111111 debit card no 4111111111111",
    };
    EXPECT_EQ(expectSameAtEveryStart("labeledCard", byHand, ascii, 1), 0);
    const std::vector<std::u16string> unusual = {
        u"\u0301card 4111111111111111 a\u0301card 4111111111111111 \u200Bcard 4111111111111111 a\u200Bcard 4111111111111111",
        u"a\u200Dcard 4111111111111111 \u00E9card 4111111111111111 \u0661card 4111111111111111 \U00010400card 4111111111111111",
        u"\u212Areditkarten 4111111111111111 card\u00A04111111111111111 card\u20034111111111111111 card 4111\u00A01111\u202F1111 1111",
        u"card 4111111111111111\u0661 card 4111111111111111\u0301 card\u0301 4111111111111111 ca\u0301rd 4111111111111111",
        lead + u"card 4111111111111111 " + lead + u"\u0301card 4111111111111111 card 4111111111111111" + lead,
    };
    expectSameAtEveryStart("labeledCard", byHand, unusual, 1);
    const std::vector<std::u16string> pieces = {
        u"card", u"Card", u"CARD", u"number", u"no", u"No.", u"credit", u"debit", u"kreditkarten", u"kreditkartennummer",
        u":", u"=", u"#", u"4111", u"1111", u"411111111111", u"4111111111111111", u"1", u"-", u"x", u"_", u"\u0301",
        u"\u200B", u"\u200D", u"\u00E9", u"\u0661", u"\u212A", u"\U00010400", lead};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u" ", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u202F",
                                              u"\u2003", u"-", u"\n", u": "};
    expectSameAtEveryStart("labeledCard", byHand, randomTexts(4112, 6000, pieces, gaps), 1);
}

TEST(DetectorMatchers, IbanPrefixAgreesWithItsExpression)
{
    const std::vector<std::u16string> texts = {
        u"DE89 3704 0044 0532 0130 00, de89370400440532013000, GB29NWBK60161331926819 and FR76 3000 6000 0112 3456 7890 189.",
        u"DE89 3704\n0044 0532 DE89 3704 \r\n 0044 0532 DE89 3704\r0044 0532 DE89\u00A03704\u202F0044 0532 DE89  3704 0044 0532",
        u"DE8937040044 DE89370400 DE89 3704 004 DE893704004X DE893704-0044 0532 D89 37040044053 DE8 9370400440532 DE\u0661\u0662370400440532",
        u"xDE89370400440532 1DE89370400440532 \u00E9DE89370400440532 e\u0301DE89370400440532 DE89370400440532\u0301 _DE89370400440532",
        u"\u017F\u212A89370400440532 \u212Ade89370400440532 D\u0130893704004405 \U00010400DE89370400440532 DE89\U000104003704004405",
        lead + u"DE89370400440532 DE89\u2003370400440532 DE89 \n\n3704004405 DE89\n\r3704004405 DE89 \u00A0\r\n\u202F 3704004405",
    };
    expectSameAtEveryStart("ibanPrefix", decided<DetectorMatchers::ibanPrefix>, texts);
    const std::vector<std::u16string> pieces = {u"DE", u"de", u"GB", u"89", u"3704", u"0044", u"0532", u"013000",
                                                u"NWBK", u"X", u"1", u"12", u"\u017F", u"\u212A", u"\u0130", u"\u00E9",
                                                u"\u0301", u"\u0661", u"\U00010400", lead};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u" ", u" ", u"\u00A0", u"\u202F", u"  ", u"\n",
                                              u"\r\n", u"\r", u" \n ", u"\u2003", u"-"};
    expectSameAtEveryStart("ibanPrefix", decided<DetectorMatchers::ibanPrefix>, randomTexts(2289, 6000, pieces, gaps));
}

TEST(DetectorMatchers, IPv4AgreesWithItsExpression)
{
    const std::vector<std::u16string> texts = {
        u"Hosts 192.168.10.24, 10.0.0.1:8080 and 255.255.255.255; not 1.2.3 nor 1.2.3.4.5 nor 1234.1.1.1 or 1.1.1.1234.",
        u"a1.2.3.4 _1.2.3.4 .1.2.3.4 1.2.3.4a 1.2.3.4_ 1.2.3.4. 1.2.3.4.x 1.2.3.4.5 1..2.3.4 1.2.3.4\u0301 \u03011.2.3.4",
        u"\u0661.\u0662.\u0663.\u0664 1.2.3.\u0664\u0665\u0666 \U0001D7CE.1.1.1 1.1.1.\U0001D7CE\U0001D7CF 1.1.1.1\U00010400 x\u200D1.2.3.4",
        u"1.2.3.4" + lead + u" " + lead + u"1.2.3.4 -1.2.3.4- 001.002.003.004 999.999.999.999 1.2.3.4/24 [1.2.3.4] (1.2.3.4)",
    };
    expectSameAtEveryStart("ipv4", decided<DetectorMatchers::ipv4>, texts);
    const std::vector<std::u16string> pieces = {u"1", u"12", u"123", u"1234", u"0", u".", u".", u"..", u"x", u"_",
                                                u"\u0661", u"\U0001D7CE", u"\u0301", u"\u200D", u":", u"/", u"-",
                                                u"\U00010400", lead};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u".", u".", u" ", u"\n"};
    expectSameAtEveryStart("ipv4", decided<DetectorMatchers::ipv4>, randomTexts(1921, 6000, pieces, gaps));
}

TEST(DetectorMatchers, BareDomainAgreesWithItsExpression)
{
    const std::u16string longLabel(63, u'a');
    const std::vector<std::u16string> ascii = {
        u"See www.example.de/kontakt, mail.example.COM. or shop.example.co.uk:8080/a?b#c and Example.Org!",
        u"foo.com.x foo.com.! foo.com- foo.com_ foo.com@x foo.comx foo.co2 a.b.c.d.e.f.g.h.i.j.com a.b.c.d.e.f.g.h.i.j.k.com",
        u"x.com:1 x.com:12345 x.com:12345/p x.com:123456 x.com:12a x.com:80/ x.com:/p x.com: x.com:8080. x.com/p<q x.com/\"q\" x.com?x=1 x.com#top",
        u"a-b.de -a.de a-.de a--b.de 1.de 1a.de a.1de xn--p1ai.de ab.xn--p1ai ab.XN--P1AI ab.xn--a ab.xn--ab ab.xn--a-b- ab.xn---",
        u"_x.de .x.de @x.de /x.de x.de/ x.de.. x.de.a x.de.- x.de._ x.info x.international x.photographyx x.museum.",
        u"a.com b.org\tc.net\nd.io\r\ne.de, f.app; g.xyz) (h.fm) x.com/path(with)parens x.org/\u201Cquoted\u201D",
    };
    EXPECT_EQ(expectSameAtEveryStart("bareDomain", judged<DetectorMatchers::bareDomain>, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"m\u00FCller.de \u00E9.com e\u0301.com \u0345a.com a\u0345.com \u0661.com a.\u0661 stra\u00DFe.at \u0915\u093F.in",
        u"x.\u212Aa x.co\u212A x.\u017Fe x.\uFB06ore x.com\u00E9 x.com\u0301 x.de\u2019s x.de\u201D x.de\u00A0x x.de\u2028x",
        u"x.com/a\u00A0b x.com/a\u2003b x.com/a\u200Bb x.com/a\u0085b x.com/a\u00ABb x.com/\U0001F600 x.com/" + lead + u"b",
        u"\U00010400.com a.\U00010400 \U0001D7CE.de x.com\U00010400 x.de/\U0001D7CE " + lead + u"a.com a" + trail + u".com",
        longLabel + u".com a" + longLabel + u".com " + longLabel + u"-.de x.xn--" + std::u16string(59, u'a') + u" x.xn--" + std::u16string(60, u'a'),
        u"\u0130.com x.\u0130t x.\u0131o x.sh\u212A x.c\u00F6m x.XN\u2010\u2010ab x.co.\u00FCk \u00C4rzte.de/\u00DCber",
    };
    expectSameAtEveryStart("bareDomain", judged<DetectorMatchers::bareDomain>, unusual);
    const std::vector<std::u16string> pieces = {
        u"www", u"example", u"mail", u"a", u"b1", u"x-y", u"-", u"com", u"COM", u"de", u"co", u"uk", u"info",
        u"international", u"xn--", u"p1ai", u"xn", u".", u".", u".", u":", u"8080", u"12345", u"123456", u"/", u"?", u"#",
        u"_", u"@", u"\"", u"<", u"\u201D", u"\u00AB", u"\u00E9", u"\u0301", u"\u0345", u"\u0661", u"\u212A",
        u"\u017F", u"\u0130", u"\u00DF", u"\U00010400", u"\U0001D7CE", lead, trail};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u"", u" ", u"\t", u"\n", u"\u00A0", u"\u2003",
                                              u"\u200B", u"\u0085", u".", u"/", u","};
    expectSameAtEveryStart("bareDomain", judged<DetectorMatchers::bareDomain>, randomTexts(3517, 8000, pieces, gaps));
}

TEST(DetectorMatchers, WrittenDateAgreesWithItsExpression)
{
    const std::vector<std::u16string> ascii = {
        u"On 3. Oktober 2022, 3 Oct 2022, 03 oct. 2022 and October 3rd, 2022; Oct. 3 2022, OCT 3RD,2022 or May 31st  1999.",
        u"0 May 2020 00 May 2020 1 May 2020 9 May 2020 10 May 2020 29 May 2020 30 May 2020 31 May 2020 32 May 2020 123 May 2020",
        u"May 0 2020 May 01, 2020 May 1st 2020 May 2nd, 2020 May 3rd,2020 May 4th ,2020 May 5xx 2020 May 5s 2020 May 5st",
        u"1 Sept. 2020 1 Sept 2020 1 Sep 2020 1 Sep. 2020 Sept. 1 2020 Sept 1 2020 1 Mayday 2020 1 Ma 2020 1 septembers 2020",
        u"1 May 1799 1 May 1800 1 May 2199 1 May 2200 1 May 20201 1 May 202 1 May 2020x 1 May 2020_ 1 May 2020. x1 May 2020",
        u"1.May 2020 1 .May 2020 1. May\t2020 1\tMay  2020 May\t1\t2020 May 1,\t2020 May 1, , 2020 May1 2020 1 May2020 a1 May 2020",
        u"1 Jan. 2020 1 Jan.. 2020 1 jan.2020 1 Januar 2020 1 Juni 2020 1 Mai 2020 1 Dez. 2020 1 dezember 2020 Okt 3 2020 Juli 4th 1999",
    };
    EXPECT_EQ(expectSameAtEveryStart("writtenDate", judged<DetectorMatchers::writtenDate>, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"3. M\u00E4rz 2022 3 M\u00C4RZ 2022 3 m\u00E4r. 2022 M\u00E4rz 3 2022 3 Ma\u0308rz 2022 3 M\u00E4rzz 2022 3 \u00E4 2022",
        u"1\u00A0May\u00A02020 May\u20031st\u00A02020 1 May\u200B2020 May 1\u017Ft 2020 May 1\uFB06 2020 May 1s\u017F 2020 May 1\u212Ath 2020",
        u"1 \u212Aay 2020 1 Ma\u212A 2020 1 Dec\u00E9 2020 1 May 2020\u0301 1 May 2020\u0661 \u00E91 May 2020 e\u03011 May 2020",
        u"\u0661 May 2020 1 May \u0662\u0660\u0662\u0660 1 May 2020\U00010400 \U00010400" u"1 May 2020 " + lead + u"1 May 2020" + trail,
        u"1 May 2020" + lead + u" May 1 2020 " + trail + u"May 1 2020 1 \u0130ay 2020 1 Jun\u0130 2020 Sept\u2024 1 2020",
    };
    expectSameAtEveryStart("writtenDate", judged<DetectorMatchers::writtenDate>, unusual);
    const std::vector<std::u16string> pieces = {
        u"1", u"3", u"03", u"12", u"31", u"32", u"0", u"2022", u"1999", u"2200", u"20221", u"May", u"may", u"MAI",
        u"Oct", u"oct", u"Okt", u"October", u"Sept", u"Sep", u"September", u"M\u00E4rz", u"M\u00C4R", u"Jan",
        u"st", u"nd", u"RD", u"th", u"s", u"x", u".", u",", u"\u00E4", u"\u017F", u"\u212A", u"\uFB06", u"\u0301",
        u"\u0661", u"\U00010400", lead, trail};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u" ", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u2003",
                                              u"\n", u", ", u".", u". "};
    expectSameAtEveryStart("writtenDate", judged<DetectorMatchers::writtenDate>, randomTexts(3103, 8000, pieces, gaps));
}

// The English address row: its head by hand, then its tail's expression.
Found englishAddress(std::u16string_view text, int32_t start)
{
    if (DetectorMatchers::englishStreet(text, start).kind == DetectorMatchers::Verdict::Kind::undecided)
        return {false, std::nullopt};
    const auto [whole, tail] = RedactionDetectors::englishAddressParts();
    Found found;
    DetectorMatchers::forEachMatchWithTail(*whole, DetectorMatchers::englishStreet, *tail, text, {start},
                                           [&](TextRange r) { found.match = r; });
    return found;
}

TEST(DetectorMatchers, EnglishAddressHeadAndTailAgreeWithTheExpression)
{
    const std::vector<std::u16string> ascii = {
        u"221B Baker Street, London NW1 6XE, 10 Downing St. London, 1600 Pennsylvania Ave NW, Washington, DC 20500",
        u"12 Main St Springfield, IL 62704 12 Main St.x 12 Main Stx 12 Main St5 12 Main Rd. Apt 4, Boston, MA 02118-1234",
        u"1 A B C D E Road 1 A B C D E F Road 1 Elm Street Road 1 Elm Road Street 1 Elm Dr. Dr. 1 Elm St. Ln 1 Elm Way.",
        u"1234567 Elm Street 123456 Elm Street x1 Elm Street _1 Elm Street 1a Elm Street 1ab Elm Street 1 elm Street 1 Elm street",
        u"5 Elm Street suite 4B, Denver, CO 80202 5 Elm Street #12 Toronto ON M5V 3L9 5 Elm Street, Flat 3\nLondon\nSW1A 1AA",
        u"5 O'Neil Street 5 D\u2019Arcy Lane 5 St.-Louis Blvd 5 Old-Town Ct, Frankfurt am Main, 60311 5 Elm  \t Street",
        u"5 Elm Avenue Ave 5 Elm Boulevard 5 Elm Highway 5 Elm Square, Ann Arbor 5 Elm Terrace\r\nYork\r\nYO1 7HH 5 Elm Circle,",
    };
    EXPECT_EQ(expectSameAtEveryStart("englishAddress", englishAddress, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"5 Elm \u017Ftreet 5 Elm Stree\u212A 5 Elm Street\u00E9 5 Elm Street\u0301 5 Elm Street\u0661 5 Elm St.\u00E9 5 \u00C9lm Street",
        u"5\u00A0Elm\u00A0Street 5 Elm\u2003Street, Town 5 Elm Street\u2028Town\u2028" u"12345 5 Elm Street\u0085Town 5 Elm Stra\u00DFe",
        u"\u0661 Elm Street 5\u0661 Elm Street \U00010400" u"5 Elm Street 5 \U00010400lm Street 5 Elm Street\U00010400 5 \u0130lm Road",
        lead + u"5 Elm Street 5 Elm Street" + trail + u" 5 E" + lead + u" Street 5 Elm St" + lead + u" 5 Elm Street, T" + trail,
        u"5 \u01C5lm Street 5 E\u0301lm Street 5 Elm \u1E9Equare 5 Elm Stree\u0165 5 Elm Road\u2019s 5 Elm Way\u2014",
    };
    expectSameAtEveryStart("englishAddress", englishAddress, unusual);
    const std::vector<std::u16string> pieces = {
        u"5", u"221B", u"1234567", u"Elm", u"Baker", u"O'Neil", u"St.-Louis", u"A", u"Street", u"street", u"St", u"St.",
        u"Rd", u"Dr.", u"Way", u"Square", u"Suite", u"apt.", u"Apt", u"#", u"4B", u"London", u"Town", u"am", u"an der",
        u"NW1 6XE", u"IL", u"62704", u"02118-1234", u"M5V 3L9", u"SW1A 1AA", u",", u".", u"x", u"\u00E9", u"\u0301",
        u"\u017F", u"\u212A", u"\u0661", u"\U00010400", lead, trail};
    const std::vector<std::u16string> gaps = {u"", u" ", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u2003", u"\n",
                                              u"\r\n", u", ", u",", u"\u2028"};
    expectSameAtEveryStart("englishAddress", englishAddress, randomTexts(2203, 8000, pieces, gaps));
}

TEST(DetectorMatchers, SocialSecurityAgreesWithItsExpression)
{
    const std::vector<std::u16string> ascii = {
        u"SSN 123-45-6789, 123-45-678 1234-56-7890 123-456-7890 12-345-6789 x123-45-6789 123-45-6789x 123-45-67890",
        u"-123-45-6789- 123-45-6789.5 (123-45-6789) 123 45 6789 123--45-6789 123-45-6789-1 _123-45-6789_ 000-00-0000",
    };
    EXPECT_EQ(expectSameAtEveryStart("socialSecurity", judged<DetectorMatchers::socialSecurity>, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"\u0661\u0662\u0663-\u0664\u0665-\u0666\u0667\u0668\u0669 123-45-678\u0669 \U0001D7CF23-45-6789 123-45-6789\U0001D7CE",
        u"\u00E9123-45-6789 123-45-6789\u0301 123\u201045\u20106789 123-45-6789\u00B2 \u00B9" u"23-45-6789 " + lead + u"123-45-6789",
    };
    EXPECT_EQ(expectSameAtEveryStart("socialSecurity", judged<DetectorMatchers::socialSecurity>, unusual), 0);
    const std::vector<std::u16string> pieces = {u"123", u"45", u"6789", u"1", u"12", u"1234", u"-", u"-", u"x", u"\u0661",
                                                u"\U0001D7CE", u"\u0301", u"\u00B2", lead};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"-", u"-", u" ", u"."};
    expectSameAtEveryStart("socialSecurity", judged<DetectorMatchers::socialSecurity>, randomTexts(4410, 6000, pieces, gaps));
}

TEST(DetectorMatchers, LinkAgreesWithItsExpression)
{
    const std::vector<std::u16string> ascii = {
        u"See https://example.com/a?b=1#c, http://x.org HTTP://X.ORG Https://a ftp://files.example.com www.example.de/k.",
        u"xhttp://a _http://a @www.a 1www.a http:// http://<a> http:/a https:/a httpss://a ftps://a www. www.\" wwww.a",
        u"http://a\tb http://a\"b http://a<b http://a>b (http://a) [www.a] 'www.a' http://a/\u201Cb\u201D http://a\u00ABb",
    };
    EXPECT_EQ(expectSameAtEveryStart("url", judged<DetectorMatchers::link>, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"httpſ://a http\u017F://a \u212Aww.a htt\u0440://a www\u3002a http://a\u00A0b http://a\u2003b http://a\u0085b",
        u"http://a\u200Bb http://\U0001F600 http://a" + lead + u"b \u00E9www.a \u0301www.a \U00010400www.a www.\u00E9",
        u"\uFB00tp://a \u0130www.a w\u0301ww.a HTTP\uFF1A//a http://\u2028a",
    };
    expectSameAtEveryStart("url", judged<DetectorMatchers::link>, unusual);
    const std::vector<std::u16string> pieces = {u"http", u"https", u"HTTP", u"ftp", u"www", u"WWW", u"://", u":", u"/",
                                                u".", u"s", u"a", u"example.com", u"_", u"@", u"\"", u"<", u"\u201D",
                                                u"\u00BB", u"\u017F", u"\u212A", u"\u00E9", u"\u0301", u"\U00010400", lead};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u" ", u"\t", u"\u00A0", u"\u2003", u"\u200B", u"\u0085", u"\n"};
    expectSameAtEveryStart("url", judged<DetectorMatchers::link>, randomTexts(5531, 6000, pieces, gaps));
}

TEST(DetectorMatchers, EmailAgreesWithItsExpression)
{
    const std::vector<std::u16string> ascii = {
        u"Write to jane.doe@example.com, J.Doe+tag@mail.example.co.uk or a!#$%&*+/=?^_`{|}~'-b@x.io; not .a@b.com a..b@c.de",
        u"a@b a@b.c a@b.cd a@b.c1 a@b.cd1 a@b.cd- a@b.cd_ a@b.cd.e1 a@b.cd.ef a@b-c.de a@b--c.de a@-b.de a@b-.de a@b.de-x",
        u"a@xn--p1ai.de a@b.xn--p1ai a@b.XN--P1AI a@b.xn-- a@b.xn--a-b a@b.xn--ab_ a.@b.de a@b..de @b.de a@@b.de a@b.de@c.fr",
        u"x.a@b.de _a@b.de a@b.de. a@b.de.. a@b.de.- a@b.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc x",
        u"a@b.abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcd a@1.2.de a@b.2de a@b.de2.fr",
    };
    EXPECT_EQ(expectSameAtEveryStart("email", judged<DetectorMatchers::email>, ascii), 0);
    const std::vector<std::u16string> unusual = {
        u"m\u00FCller@b\u00FCcher.de \u00E9@b.de a@b.\u00E9\u00E9 a@b.d\u0301e a@b.\u0345\u0345 a@b.de\u0301 a@\u0661.de a@b.\u0661\u0662",
        u"a@b.xn--\u212A a@b.\u212An--a a@b.x\u0274--a a@b.xn--a\u017F a@b.\u00DF\u00DF \U00010400@b.de a@\U00010400.de a@b.\U00010400\U00010400",
        lead + u"a@b.de a" + lead + u"@b.de a@b" + trail + u".de a@b.de" + lead + u" a@b.d" + trail + u"e \u3002a@b.de a@b\u3002de",
        u"a@b.\u01C5\u01C5 a@b.de\u00B2 a@b.\u2160\u2161 \u00AA@b.de a@b.de\u200D a@b.de\u00AD",
    };
    expectSameAtEveryStart("email", judged<DetectorMatchers::email>, unusual);
    const std::vector<std::u16string> pieces = {
        u"a", u"jane", u"doe", u"x1", u"b-c", u"--", u".", u".", u"@", u"@", u"com", u"de", u"c", u"xn--", u"p1ai",
        u"XN", u"_", u"-", u"+", u"!", u"'", u"1", u"\u00E9", u"\u0301", u"\u0345", u"\u0661", u"\u212A", u"\u017F",
        u"\u00DF", u"\U00010400", lead, trail};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u"", u"", u" ", u".", u"@", u"\n", u"\u00A0"};
    expectSameAtEveryStart("email", judged<DetectorMatchers::email>, randomTexts(6113, 8000, pieces, gaps));
}

// The rows searched in windows: by hand at every code point of each planned window, the
// same matches as ICU's search of the windows.
TEST(DetectorMatchers, SearchesOfWindowsByHandFindTheExpressionsMatches)
{
    const std::vector<std::pair<const char*, DetectorMatchers::Judge>> rows = {
        {"url", DetectorMatchers::link}, {"email", DetectorMatchers::email},
        {"socialSecurity", DetectorMatchers::socialSecurity}};
    const std::vector<std::u16string> pieces = {
        u"https://a.de/x", u"www.b.org", u"jane@c.com", u"a.b@c.d.e", u"a@b", u"@", u".", u"123-45-6789", u"12-3",
        u"x", u"\u00E9", u"\u017F", u"\u212Aww.a", u"a@b.xn--\u212A", u"\U00010400", u"-", u"(", u")", u"\u0085"};
    const std::vector<std::u16string> gaps = {u"", u"", u"", u" ", u"\n", u"\u00A0", u"\u000B", u"\u2028"};
    for (const auto& [name, judge] : rows) {
        const scan::PlannedPattern* planned = nullptr;
        static const std::vector<scan::PlannedPattern> all = RedactionDetectors::plannedPatterns();
        for (const scan::PlannedPattern& p : all)
            if (std::string(p.name) == name) planned = &p;
        ASSERT_NE(planned, nullptr);
        for (const std::u16string& text : randomTexts(7717, 3000, pieces, gaps)) {
            const scan::TextIndex index(text);
            const scan::Plan plan = planned->plan(index);
            ASSERT_EQ(plan.kind, scan::Plan::Kind::windows);
            std::vector<TextRange> expected, found;
            scan::forEachMatch(planned->expression(), text, plan, {0, int32_t(text.size())},
                               [&](icu::RegexMatcher& m) { expected.push_back(*text::groupRange(m)); });
            DetectorMatchers::forEachMatchInWindows(planned->expression(), judge, text, plan.windows,
                                                    [&](TextRange r) { found.push_back(r); });
            ASSERT_EQ(found, expected) << name << " in \"" << shown(text) << "\"";
        }
    }
}

} // namespace
} // namespace hushmark
