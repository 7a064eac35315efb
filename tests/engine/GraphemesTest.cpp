// Graphemes settles clusters between ASCII characters, and around characters that no
// cluster rule joins, without the break iterator; the iterator must agree everywhere.
#include "core/engine/Text.h"

#include <gtest/gtest.h>

#include <unicode/brkiter.h>

#include <random>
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

} // namespace
} // namespace hushmark
