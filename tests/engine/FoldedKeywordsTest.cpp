// Keywords are found as ICU compares case-insensitive literals (by full case folding),
// and only letters fold to the ASCII letters the keywords begin with.
#include "core/engine/FoldedKeywords.h"
#include "core/engine/Unicode.h"

#include <gtest/gtest.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <string>
#include <vector>

namespace hushmark {
namespace {

using scan::Keywords;

// The planners look for keywords at the index's word starts, which are letters that are no
// grapheme extenders: no other character may fold to a keyword's first letter.
TEST(FoldedKeywordsTest, onlyLettersFoldToAsciiLetters)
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
            EXPECT_TRUE((U_GET_GC_MASK(c) & U_GC_L_MASK) && !u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND))
                << std::hex << c;
        }
    }
}

TEST(FoldedKeywordsTest, keywordsCompareTheFullCaseFolding)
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

TEST(FoldedKeywordsTest, startsOfEachFindsEveryKeywordInOnePass)
{
    const std::u16string text = u"Falcon, FALCON; \u017Fun and sun \U0001F600 fal";
    const auto starts = scan::startsOfEach(text, Keywords{u"falcon", u"sun", u"fal", u""});
    EXPECT_EQ(starts, (std::vector<std::vector<int32_t>>{{0, 8}, {16, 24}, {0, 8, 31}, {}}));
}

// startsOfEach against asking at every position that begins no surrogate pair's second
// half: it passes over units and remembers characters, which must never lose a start.
TEST(FoldedKeywordsTest, startsOfEachFindsWhatEveryPositionFinds)
{
    const auto everywhere = [](std::u16string_view text, const Keywords& keywords) {
        std::vector<std::vector<int32_t>> out(keywords.size());
        for (int32_t i = 0; i < int32_t(text.size()); ++i) {
            if (U16_IS_TRAIL(text[size_t(i)]) && i > 0 && U16_IS_LEAD(text[size_t(i - 1)])) continue;
            keywords.forEachKeyword(text, i, [&](size_t word, int32_t) {
                if (out[word].empty() || out[word].back() != i) out[word].push_back(i);
            });
        }
        return out;
    };
    // Every unit of the Basic Multilingual Plane twice (lone and paired surrogates
    // included), each after a letter that starts a keyword.
    std::u16string every;
    for (int round = 0; round < 2; ++round)
        for (char32_t u = 0x80; u <= 0xFFFF; ++u) every += {u'c', char16_t(u)};
    const std::u16string texts[] = {
        u"Project Falcon, PROJECT\u00a0falcon; \u212Aelvin Contoso\u0301 contoso",
        u"\uFB01ne \uFB00alcon stra\u00DFe STRA\u1E9EE \u017Ftra\u00DFe \u0130stanbul i\u0307stanbul",
        u"\U0001D41Falcon \U00010400\U00010428 \xFCber \xDCBER \u01C6 \u01C4 c",
        u"falcon",
        u"f",
        every,
    };
    const Keywords sets[] = {
        Keywords{u"project ", u"falcon", u"contoso"},
        Keywords{u"fi", u"ff", u"stra\u00DFe", u"strasse", u"kelvin", u"i\u0307stanbul", u"\xFCber", u"\U00010428",
                 u"\u01C6", u"c\u0301"},
        Keywords{{u"Falcon", u"\xDCBER", u"\U00010400", u"c"}, true},
    };
    for (const Keywords& keywords : sets)
        for (const std::u16string& text : texts)
            EXPECT_EQ(scan::startsOfEach(text, keywords), everywhere(text, keywords)) << text.size();

    // The pass compares blocks of units with the keywords' first two units (when there
    // are few) and looks closer only where one may begin: hard characters at every place
    // of a block and of a run of blocks, keywords at the text's start and end, and sets of
    // keywords with one to nine openings.
    const std::u16string_view hard[] = {
        u"Falcon", u"FALCON", u"f\u00e4lcon", u"Contoso", u"contos\u00f6", u"PROJECT ", u"pr\u00d3ject",
        u"\u00df", u"\u1E9E", u"\u017Ftra\u00dfe", u"\u212Aelvin", u"\u0130stanbul", u"\uFB01", u"\uFB00alcon",
        u"\uFB06ra\u00dfe", u"\U0001D41Falcon", u"\U0001F600", u"\U00010400\U00010428", u"\xD800x", u"\xDC00",
        u"c\u0301", u"fa\u0301lcon", u"p", u"C", u"\u01C4", u"\xFC", u"f\xFCr", u"s\u00df", u"S\u017F", u"f\uFB01",
        // Units whose low byte is an opening's, from 0x8000 on too, and NUL: the blocks
        // are compared as bytes.
        u"\u0163ontoso", u"\u8066alcon", u"f\u8061lcon", u"f\u0161lcon", u"\uFF46alcon", std::u16string_view(u"c\0o", 3),
        std::u16string_view(u"\0 co", 4),
    };
    std::vector<std::u16string> shifted;
    for (size_t shift = 0; shift < 70; ++shift) {
        std::u16string text(shift, u'x');
        size_t filler = shift;
        for (std::u16string_view piece : hard) {
            text += piece;
            text.append(filler++ % 4, u' ');
        }
        shifted.push_back(text);
        shifted.push_back(std::u16string(shift, u'a') + u"falcon");
        shifted.push_back(u"Contoso" + std::u16string(shift, u'\xFC') + u"\U0001F600");
    }
    const Keywords openings[] = {
        Keywords{u"f"},
        Keywords{u"falcon", u"co"},
        Keywords{u"project ", u"falcon", u"contoso"},
        Keywords{u"strasse", u"kelvin", u"i\u0307stanbul", u"\u00df", u"fi"},
        Keywords{u"falcon", u"fa", u"c\u0301", u"ss", u"st", u"\U00010428", u"pr", u"k"},
        Keywords{u"falcon", u"contoso", u"project", u"strasse", u"kelvin", u"istanbul", u"ff", u"dz", u"x"},
        Keywords{{u"Falcon", u"PROJECT ", u"\xDCBER", u"\U00010400", u"c"}, true},
        Keywords{u" c", u"fa", u"\u0163o"},
    };
    for (const Keywords& keywords : openings)
        for (const std::u16string& text : shifted)
            EXPECT_EQ(scan::startsOfEach(text, keywords), everywhere(text, keywords)) << text::toUtf8(text);
}

} // namespace
} // namespace hushmark
