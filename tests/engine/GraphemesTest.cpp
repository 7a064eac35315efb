// Graphemes settles clusters between ASCII characters, and around characters that no
// cluster rule joins, without the break iterator; the iterator must agree everywhere.
// The literal search that walks clusters must agree with a plain search.
#include "core/engine/Text.h"

#include <gtest/gtest.h>

#include <unicode/brkiter.h>

#include <random>
#include <vector>
#include <string>

namespace hushmark {
namespace {

TEST(GraphemesTest, graphemeShortcutAgreesWithTheBreakIterator)
{
    const std::u16string pieces[] = {u"a", u" ", u"\r", u"\n", u"\r\n", u"e\u0301", u"\u0301", u"\u0600",
                                     u"1", u"\U0001F469\u200D\U0001F4BC", u"\u200D", u"\U0001F1E9\U0001F1EA",
                                     u"\u1100\u1161", u"\u0915\u094D", u"\uFE0F", u"x", u".",
                                     // letters that stand alone, a soft hyphen, a supplementary
                                     // letter, lone surrogates, a spacing mark, a Hangul syllable
                                     u"\u00E4", u"\u00DF", u"\u0416", u"\u00AD", u"\U0001D400",
                                     std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
                                     u"\u0E33", u"\uAC00", u"\u2028", u"\U0001F600"};
    std::mt19937 rng(5);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    for (int round = 0; round < 2000; ++round) {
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

TEST(GraphemesTest, anAsciiCharacterTouchesAWordAsItsCategoryTells)
{
    // A cluster of one ASCII character is answered without a category lookup.
    for (char16_t c = 0; c < 0x80; ++c) {
        for (const std::u16string& text : {std::u16string(1, c), u"." + std::u16string(1, c) + u"."}) {
            const text::Graphemes g(text);
            const int32_t pos = int32_t(text.size() / 2);
            EXPECT_EQ(text::touchesWord(text, g, pos), c == u'_' || text::isWordScalar(c)) << int(c);
        }
    }
    // A character beyond ASCII, and an ASCII letter in a cluster with a mark.
    const std::u16string text = u"\u00E9 e\u0301 \u00A0";
    const text::Graphemes g(text);
    EXPECT_TRUE(text::touchesWord(text, g, 0));
    EXPECT_TRUE(text::touchesWord(text, g, 2));
    EXPECT_FALSE(text::touchesWord(text, g, 5));
}

} // namespace
} // namespace hushmark

namespace hushmark {
namespace {

// The literal search skips ahead by the units it reads: it must find every occurrence
// a plain search finds, left to right, with units that share a low byte and needles
// that overlap themselves.
TEST(GraphemesTest, literalOccurrencesFindWhatAPlainSearchFinds)
{
    const std::u16string needles[] = {u"BIRD", u"aa", u"a", u"\u0141a", u"abab", u"[X_1]", u"\u0101\u0201"};
    const std::u16string pieces[] = {u"a", u"b", u"B", u"IRD", u"BIRD", u"\u0141", u"\u0241", u"\u0101", u"\u0201",
                                     u"[X_1]", u" ", u"\u00E4"};
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        for (int i = 0, count = int(rng() % 20); i < count; ++i) text += pieces[rng() % std::size(pieces)];
        const text::Graphemes g(text);
        for (const std::u16string& needle : needles) {
            // Every occurrence, overlapping ones too: a rejected one resumes a cluster on.
            std::vector<TextRange> expected;
            for (size_t at = text.find(needle); at != std::u16string::npos; at = text.find(needle, at + 1))
                expected.push_back({int32_t(at), int32_t(needle.size())});
            const auto found = text::literalOccurrences(text, g, needle, [](TextRange) { return false; });
            EXPECT_TRUE(found.empty());
            std::vector<TextRange> seen;
            text::literalOccurrences(text, g, needle, [&](TextRange r) {
                seen.push_back(r);
                return false;
            });
            EXPECT_EQ(seen, expected) << text::toUtf8(text) << " / " << text::toUtf8(needle);
        }
    }
}

} // namespace
} // namespace hushmark
