// The hand-written scanners held against the expressions and literals they stand in for.
#include "core/engine/OrganizationScanners.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionBusiness.h"
#include "core/engine/Text.h"
#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include "DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hushmark {
namespace {

namespace os = OrganizationScanners;

const icu::RegexPattern& legalOrganizationExpression()
{
    static const std::vector<scan::PlannedPattern> patterns = RedactionBusiness::plannedPatterns();
    for (const scan::PlannedPattern& p : patterns)
        if (std::string(p.name) == "legalOrganization") return *p.pattern;
    throw std::logic_error("no legalOrganization expression");
}

// What the expression matches when tried at start, as the planned scan tries it.
std::optional<os::LegalOrganization> expressionAt(std::u16string_view text, int32_t start)
{
    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> m = plannedMatcher(legalOrganizationExpression(), view);
    m->region(start, int32_t(text.size()), status);
    if (!m->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
    return os::LegalOrganization{*text::groupRange(*m, 1), *text::groupRange(*m)};
}

std::string shown(const std::optional<os::LegalOrganization>& m)
{
    if (!m) return "none";
    return std::to_string(m->name.location) + "+" + std::to_string(m->name.length) + " in " +
           std::to_string(m->whole.location) + "+" + std::to_string(m->whole.length);
}

// Every start of every text, so that failed attempts and names cut short count as well.
TEST(OrganizationScanners, LegalOrganizationMatchesTheExpressionAtEveryStart)
{
    const std::u16string texts[] = {
        // forms in every spelling, after a comma or blanks
        u"Acme Widgets, Inc. signed; Acme ,Ltd and Acme,Limited and Acme ,  Corp.",
        u"Foo Incorporated, Foo Incorporation, Foo Inc5, Foo Inc_, Foo INC, Foo Corporation, Foo Corpus",
        u"Schmidt GmbH & Co. KG, Schmidt GmbH&Co KG, Schmidt gmbh  &  co.kg, Schmidt GmbH & Co KGx",
        u"Bauer UG (haftungsbeschr\u00e4nkt), Bauer UG(HAFTUNGSBESCHR\u00c4NKT) and Bauer UG (haftungsbe\u017Fchr\u00e4nkt)",
        u"Acme L.L.C and Acme S.A. and Acme s.a and Acme Company and Acme company and Acme SE and Acme SEx",
        u"Acme AG, Acme ag, Acme OHG2, Acme GbR_, Acme B.V, Acme N.V., Acme PLC, Acme LLP",
        // folding: Kelvin sign, long s, dotted and dotless i, sharp s
        u"Schmidt GmbH & Co \u212AG, Foo \u0130nc, Foo \u0131nc, Foo LIMITED, Stra\u00dfe GmbH",
        // joining words and how many words a name may have
        u"M\u00fcller & S\u00f6hne KG, M\u00fcller + S\u00f6hne AG, Banco de Bogot\u00e1 S.A, Haus von Anna GmbH",
        u"Haus deAnna GmbH, Haus de  Anna GmbH, Haus de\u00a0Anna Ltd, A de B de C de D de E de F GmbH",
        u"One Two Three Four Five Six Ltd, Acme & & Foo Ltd, de Vries Ltd, von Acme GmbH",
        // lower-case openings and long words
        u"eBay Inc, iPhone Ltd, mcDonald LLC, abcdefghijklmnopqrstuA Ltd, abcdefghijklmnopqrstuvA Ltd",
        u"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa Ltd, Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa Ltd",
        u"Acme'Foo Ltd, Acme\u2019s-Best_Co Ltd, AT&T Inc, 3M Company, \u01C5emo Ltd, \u00c9cole Ltd",
        // what may stand before a name
        u"x.Acme Ltd @Acme Ltd _Acme Ltd -Acme Ltd /Acme Ltd (Acme Ltd) \"Acme Ltd\" 1Acme Ltd",
        // two code units, marks, other blanks, the ends of the text
        u"\U0001D400cme Ltd, Acme \U0001D7CF Ltd, Acme\u0301 Ltd, Acme\u00a0Ltd, Acme\tLtd, Acme\u2003Inc",
        u"Acme Ltd",
        u"Acme Lt",
        u"Acme ",
        u"Acme\nLtd Acme,\nLtd",
    };
    for (const std::u16string& text : texts) {
        for (int32_t start = 0; start < int32_t(text.size()); ++start) {
            const auto expected = expressionAt(text, start);
            const auto found = os::legalOrganizationAt(text, start);
            EXPECT_EQ(shown(found), shown(expected)) << text::toUtf8(text) << " at " << start;
        }
    }
}

// Texts strung together from name words, joining words, forms, blanks and characters
// that fold, combine or take two code units, in a fixed random order.
TEST(OrganizationScanners, LegalOrganizationMatchesTheExpressionOnRandomTexts)
{
    const std::u16string pieces[] = {
        u"Acme", u"Northwind", u"eBay", u"abcdefghijklmnopqrstuvwxyzA", u"3M", u"A", u"de", u"von", u"&", u"+",
        u"GmbH", u"gmbh", u"Co.", u"Co", u"KG", u"Inc", u"Incorporated", u"incorporation", u"Ltd", u"LIMITED", u"Corp",
        u"Corporation", u"UG", u"(haftungsbeschr\u00e4nkt)", u"Company", u"company", u"AG", u"S.A", u"L.L.C", u"N.V",
        u"M\u00fcller", u"S\u00f6hne", u"\u00df", u"\u017F", u"\u212A", u"\u0130", u"\U0001D400cme", u"e\u0301",
        u"\u01C5", u"O'Neil", u"D\u2019Arcy", u"x-y", u"a_b", u"AT&T", u"Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)), u"1"};
    const std::u16string gaps[] = {u" ", u" ", u"  ", u"\t", u"\u00a0", u",", u", ", u" , ", u".", u"\n", u"", u"@", u"/"};
    std::mt19937 rng(4242);
    int matched = 0;
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        const int count = 2 + int(rng() % 9);
        for (int k = 0; k < count; ++k) {
            text += pieces[rng() % std::size(pieces)];
            text += gaps[rng() % std::size(gaps)];
        }
        for (int32_t start = 0; start < int32_t(text.size()); ++start) {
            const auto expected = expressionAt(text, start);
            const auto found = os::legalOrganizationAt(text, start);
            ASSERT_EQ(shown(found), shown(expected)) << text::toUtf8(text) << " at " << start;
            matched += expected ? 1 : 0;
        }
    }
    EXPECT_GT(matched, 200);
}

// ICU's case-insensitive literal, tried at every position of a text.
class IcuLiteral {
public:
    IcuLiteral(std::u16string_view literal, std::u16string_view text) : view_(text::alias(text))
    {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString(literal.data(), int32_t(literal.size())),
                                                  UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE, parseError, status));
        matcher_.reset(pattern_->matcher(view_, status));
    }
    std::optional<int32_t> endAt(int32_t pos)
    {
        UErrorCode status = U_ZERO_ERROR;
        matcher_->region(pos, view_.length(), status);
        if (!matcher_->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
        return matcher_->end(status);
    }

private:
    icu::UnicodeString view_;
    std::unique_ptr<icu::RegexPattern> pattern_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

TEST(OrganizationScanners, FoldedLiteralEndsWhereIcusLiteralEnds)
{
    struct Case {
        std::u16string_view text;
        std::u16string_view literal;
    };
    const Case cases[] = {
        {u"Acme Tools", u"acme tools"},
        {u"ACME TOOLS", u"Acme Tools"},
        {u"Acme Tool", u"Acme Tools"},
        {u"Stra\u00dfe", u"STRASSE"},
        {u"STRASSE", u"Stra\u00dfe"},
        {u"Stra\u00dfe", u"Stras"},  // ends inside the folding of the sharp s
        {u"Fu\u00df", u"Fus"},
        {u"\u212Aio\u017Fk", u"Kiosk"},
        {u"\u0130stanbul", u"istanbul"},
        {u"\u0130stanbul", u"i\u0307stanbul"},
        {u"\uFB01le", u"FILE"},
        {u"\uFB01le", u"F"},
        {u"M\u00dcLLER & S\u00d6HNE", u"M\u00fcller & S\u00f6hne"},
        {u"\U00010400cme", u"\U00010428CME"},
        {u"", u"Acme"},
    };
    // Every Latin-1 character against the folding, upper and lower case of every pair.
    const std::u16string latin1 = [] {
        std::u16string s;
        for (char16_t c = 0x80; c <= 0xFF; ++c) s += c;
        return s;
    }();
    std::vector<Case> all(std::begin(cases), std::end(cases));
    const std::u16string latin1Upper = text::upper(latin1);
    const std::u16string latin1Lower = text::lower(latin1);
    const std::u16string latin1Folded = text::foldCase(latin1);
    for (const std::u16string* literal : {&latin1Upper, &latin1Lower, &latin1Folded})
        for (size_t k = 0; k + 2 <= literal->size(); ++k)
            all.push_back({latin1, std::u16string_view(*literal).substr(k, 2)});
    for (const Case& c : all) {
        if (c.literal.empty()) continue;
        const std::u16string folded = text::foldCase(c.literal);
        IcuLiteral literal(c.literal, c.text);
        for (int32_t pos = 0; pos <= int32_t(c.text.size()); ++pos) {
            EXPECT_EQ(os::foldedLiteralEnd(c.text, pos, int32_t(c.text.size()), folded), literal.endAt(pos))
                << text::toUtf8(c.text) << " / " << text::toUtf8(c.literal) << " at " << pos;
        }
    }
    // The limit cuts like the end of the text.
    EXPECT_EQ(os::foldedLiteralEnd(u"Acme Tools", 0, 6, u"acme tools"), std::nullopt);
    EXPECT_EQ(os::foldedLiteralEnd(u"Acme Tools", 0, 10, u"acme tools"), 10);
}

TEST(OrganizationScanners, LeadingLabelsWithTheirBlanks)
{
    struct Case {
        std::u16string_view name;
        int32_t length;
    };
    const Case cases[] = {
        {u"The Foo", 4},
        {u"the  our\tFoo", 9},
        {u"THE", 3},
        {u"Theo Foo", 0},
        {u"an apple", 3},
        {u"a", 1},
        {u"Team\u00a0Acme", 5},
        {u"Cu\u017Ftomer Foo", 9},   // the long s folds to s
        {u"\u212Aunde M\u00fcller", 6},  // the Kelvin sign folds to k
        {u"The-Foo", 0},
        {u"Foo The", 0},
        {u"Dear Hallo Mit Von Bei", 22},
        {u"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(os::leadingLabelsLength(c.name), c.length) << text::toUtf8(c.name);
}

// A word that does not open where one of the index's words opens (it opens with a
// number, a mark, "_" or a letter that extends a grapheme) must never have a folding that
// a key passing opensOnlyIndexWords opens with: every such character of Unicode is tried.
TEST(OrganizationScanners, OpensOnlyIndexWordsRulesOutEveryOtherWordOpening)
{
    int others = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (c != u'_' && !(U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK))) continue;
        char16_t units[3] = {u' '};
        int32_t length = 1;
        U16_APPEND_UNSAFE(units, length, c);
        const std::u16string text(units, size_t(length));
        const scan::TextIndex index(text);
        if (!index.words().empty() && index.words().front().start == 1) continue;
        ++others;
        EXPECT_FALSE(os::opensOnlyIndexWords(text::foldCase(text.substr(1)))) << "U+" << std::hex << c;
    }
    EXPECT_GT(others, 1000);
    for (std::u16string_view key : {u"acme", u"m\u00fcller", u"\u00e9cole", u"\U00010428cme", u""})
        EXPECT_TRUE(os::opensOnlyIndexWords(key)) << text::toUtf8(key);
    for (std::u16string_view key : {u"3m", u"_x", u"\u00b2", u"\u03b9ota", u"\u0301a"})
        EXPECT_FALSE(os::opensOnlyIndexWords(key)) << text::toUtf8(key);
}

} // namespace
} // namespace hushmark
