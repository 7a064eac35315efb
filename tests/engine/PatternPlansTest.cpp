// The pattern detectors run their expressions only where a plan says matches can lie.
// A plan that misses a place loses a detection silently, so every plan is held against
// a plain whole-text enumeration on many generated texts full of near misses.
#include "core/engine/PatternScan.h"
#include "core/engine/PlanStarts.h"

#include "core/engine/ContactPatterns.h"
#include "core/engine/DetectorWords.h"
#include "core/engine/RedactionAmounts.h"
#include "core/engine/RedactionDetectors.h"
#include "core/engine/SecretDetector.h"
#include "core/engine/WordCursor.h"
#include "engine/DetectorTestSupport.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace hushmark {
namespace {

using Matches = std::vector<std::pair<int32_t, int32_t>>;

Matches enumerate(const scan::PlannedPattern& p, std::u16string_view text, bool planned)
{
    const scan::TextIndex index(text);
    const scan::Plan plan = planned ? p.plan(index) : scan::Plan::whole();
    Matches out;
    scan::forEachMatch(*p.pattern, text, plan, {0, int32_t(text.size())}, [&](icu::RegexMatcher& m) {
        auto r = text::groupRange(m);
        out.emplace_back(r->location, r->end());
    });
    return out;
}

std::vector<scan::PlannedPattern> allPatterns()
{
    std::vector<scan::PlannedPattern> all = RedactionDetectors::plannedPatterns();
    for (auto& p : RedactionAmounts::plannedPatterns()) all.push_back(p);
    for (auto& p : ContactPatterns::plannedPatterns()) all.push_back(p);
    return all;
}

std::string escaped(std::u16string_view s)
{
    std::string out;
    for (char16_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
            out += buf;
        }
    }
    return out;
}

// Pieces of text near the patterns' edges: labels in odd letter cases and foldings
// (long s, Kelvin sign, ligatures, sharp s), numbers in other scripts, every kind of
// blank and line break, marks and joiners.
const std::vector<std::u16string>& fragments()
{
    static const std::vector<std::u16string> pieces = {
        // Labels and keywords.
        u"Address", u"ADDRESS", u"addre\u017F\u017F", u"street", u"Street", u"Anschrift", u"adresse", u"Wohnort",
        u"card", u"Card No.", u"credit", u"debit", u"Kreditkarten", u"nummer", u"SSN", u"Social", u"security",
        u"number", u"tax", u"order", u"VAT", u"identification", u"Employee", u"ID", u"id", u"Id", u"Steuer", u"USt", u"IdNr.", u"IBAN", u"customer", u"driver",
        u"'s", u"licence", u"Rechnung", u"Nr.", u"no.", u"Kundennummer", u"F\u00FChrerscheinnummer",
        u"Tel.", u"tel", u"Telefon", u"mobil", u"Handy", u"phone", u"fax", u"Salary", u"annual", u"Gehalt",
        u"Verg\u00FCtung", u"VERG\u00DCTUNG", u"balance", u"Budget", u"Umsatz", u"\uFB01nance", u"invoice",
        // Months and dates.
        u"Jan.", u"Januar", u"M\u00E4rz", u"M\u00C4RZ", u"Sept.", u"sep", u"dez", u"Mai", u"May", u"March",
        u"15th", u"1st", u"2024", u"1999", u"1850", u"2199", u"12.03.2024", u"2024-03-15", u"3/15/24",
        u"1.2.20", u"31", u"07",
        // Money.
        u"EUR", u"eur", u"Euro", u"euros", u"Dollar", u"dollars", u"Franken", u"USD", u"chf", u"\u20AC", u"$",
        u"US$", u"CA$", u"C$", u"\u00A3", u"\u00A5", u"\u20B9", u"kEUR", u"mUSD", u"millionEUR",
        u"thousandsUSD", u"Mio.", u"Tsd.", u"million", u"k", u"M", u"\u2212", u"+", u"-", u"%", u"\u2030",
        u"1.234,56", u"85k", u"1'250.50", u"12\u202F345", u"1\u00A0000", u"3.5",
        // Digits and numbers.
        u"0", u"5", u"12", u"123", u"00", u"0049", u"+49", u"(030)", u"(0)", u"4111", u"1111", u"1234",
        u"123456", u"4111111111111111", u"123-45-6789", u"\u0661\u0662\u0663", u"\uFF11\uFF12\uFF13",
        u"\U0001D7CF\U0001D7D0", u"10.0.0.1", u"256.1.1.1", u"192.168.001.010", u"::1", u"2001:db8::1",
        u"fe80::", u"::ffff:1.2.3.4", u"12:30:45", u"ab:cd", u"DE89", u"3704", u"0044", u"GB82", u"WEST",
        u"NO93", u"ZZ65", u"\u017FE12", u"\u212AW12", u"de89",
        // Streets, towns, domains, addresses.
        u"Hauptstra\u00DFe", u"HAUPTSTRASSE", u"HAUPTSTRA\u1E9EE", u"Lindenallee", u"Am", u"Markt", u"Weg",
        u"str.", u"Berliner", u"Baker", u"Avenue", u"Ave.", u"St.", u"Apt.", u"Suite", u"#", u"New", u"York",
        u"NY", u"London", u"NW1", u"6XE", u"K1A", u"0B1", u"Berlin", u"10115", u"am", u"an der", u"Main",
        u"example", u"com", u"de", u"xn--p1ai", u"co.uk", u"anna", u"max.muster", u"o'brien", u"user.id",
        u"https", u"http://", u"ftp://", u"www", u"WWW.", u"[2001:db8::1]",
        // Spelled e-mail.
        u"at", u"AT", u"\u00E4t", u"[at]", u"(at)", u"dot", u"punkt", u"pun\u212At", u"[dot]", u"(dot)",
        // Near misses of the plans' reach: name words before a street word, a blank or a
        // full stop between a month and its day, a label's digit far away.
        u"O'Neil-Smith", u"Mill", u"A B C D E", u"Way", u"Rd.", u"\u017Ft.", u"\u2003", u"Mar.",
        u"Umsatzsteuer-Identifikationsnummer", u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN",
        u"lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore",
        u"x-id", u"US", u"CA$", u"euros\u00A0", u"\u00C4T", u"(at)",
        // Ordinary words.
        u"the", u"und", u"report", u"Besprechung", u"\u017F", u"\u212A", u"\uFB06", u"e\u0301", u"\u0301",
        u"\U0001F600", u"\u200D", u"\u0600", u"_", u"x",
        // Whole samples, so that neighbours turn them into near misses.
        u"Hauptstra\u00DFe 5, 10115 Berlin", u"350 Fifth Avenue, New York, NY 10118",
        u"221B Baker Street, London NW1 6XE", u"Address: Musterweg 12a", u"Card number: 4111 1111 1111 1112",
        u"4111 1111 1111 1111", u"SSN: 123-45-6789", u"Customer ID: 98765", u"Steuer-ID 12 345 678 901",
        u"15. M\u00E4rz 2024", u"March 15th, 2024", u"Tel: 1234 5678", u"+49 (0)30 1234-5678", u"030 1234567",
        u"DE89 3704 0044 0532 0130 00", u"Salary: 85k", u"\u20AC1.234,56", u"5 euros", u"anna at example dot com",
        u"anna@example.com", u"https://example.com/x", u"shop.example.de", u"192.168.1.1", u"2001:db8::1",
        // Punctuation, blanks and line breaks.
        u" ", u" ", u" ", u"  ", u"\t", u"\n", u"\r\n", u"\r", u"\u00A0", u"\u202F", u"\u2028", u"\u0085",
        u"\u000B", u"\u000C", u":", u": ", u"=", u".", u",", u", ", u"-", u"/", u"@", u"://", u"www.", u"(",
        u")", u"[", u"]", u"{", u"}", u"'", u"\u2019", u"\u201D", u"\u00AB", u";", u"!", u"?",
    };
    return pieces;
}

TEST(PatternPlans, FindWhatWholeTextEnumerationFinds)
{
    const auto patterns = allPatterns();
    ASSERT_EQ(patterns.size(), 22u);
    const auto& pieces = fragments();
    std::mt19937 random(20240315);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> count(1, 40);
    std::uniform_int_distribution<int> blankChance(0, 2);

    std::vector<int> matched(patterns.size(), 0);
    for (int round = 0; round < 6000; ++round) {
        std::u16string text;
        const int n = count(random);
        for (int k = 0; k < n; ++k) {
            text += pieces[pick(random)];
            if (blankChance(random) == 0) text += u' ';
        }
        for (size_t i = 0; i < patterns.size(); ++i) {
            const scan::PlannedPattern& p = patterns[i];
            const Matches plain = enumerate(p, text, false);
            const Matches planned = enumerate(p, text, true);
            matched[i] += !plain.empty();
            if (plain != planned) {
                ADD_FAILURE() << p.name << " differs on \"" << escaped(text) << "\": whole text finds "
                              << plain.size() << ", the plan " << planned.size();
                return;
            }
        }
    }
    // The corpus must exercise every pattern.
    for (size_t i = 0; i < patterns.size(); ++i) EXPECT_GT(matched[i], 20) << patterns[i].name;
}

const scan::PlannedPattern& patternNamed(std::string_view name)
{
    static const std::vector<scan::PlannedPattern> all = [] {
        std::vector<scan::PlannedPattern> patterns = allPatterns();
        for (auto& p : SecretDetector::plannedPatterns()) patterns.push_back(p);
        return patterns;
    }();
    for (const auto& p : all)
        if (p.name == name) return p;
    throw std::invalid_argument("no pattern " + std::string(name));
}

// Whether some whole-text match covers [from, to), and the plan finds every whole-text
// match; an alternative that no match can open, or that the plan misses, fails.
void expectPlannedMatchOver(const scan::PlannedPattern& p, const std::u16string& text, int32_t from, int32_t to)
{
    const Matches plain = enumerate(p, text, false);
    EXPECT_TRUE(std::any_of(plain.begin(), plain.end(), [&](auto m) { return m.first <= from && m.second >= to; }))
        << p.name << " has no match over the word in \"" << escaped(text) << "\"";
    EXPECT_EQ(enumerate(p, text, true), plain) << p.name << " on \"" << escaped(text) << "\"";
}

// The spellings of a table word: as written and capitalised, with and without the
// full stop it may take.
std::vector<std::u16string> spellings(const scan::TableWord& w)
{
    std::vector<std::u16string> forms;
    for (bool capital : {false, true}) {
        std::u16string form(w.text);
        if (capital) form[0] = char16_t(u_toupper(form[0]));
        if (w.stop != scan::FullStop::required) forms.push_back(form);
        if (w.stop != scan::FullStop::none) forms.push_back(form + u".");
    }
    return forms;
}

TEST(PatternPlans, EveryTableWordOpensAPlannedMatch)
{
    namespace words = DetectorWords;
    const struct {
        const char* pattern;
        std::span<const scan::TableWord> words;
        std::u16string before, after;
    } tables[] = {
        {"germanAddress", words::germanStreets, u"Wohnt Haupt", u" 5, 10115 Berlin"},
        {"englishAddress", words::englishStreets, u"at 12 Main ", u", Springfield"},
        {"writtenDate", words::months, u"am 15. ", u" 2024"},
        {"writtenDate", words::months, u"due ", u" 15, 2024"},
        {"bareDomain", words::topLevelDomains, u"see example.", u"/path"},
        {"labeledAddress", words::addressLabels, u"", u": Hauptstra\u00DFe 5"},
        {"labeledCard", words::cardLabels, u"", u": 4111 1111 1111 1111"},
        {"labeledPhone", words::phoneLabels, u"", u": +49 30 1234567"},
        {"labeledIdentifier", words::identifierWords, u"", u": AB123456"},
        {"labeledIdentifier", words::numberedIdentifiers, u"", u" number: AB123456"},
        {"labeledIdentifier", words::numberWords, u"Customer ", u": AB123456"},
    };
    for (const auto& table : tables) {
        const scan::PlannedPattern& p = patternNamed(table.pattern);
        for (const scan::TableWord& w : table.words)
            for (const std::u16string& form : spellings(w)) {
                const std::u16string text = table.before + form + table.after;
                expectPlannedMatchOver(p, text, int32_t(table.before.size()),
                                       int32_t(table.before.size() + form.size()));
            }
    }

    // Each token prefix with the shortest body of each kind its services use.
    const std::u16string bodies[] = {std::u16string(16, u'A'), std::u16string(35, u'b'), std::u16string(20, u'c'),
                                     std::u16string(16, u'd') + u"." + std::u16string(24, u'e')};
    for (const words::KnownToken& token : words::knownTokens) {
        const scan::PlannedPattern& p = patternNamed("knownToken");
        bool opened = false;
        for (const std::u16string& body : bodies) {
            const std::u16string text = u"key " + std::u16string(token.prefix) + body + u" end";
            const Matches plain = enumerate(p, text, false);
            opened = opened || !plain.empty();
            EXPECT_EQ(enumerate(p, text, true), plain) << escaped(text);
        }
        EXPECT_TRUE(opened) << escaped(token.prefix) << " opens no match";
    }
}

// The written date's plan comes from the day's digits: a day of one or two digits before
// or after the month, through a full stop, blanks of any kind, an ordinal or a comma;
// and days that are too long or glued to the month.
TEST(PatternPlans, WrittenDatesAreFoundFromTheirDays)
{
    const scan::PlannedPattern& p = patternNamed("writtenDate");
    const std::u16string texts[] = {
        u"On 5 May 2024, 05. Mai 2024, 31.\u00A0Dez.\t1999 and 1 jan. 2100 we met.",
        u"May 5, 2024; Jan. 05th,2024; SEPT. 3rd  2024; M\u00E4r\u2003 9 2024; Dec 31ST, 1850",
        u"Jan.5 2024 5.Jan 2024 Jan 123 2024 123 Jan 2024 Jan 5 24 5 Jan 24 x5 Jan 2024 Jan 5 2024x",
        u"Mai\n12, 2024 12\nMai 2024 (May) 12, 2024 Jan. 5, 2024 Jan..5, 2024 Jan 5th, 2024, 6 Feb 2025",
    };
    size_t matches = 0;
    for (const std::u16string& text : texts) {
        const Matches plain = enumerate(p, text, false);
        matches += plain.size();
        EXPECT_EQ(enumerate(p, text, true), plain) << escaped(text);
    }
    EXPECT_GE(matches, 12u);
}

// The currency word before an amount is found from the number's digits: back over an
// optional sign and blanks of any kind, to a word that ends there; and the currency after
// a number, a magnitude or a stretch of grouped digits.
TEST(PatternPlans, CurrencyWordsAroundTheirNumbers)
{
    const scan::PlannedPattern& p = patternNamed("withCurrency");
    const std::u16string texts[] = {
        u"EUR 5, EUR\u00A0-5, eur\t+5, Euros \u22125, USD-5, EUR5, EURO  12.50, dollars\u2003 7, CHF 1\u202F000",
        u"USD--5 USD +-5 xUSD 5 USD\n5 \u00E9USD 5 USD\u0301 5 US$5 5 USD 5 mio. EUR 5 Mio. \u00A0EUR 5 thousand dollars",
        u"1.234,56 EUR 1 234 USD 5k USD 5M$ 12 \u20AC 3 dollars; 4 pounds, 5 franken 6 sek 7 DKK 5 \u017FEK 5 \u212AUSD",
    };
    size_t matches = 0;
    for (const std::u16string& text : texts) {
        const Matches plain = enumerate(p, text, false);
        matches += plain.size();
        EXPECT_EQ(enumerate(p, text, true), plain) << escaped(text);
    }
    EXPECT_GE(matches, 25u);
}

// The planners' word cursor answers as the index does, whether the positions it is asked
// about ascend one by one, leap forward or move back.
TEST(PatternPlans, WordCursorAgreesWithTheIndex)
{
    std::u16string text;
    std::mt19937 rng(77);
    const std::u16string pieces[] = {u"a", u"Wort", u"e\u0301x", u"\U00010400b", u" ", u"  ", u"12", u".", u"\n"};
    for (int i = 0; i < 3000; ++i) text += pieces[rng() % std::size(pieces)];
    const scan::TextIndex index(text);
    const int32_t n = index.length();
    std::vector<int32_t> ascending(size_t(n) + 2);
    for (int32_t p = 0; p < n + 2; ++p) ascending[size_t(p)] = p - 1;
    std::vector<int32_t> leaps;
    for (int32_t p = 0; p < n; p += 1 + int32_t(rng() % 400)) leaps.push_back(p);
    std::vector<int32_t> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (const std::vector<int32_t>* order : {&ascending, &leaps, &shuffled}) {
        scan::WordCursor cursor(index);
        for (int32_t p : *order) {
            ASSERT_EQ(cursor.startingAt(p), index.wordStartingAt(p)) << p;
            ASSERT_EQ(cursor.endingAt(p), index.wordEndingAt(p)) << p;
        }
    }
}

// Starts gathered in ascending runs make the plan that sorting them makes: one run, a
// few, more than the merge takes, with starts repeated within and across runs.
TEST(PatternPlans, StartsFromRunsAsSorted)
{
    std::mt19937 rng(8);
    for (int runs : {0, 1, 2, 3, 7, 8, 9, 40}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<int32_t> starts;
            for (int r = 0; r < runs; ++r) {
                int32_t at = int32_t(rng() % 50);
                for (int k = int(rng() % 12); k > 0; --k) starts.push_back(at += int32_t(rng() % 3));
            }
            const scan::Plan merged = scan::startsFromRuns(starts);
            const scan::Plan sorted = scan::Plan::at(starts);
            EXPECT_EQ(merged.kind, scan::Plan::Kind::starts);
            EXPECT_EQ(merged.starts, sorted.starts) << runs << " runs";
        }
    }
}

} // namespace
} // namespace hushmark
