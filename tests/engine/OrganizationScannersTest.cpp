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

#include <algorithm>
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
        u"Schmidt GmbH & Co .KG, Schmidt GmbH & Co . KG, Schmidt GmbH & Co.  KG, Schmidt GmbH & Co..KG",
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
    std::vector<std::u16string> all(std::begin(texts), std::end(texts));
    // Every ASCII character inside a name word and after it.
    for (char16_t c = 1; c < 0x80; ++c) all.push_back(u"Ac" + std::u16string(1, c) + u"x Ltd, Ac" + std::u16string(1, c) + u" Ltd");
    for (const std::u16string& text : all) {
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

// The literals compared at once find at every place and limit exactly the ends each
// literal finds alone, shortest first: shared openings, one literal the opening of
// another, an empty one, endings inside a character's folding, duplicates.
TEST(OrganizationScanners, FoldedLiteralsEndWhereEachLiteralEnds)
{
    const std::vector<std::u16string> literals = {
        u"", u" ag", u" ag northwind", u" ag m\u00fcller", u" ag m\u00fcller & s\u00f6hne", u" nachricht",
        u" nachricht acme", u" nachricht contoso", u"strasse", u"stras", u"stra", u"fi", u"f", u"file",
        u"kiosk", u"i\u0307stanbul", u"\U00010428cme", u" ag", u"'brien", u"ss", u"s"};
    std::vector<std::u16string_view> views(literals.begin(), literals.end());
    const os::FoldedLiterals all(views);
    const std::u16string loneSurrogate = std::u16string(1, char16_t(0xD800)) + u" ag";
    const std::u16string_view texts[] = {
        u" AG Northwind Traders",  u" Ag M\u00dcLLER & S\u00d6HNE", u" Nachricht, acme", u" NACHRICHT ACME",
        u"Stra\u00dfe",            u"\uFB01le",                     u"\u212Aio\u017Fk",   u"\u0130stanbul",
        u"\U00010400CME",          u"'Brien",                       u"\u00df",          u"",
        u"\xC4 ag",                loneSurrogate};
    for (std::u16string_view text : texts) {
        const int32_t n = int32_t(text.size());
        for (int32_t pos = 0; pos <= n; ++pos) {
            for (int32_t limit = pos; limit <= n; ++limit) {
                std::vector<os::FoldedLiterals::End> expected;
                for (size_t k = 0; k < literals.size(); ++k)
                    if (const auto end = os::foldedLiteralEnd(text, pos, limit, literals[k]))
                        expected.push_back({uint32_t(k), *end});
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const auto& a, const auto& b) { return a.end < b.end; });
                std::vector<os::FoldedLiterals::End> found;
                all.appendEnds(text, pos, limit, found);
                ASSERT_EQ(found.size(), expected.size()) << text::toUtf8(text) << " at " << pos << " to " << limit;
                // Literals that end at one place may come in any order among themselves.
                std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
                    return a.end != b.end ? a.end < b.end : a.literal < b.literal;
                });
                for (size_t k = 0; k < found.size(); ++k) {
                    EXPECT_EQ(found[k].literal, expected[k].literal) << text::toUtf8(text) << " at " << pos;
                    EXPECT_EQ(found[k].end, expected[k].end) << text::toUtf8(text) << " at " << pos;
                }
            }
        }
    }
    // Found after what came before, which stays.
    std::vector<os::FoldedLiterals::End> found{{99, 0}};
    all.appendEnds(u" ag", 0, 3, found);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].literal, 99u);
    EXPECT_EQ(found.back().end, 3);
}

// The first test on the units after a word lets through every place where one of the
// rests follows, at every place and limit, and the rests compared at once end where each
// ends alone: rests that end within the units compared at
// once, foldings beyond ASCII that spell ASCII, text that stops being ASCII inside a
// block of four, lone surrogates. Texts of the same pieces, random, must be turned away
// often where no rest follows, or the test would be worth nothing.
TEST(OrganizationScanners, RestOpeningsLetThroughEveryPlaceWhereARestFollows)
{
    const std::u16string rests[] = {
        u" nachricht acme", u" nachricht contoso", u" traders", u" & s\u00f6hne", u"'brien northwind", u" ag",
        u"", u"-jane", u" hamburg siemens", u"ss", u"k", u"strasse tools", u"1\u00e9cole x",
        u"i\u0307stanbul ltd", u" \U00010428cme", u" abcdefghijklm"};
    const std::u16string pieces[] = {
        u" ", u" Nachricht", u" NACHRICHT", u" Acme", u" acmE", u" contoso", u" Traders", u" &", u" S\u00f6hne",
        u" S\u00d6HNE", u"'Brien", u" Northwind", u" AG", u"-Jane", u" Hamburg", u" Siemens", u"\u00df", u"\u212A",
        u"\u017F", u"stra\u00dfe", u" Tools", u"1\u00c9cole", u" x", u"\u0130stanbul", u" Ltd", u" \U00010400CME",
        u"i\u0307stanbul", u" ABCDEFGHIJKLM", u" abcdefghijklmn", u",", u".", u"\n", std::u16string(1, char16_t(0xD800)), u"z"};
    const uint32_t keys[] = {scan::keyHash(u"ihre"), scan::keyHash(u"m\u00fcller"), scan::keyHash(u"o")};
    // Each key gets a different share of the rests: of twelve units or more, of four or
    // more, all.
    const size_t shortest[] = {12, 4, 0};
    std::vector<std::vector<std::u16string_view>> restsOfKey(std::size(keys));
    os::RestOpenings openings;
    for (size_t r = 0; r < std::size(rests); ++r) {
        for (size_t k = 0; k < std::size(keys); ++k) {
            if (rests[r].size() < shortest[k]) continue;
            restsOfKey[k].push_back(rests[r]);
            openings.add(keys[k], rests[r]);
        }
    }
    std::vector<os::FoldedLiterals> literals;
    for (const auto& list : restsOfKey) literals.emplace_back(list);
    std::mt19937 rng(99);
    int followed = 0;
    int turnedAway = 0;
    std::vector<os::FoldedLiterals::End> ends;
    for (int round = 0; round < 1500; ++round) {
        std::u16string text;
        const int count = 1 + int(rng() % 6);
        for (int k = 0; k < count; ++k) text += pieces[rng() % std::size(pieces)];
        const int32_t n = int32_t(text.size());
        for (int32_t pos = 0; pos <= n; ++pos) {
            for (const int32_t limit : {n, std::min(n, pos + int32_t(rng() % 14))}) {
                for (size_t k = 0; k < std::size(keys); ++k) {
                    ends.clear();
                    literals[k].appendEnds(text, pos, limit, ends);
                    // The literals compared at once end where each ends alone.
                    size_t matching = 0;
                    for (size_t r = 0; r < restsOfKey[k].size(); ++r) {
                        const auto end = os::foldedLiteralEnd(text, pos, limit, restsOfKey[k][r]);
                        if (!end) continue;
                        ++matching;
                        ASSERT_TRUE(std::any_of(ends.begin(), ends.end(), [&](const auto& e) {
                            return e.literal == r && e.end == *end;
                        })) << text::toUtf8(text) << " at " << pos << " to " << limit << " rest " << r;
                    }
                    ASSERT_EQ(ends.size(), matching) << text::toUtf8(text) << " at " << pos << " to " << limit;
                    const bool mayFollow = openings.mayFollow(keys[k], text, pos, limit);
                    if (!ends.empty()) {
                        ++followed;
                        ASSERT_TRUE(mayFollow) << text::toUtf8(text) << " at " << pos << " to " << limit << " key " << k;
                    } else if (!mayFollow) {
                        ++turnedAway;
                    }
                }
            }
        }
    }
    EXPECT_GT(followed, 1000);
    EXPECT_GT(turnedAway, 20000);
    // Where the text is ASCII and the rest's opening is not there, the answer is no.
    EXPECT_FALSE(openings.mayFollow(keys[0], u" nachricht mehr", 0, 15));
    EXPECT_FALSE(openings.mayFollow(keys[0], u"'Brian Northwind", 0, 16));
    EXPECT_TRUE(openings.mayFollow(keys[0], u" NACHRICHT ACME", 0, 15));
}

// ASCII is folded unit by unit, everything else by ICU: the same as the full folding.
TEST(OrganizationScanners, FoldIntoIsTheFullCaseFolding)
{
    std::u16string ascii;
    for (char16_t c = 0; c < 0x80; ++c) ascii += c;
    const std::u16string_view cases[] = {ascii, u"", u"ACME Tools", u"Stra\u00dfe", u"\u212Aio\u017Fk", u"\u0130stanbul",
                                         u"\uFB01le", u"M\u00dcLLER", u"\U00010400CME", u"e\u0301", u"\u00c4rger"};
    std::u16string out = u"left over";
    for (std::u16string_view s : cases) {
        os::foldInto(s, out);
        EXPECT_EQ(out, text::foldCase(s)) << text::toUtf8(s);
    }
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

const icu::RegexPattern& signoffExpression()
{
    static const std::vector<scan::PlannedPattern> patterns = RedactionBusiness::plannedPatterns();
    for (const scan::PlannedPattern& p : patterns)
        if (std::string(p.name) == "signoff") return *p.pattern;
    throw std::logic_error("no signoff expression");
}

// The sign-off expression's name when tried at start, as the planned scan tries it.
std::optional<TextRange> signoffExpressionAt(std::u16string_view text, int32_t start)
{
    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> m = plannedMatcher(signoffExpression(), view);
    m->region(start, int32_t(text.size()), status);
    if (!m->lookingAt(status) || U_FAILURE(status)) return std::nullopt;
    return text::groupRange(*m, 1);
}

std::string shown(const std::optional<TextRange>& r)
{
    return r ? std::to_string(r->location) + "+" + std::to_string(r->length) : "none";
}

// Holds the hand matcher against the expression at every start of the text where it
// decides; returns how many names it found there.
int expectSignoffsAsTheExpression(std::u16string_view text)
{
    int found = 0;
    for (int32_t start = 0; start <= int32_t(text.size()); ++start) {
        const os::SignoffAttempt attempt = os::signoffNameAt(text, start);
        if (!attempt.decided) continue;
        found += attempt.name ? 1 : 0;
        EXPECT_EQ(shown(attempt.name), shown(signoffExpressionAt(text, start))) << escaped(text) << " at " << start;
    }
    return found;
}

// Every start of every text: phrases in every alternative and letter case, separators,
// titles, names with joining words, initials and apostrophes, the ends of lines.
TEST(OrganizationScanners, SignoffNameMatchesTheExpressionAtEveryStart)
{
    const std::u16string texts[] = {
        u"Best regards,\nAnna Berg", u"KINDEST REGARDS, Tom", u"kind  wishes:\tX", u"Kind Thanks\nAnna",
        u"warmest thanks!\r\n\r\nMary O'Neil-Smith.", u"Warm regards\nAnna", u"Many thanks\n\n\nAnna",
        u"Sincerely yours, J. K. Rowling", u"sincerely,\nJ.", u"Sincerely  Yours\nAnna", u"Yours truly,\nDr. Prof. Herr Anna",
        u"yours faithfully:\nMrs. Anna", u"Yours Sincerely\n\nAnna", u"Thank you, Mr Anna von der Heide",
        u"thanks,\nAnna van de la Rosa", u"Thank  You!\nAnna",
        u"Mit freundlichen Gr\u00fc\u00dfen\nDr. Lea von der Heide", u"mit freundlichen gruessen\nLea",
        u"MIT FREUNDLICHEN GR\u00dcSSEN, Lea", u"Mit freundlichen Gr\u00fcssen\n Lea", u"Mit freundlichen Gr\u00fc\u00dfe\nLea",
        u"Vielen Dank und viele Gr\u00fc\u00dfe\nAnna", u"vielen dank, Anna", u"Vielen Dank und liebe Gruesse,\r\nAnna",
        u"Vielen Dank und Gr\u00fc\u00dfe\nAnna", u"Sch\u00f6ne Gr\u00fc\u00dfe\nAnna", u"SCH\u00d6NE GR\u00dcSSE\nAnna",
        u"Beste Gr\u00fc\u00dfe,\nAnna", u"Herzliche Gr\u00fc\u00dfe\n\nAnna", u"Freundliche Gr\u00fcsse\nAnna",
        u"Viele Gru\u00dfe\nAnna", u"Viele Gr\u00fcsse\nAnna", u"Gr\u00fc\u00dfe\nAnna", u"gruesse Anna",
        u"LG Anna", u"lg, Anna", u"VG\nAnna", u"MfG\nAnna", u"Cheers, Tom.", u"Cheers,\nTom,", u"Best\nAnna",
        u"Bestellung: Anna", u"Regards, Herr", u"Regards, Dr.", u"Regards, Dr. X", u"Regards, Mrs Smith",
        u"Regards, Ms.Anna", u"Regards, Dr Dr Dr Dr Anna", u"Regards, Prof.  Herr  Frau Anna",
        // names
        u"Regards, J..", u"Regards, J. Smith", u"Regards, Anna-", u"Regards, O\u2019Neil", u"Regards, D'Arcy",
        u"Regards, Zo\u00eb", u"Regards, \u00d6mer \u00c7elik", u"Regards, M\u00fcller-L\u00fcdenscheidt",
        u"Regards, Anna  Berg  ", u"Regards, Anna Berg from Sales", u"Regards, Anna berg", u"Regards, Anna de",
        u"Regards, Anna de Berg", u"Regards, Anna del Rio", u"Regards, Anna der Berg", u"Regards, Anna von von Berg",
        u"Regards, Anna von von von Berg", u"Regards, A B C D E", u"Regards, A B C D", u"Regards, Anna\u00a0Berg",
        u"Regards, Anna\u2003Berg", u"Regards, Anna\u2028", u"Regards, Anna\u0085x", u"Regards, Anna\r\n",
        u"Regards, Anna\f", u"Regards, Anna Be\u0301rg", u"Regards, \U0001D400nna", u"Regards, Anna's",
        u"Regards, Anna .", u"Regards, Anna,,", u"Regards, J. R. R. Tolkien", u"Regards, J.R.",
        // separators
        u"Regards ,  Anna", u"Regards !Anna", u"Regards:\n\nAnna", u"Regards\n \n Anna", u"Regards \u2028Anna",
        u"Regards,\r\rAnna", u"Regards,\v\fAnna", u"Regards\t:\tAnna", u"Regards,Anna", u"Regards\r\n\r\n\r\nAnna",
        // characters the phrases compare in any letter case
        u"Be\u017Ft regards,\nAnna", u"\u212Aind regards\nAnna", u"Gr\u00fc\u1E9Ee\nAnna", u"Viele Gru\u0308\u00dfe\nAnna",
        u"D\u0159. Anna\nRegards, \u0130lker", u"Thanks,\nM\u017F Anna", u"x Best regards,\nAnna",
        u"  \t Best regards,\n  Anna", u"\u00a0Best regards\nAnna", u"",
    };
    int found = 0;
    for (const std::u16string& text : texts) found += expectSignoffsAsTheExpression(text);
    EXPECT_GT(found, 60);
}

// Texts strung together from closing phrases, titles, names, joining words, separators
// and characters that fold, combine or take two code units, in a fixed random order.
TEST(OrganizationScanners, SignoffNameMatchesTheExpressionOnRandomTexts)
{
    const std::u16string pieces[] = {
        u"Best", u"best", u"Kind", u"kindest", u"WARM", u"warmest", u"Many", u"regards", u"Wishes", u"thanks",
        u"Regards", u"Cheers", u"Sincerely", u"yours", u"truly", u"faithfully", u"Thank", u"you", u"Thanks", u"Mit",
        u"freundlichen", u"Gr\u00fc\u00dfen", u"gruessen", u"GR\u00dcSSE", u"Gr\u00fc\u00dfe", u"vielen", u"Dank", u"und",
        u"viele", u"Liebe", u"sch\u00f6ne", u"beste", u"Herzliche", u"mfg", u"LG", u"vg", u"Dr.", u"dr", u"Prof.",
        u"Herr", u"Frau", u"Mr.", u"mrs", u"Ms.", u"Anna", u"Berg", u"J.", u"O'Neil", u"D\u2019Arcy", u"Anna-Lena",
        u"von", u"van", u"de", u"del", u"der", u"la", u"\u00d6mer", u"Zo\u00eb", u"e\u0301", u"\u017F", u"\u212A",
        u"\u0130", u"\u1E9E", u"\U0001D400", u"x", u"berg", u"Sales", u"from"};
    const std::u16string gaps[] = {u" ", u" ", u"  ", u"\t", u"\u00a0", u",", u", ", u" , ", u".", u"!", u": ",
                                   u"\n", u"\n", u"\r\n", u"\n\n", u"\n \n", u"\u2028", u"\r", u"", u"-", u"'"};
    const std::u16string phrases[] = {u"Best regards", u"kind wishes", u"Sincerely yours", u"Thank you", u"Cheers",
                                      u"Mit freundlichen Gr\u00fc\u00dfen", u"Viele Gr\u00fcsse", u"LG", u"vielen Dank"};
    const std::u16string separators[] = {u",\n", u", ", u"\n\n", u"!\r\n", u":\t", u" ,\n \n ", u"\n"};
    const std::u16string blanks[] = {u" ", u" ", u"  ", u"\t", u"\u00a0", u"", u"."};
    std::mt19937 rng(1312);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        // Half of the texts open as a sign-off does, with a name of a few words after it.
        const bool signoff = round % 2 == 0;
        if (signoff) text += phrases[rng() % std::size(phrases)] + separators[rng() % std::size(separators)];
        const int count = 1 + int(rng() % 6);
        for (int k = 0; k < count; ++k) {
            text += pieces[rng() % std::size(pieces)];
            text += signoff ? blanks[rng() % std::size(blanks)] : gaps[rng() % std::size(gaps)];
        }
        found += expectSignoffsAsTheExpression(text);
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_GT(found, 250);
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
