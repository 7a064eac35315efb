#include "engine/NameTagger.h"
#include "engine/Text.h"
#include "engine/TextLines.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

TEST(LanguageRecognition, EnglishGermanOrNone)
{
    struct Case {
        const char* text;
        std::optional<Language> expected;
    };
    const Case cases[] = {
        {"Thank you very much for sending the quarterly report so quickly.", Language::en},
        {"Vielen Dank f\u00fcr die schnelle Zusendung des Berichts, wir melden uns.", Language::de},
        {"Grazie mille per il rapporto, ci sentiamo domani mattina.", std::nullopt},
        {"Anna Schmidt", std::nullopt},  // too short to tell: no guess
        {"12345 67890", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageRecognition::dominant(text::fromUtf8(c.text)), c.expected) << c.text;
    // A lone surrogate does not upset the recogniser.
    EXPECT_EQ(LanguageRecognition::dominant(u"\xD800 Thank you very much for sending the quarterly report so quickly."),
              Language::en);
}

TEST(TextLines, SplitsAtEveryLineTerminator)
{
    const std::u16string text = u"a\r\nbc\rd\n\ne\u0085f\u2028g\u2029h\n";
    const std::vector<TextRange> expected = {{0, 1}, {3, 2}, {6, 1}, {8, 0}, {9, 1}, {11, 1}, {13, 1}, {15, 1}};
    EXPECT_EQ(TextLines::split(text), expected);
    EXPECT_TRUE(TextLines::split(u"").empty());
    EXPECT_EQ(TextLines::split(u"x"), (std::vector<TextRange>{{0, 1}}));
}

} // namespace
} // namespace hushmark
