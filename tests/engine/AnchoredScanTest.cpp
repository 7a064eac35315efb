// The premises the planners rest on (ICU's \h and line starts, which characters fold to
// ASCII letters), the case-folded keyword search, the search over candidate starts, and
// the grapheme shortcut for ASCII text.
#include "engine/AnchoredScan.h"
#include "engine/Text.h"

#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <random>
#include <string>
#include <vector>

namespace hushmark {
namespace {

using anchored::Keywords;

std::vector<int32_t> matchStarts(const icu::RegexPattern& pattern, std::u16string_view text)
{
    std::vector<int32_t> out;
    text::forEachMatch(pattern, text, [&](icu::RegexMatcher& m) {
        out.push_back(text::groupRange(m)->location);
        return true;
    });
    return out;
}

TEST(AnchoredScanTest, blanksAreWhatIcuCallsHorizontalSpace)
{
    std::u16string text;
    for (char32_t c = 0; c < 0x10000; ++c)
        if (!U16_IS_SURROGATE(c)) text += char16_t(c);
    std::vector<int32_t> expected;
    for (size_t i = 0; i < text.size(); ++i)
        if (anchored::isBlank(text[i])) expected.push_back(int32_t(i));
    EXPECT_EQ(matchStarts(*text::compileBuiltin(uR"(\h)"), text), expected);
}

TEST(AnchoredScanTest, lineStartsAreWhereIcuMultiLineCaretHolds)
{
    // "x", then each character, then "y": ^y matches exactly after line terminators.
    std::u16string text;
    std::vector<int32_t> expected;
    for (char32_t c = 1; c < 0x10000; ++c) {
        if (U16_IS_SURROGATE(c) || c == u'y') continue;
        text += u'x';
        text += char16_t(c);
        if (anchored::isLineTerminator(char16_t(c))) expected.push_back(int32_t(text.size()));
        text += u'y';
    }
    EXPECT_EQ(matchStarts(*text::compileBuiltin(u"(?m)^y"), text), expected);
    const anchored::ScanText scan(u"a\r\nb\u2028c\u0085");
    EXPECT_EQ(scan.lineStarts(), (std::vector<int32_t>{0, 2, 3, 5}));
}

// Word starts list letters only: no other character may fold to a keyword's first letter.
TEST(AnchoredScanTest, onlyLettersFoldToAsciiLetters)
{
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        if (U_IS_SURROGATE(c)) continue;
        UChar source[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, c);
        UChar folded[8];
        UErrorCode status = U_ZERO_ERROR;
        u_strFoldCase(folded, 8, source, length, U_FOLD_CASE_DEFAULT, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        const bool asciiLetter = (folded[0] >= u'a' && folded[0] <= u'z');
        if (asciiLetter) {
            EXPECT_TRUE(U_GET_GC_MASK(c) & U_GC_L_MASK) << std::hex << c;
        }
    }
}

TEST(AnchoredScanTest, wordStartsFollowNoLetterMarkDigitOrUnderscore)
{
    const std::u16string text = u"an_b c-d e\u0301f 2g \u00b2h \U0001D400i \U0001D7CEj";
    const anchored::ScanText scan(text);
    // "b" follows "_", "f" a mark, "g" a digit and "j" a mathematical digit; "h" follows the
    // superscript two, which is no decimal digit; the bold capital A takes two units.
    EXPECT_EQ(scan.wordStarts(), (std::vector<int32_t>{0, 5, 7, 9, 17, 19}));
    EXPECT_EQ(scan.digitRunStarts(), (std::vector<int32_t>{13, 23}));
}

TEST(AnchoredScanTest, keywordsCompareTheFullCaseFolding)
{
    const Keywords street{u"strasse", u"str."};
    const struct {
        std::u16string_view text;
        bool found;
    } cases[] = {
        {u"Stra\u00dfe", true},        {u"STRASSE", true},   {u"STRA\u1E9EE", true}, {u"\u017Ftra\u00dfe", true},
        {u"Str. 5", true},             {u"Strand", false},   {u"St", false},         {u"stra\u00dfx", false},
        {u"\uFB06ra\u00dfe", true},  // the "st" ligature folds to "st"
    };
    for (const auto& c : cases) EXPECT_EQ(street.startsAt(c.text, 0), c.found) << text::toUtf8(c.text);

    // A keyword may end inside a character's folding: such a start is kept.
    EXPECT_TRUE(Keywords{u"stras"}.startsAt(u"Stra\u00dfe", 0));

    const Keywords kelvin{u"kelvin", u"i"};
    EXPECT_TRUE(kelvin.startsAt(u"\u212Aelvin", 0));
    EXPECT_TRUE(kelvin.startsAt(u"\u0130", 0));   // folds to "i" and a combining dot
    EXPECT_FALSE(kelvin.startsAt(u"\u0131", 0));  // the dotless i folds to itself

    const Keywords exact({u"Team", u"AG"}, true);
    EXPECT_TRUE(exact.startsAt(u"x Team", 2));
    EXPECT_FALSE(exact.startsAt(u"x team", 2));
    EXPECT_FALSE(exact.startsAt(u"Ag", 0));

    std::vector<int32_t> ends;
    const Keywords titles{u"mr", u"mrs"};
    titles.forEachEnd(u"Mrs. X", 0, [&](int32_t end) { ends.push_back(end); });
    EXPECT_EQ(ends, (std::vector<int32_t>{2, 3}));
}

// The planned search must agree with find() even where its own steps are unusual: empty
// matches, look-behinds before the start, ^ in the middle of the text.
TEST(AnchoredScanTest, searchOverStartsGivesTheWholeTextMatches)
{
    const std::u16string text = u"ab\nb aab\U0001F600b\n";
    std::vector<int32_t> everywhere;
    for (int32_t i = 0; i <= int32_t(text.size()); ++i) everywhere.push_back(i);
    for (const char16_t* source : {u"a*", u"(?<=a)b", u"(?m)^b", u"b$|\\z", u"(?<![a-z])a+"}) {
        const auto pattern = text::compileBuiltin(source);
        std::vector<TextRange> whole;
        text::forEachMatch(*pattern, text, [&](icu::RegexMatcher& m) {
            whole.push_back(*text::groupRange(m));
            return true;
        });
        std::vector<TextRange> planned;
        anchored::forEachMatchAt(*pattern, text, everywhere, [&](icu::RegexMatcher& m) {
            planned.push_back(*text::groupRange(m));
            return true;
        });
        EXPECT_EQ(planned, whole) << text::toUtf8(source);
    }
}

TEST(AnchoredScanTest, finderSearchesFromAnyPosition)
{
    const std::u16string text = u"Falcon, falcon; FALCONS";
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(u"falcon", UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE, parseError, status));
    ASSERT_TRUE(U_SUCCESS(status));
    anchored::MatchFinder finder(*pattern, text, {0, 8, 16});
    for (int32_t from : {0, 1, 9, 16, 17, 3}) {
        icu::RegexMatcher* m = finder.find(from);
        const icu::UnicodeString view = text::alias(text);
        std::unique_ptr<icu::RegexMatcher> whole(pattern->matcher(view, status));
        const bool found = whole->find(from, status);
        ASSERT_EQ(m != nullptr, found) << from;
        if (found) {
            EXPECT_EQ(text::groupRange(*m), text::groupRange(*whole)) << from;
        }
    }
}

// Graphemes settles ASCII neighbours itself; the break iterator must agree everywhere.
TEST(AnchoredScanTest, graphemeShortcutAgreesWithTheBreakIterator)
{
    const std::u16string pieces[] = {u"a", u" ", u"\r", u"\n", u"\r\n", u"e\u0301", u"\u0301", u"\u0600",
                                     u"1", u"\U0001F469\u200D\U0001F4BC", u"\u200D", u"\U0001F1E9\U0001F1EA",
                                     u"\u1100\u1161", u"\u0915\u094D", u"\uFE0F", u"x", u"."};
    std::mt19937 rng(5);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        for (int i = 0, count = 1 + int(rng() % 12); i < count; ++i) text += pieces[rng() % std::size(pieces)];
        const icu::UnicodeString view = text::alias(text);
        it->setText(view);
        const text::Graphemes g(text);
        const int32_t n = int32_t(text.size());
        for (int32_t pos = 0; pos <= n; ++pos) {
            ASSERT_EQ(g.isBoundary(pos), bool(it->isBoundary(pos))) << text::toUtf8(text) << " at " << pos;
            if (pos == n) continue;
            const int32_t end = it->following(pos);
            const int32_t start = it->preceding(end);
            EXPECT_EQ(g.clusterAt(pos), (TextRange{start, end - start})) << text::toUtf8(text) << " at " << pos;
        }
    }
}

} // namespace
} // namespace hushmark
