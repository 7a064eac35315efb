#include "core/engine/LanguageRecognition.h"
#include "core/engine/NameTagger.h"
#include "core/engine/Unicode.h"
#include "core/engine/TextLines.h"

#include <gtest/gtest.h>

#include <thread>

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
    // Lone surrogates, pairs and characters of three UTF-8 bytes reach the recogniser
    // whole, however many of them a line holds.
    const std::u16string english = u"Thank you very much for sending the quarterly report so quickly.";
    const std::u16string euros(200, u'\u20AC');
    for (const std::u16string& line :
         {u"\xD800 " + english, english + u" \xDC00", english + u" \xD800", u"\xD83D\xDE00 " + english + u" \xD83D\xDE00",
          euros + u" " + english + u" " + euros})
        EXPECT_EQ(LanguageRecognition::dominant(line), Language::en) << text::toUtf8(line);
}

TEST(TextLines, CutAtALineStartThePartsSplitAsTheWhole)
{
    const std::u16string texts[] = {
        u"a\r\nb\rc\nd\u0085e\u2028f\u2029g",
        u"\r\n\r\n\n\r\rx\r",
        u"one\vtwo\fthree\r\n",
        u"no terminator at all",
        u"",
    };
    for (const std::u16string& text : texts) {
        const std::vector<TextRange> whole = TextLines::split(text);
        for (int32_t from = 0; from <= int32_t(text.size()); ++from) {
            const int32_t cut = TextLines::lineStartFrom(text, from);
            ASSERT_GE(cut, from);
            ASSERT_LE(cut, int32_t(text.size()));
            std::vector<TextRange> parts = TextLines::split(std::u16string_view(text).substr(0, size_t(cut)));
            for (TextRange line : TextLines::split(std::u16string_view(text).substr(size_t(cut)))) {
                line.location += cut;
                parts.push_back(line);
            }
            EXPECT_EQ(parts, whole) << text::toUtf8(text) << " from " << from;
            // The first such place: no line starts between from and the cut.
            for (const TextRange& line : whole)
                EXPECT_FALSE(line.location >= from && line.location < cut && line.location > 0) << from;
        }
    }
}

std::vector<LanguageHint> hintsLineByLine(std::u16string_view text)
{
    std::vector<LanguageHint> out;
    for (const TextRange line : TextLines::split(text))
        if (auto language = LanguageRecognition::dominant(text::slice(text, line))) out.push_back({line, *language});
    return out;
}

void expectSameHints(const std::vector<LanguageHint>& hints, const std::vector<LanguageHint>& expected)
{
    ASSERT_EQ(hints.size(), expected.size());
    for (size_t i = 0; i < hints.size(); ++i) {
        EXPECT_EQ(hints[i].line, expected[i].line) << i;
        EXPECT_EQ(hints[i].language, expected[i].language) << i;
    }
}

TEST(LanguageRecognition, RepeatedLinesEachGetTheirHint)
{
    // Each distinct line is recognised once per text; every copy still gets its hint.
    const std::u16string en = u"Thank you very much for sending the quarterly report so quickly.";
    const std::u16string de = u"Vielen Dank f\u00fcr die schnelle Zusendung des Berichts, wir melden uns.";
    const std::u16string text = en + u"\n" + de + u"\n" + en + u"\r\nAnna\n" + de + u"\n" + en;
    const std::vector<LanguageHint> hints = LanguageRecognition::lineHints(text);
    ASSERT_EQ(hints.size(), 5u);
    expectSameHints(hints, hintsLineByLine(text));
    EXPECT_EQ(hints[3].language, Language::de);
    EXPECT_EQ(hints[4].line.end(), int32_t(text.size()));

    // A long text is recognised in pieces side by side, with the same hints in order.
    std::u16string longText;
    for (int i = 0; longText.size() < 40000; ++i) longText += text + (i % 3 ? u"\n" : u"\nGrazie mille per il rapporto, ci sentiamo domani.\n");
    expectSameHints(LanguageRecognition::lineHints(longText), hintsLineByLine(longText));
}

TEST(LanguageRecognition, SharedLineWorkGivesTheHintsOfEachLine)
{
    // Threads that help and one that asks for the hints at once, on texts of one and of
    // many batches; and a text without lines.
    const std::u16string en = u"Thank you very much for sending the quarterly report so quickly.";
    const std::u16string de = u"Vielen Dank f\u00fcr die schnelle Zusendung des Berichts, wir melden uns.";
    std::u16string longText;
    for (int i = 0; longText.size() < 60000; ++i)
        longText += (i % 2 ? en : de) + u" " + std::u16string(size_t(i % 7), u'x') + (i % 5 ? u"\n" : u"\r\nAnna\n");
    for (const std::u16string& text : {en + u"\n" + de, longText, std::u16string()}) {
        LanguageRecognition::LineWork work(text);
        std::vector<std::thread> helpers;
        for (int k = 0; k < 3; ++k) helpers.emplace_back([&work] { work.help(); });
        const std::vector<LanguageHint> hints = work.takeHints();
        for (std::thread& t : helpers) t.join();
        expectSameHints(hints, hintsLineByLine(text));
        work.help();  // nothing left: returns at once
    }
}

TEST(TextLines, SplitsAtEveryLineTerminator)
{
    const std::u16string text = u"a\r\nbc\rd\n\ne\u0085f\u2028g\u2029h\n";
    const std::vector<TextRange> expected = {{0, 1}, {3, 2}, {6, 1}, {8, 0}, {9, 1}, {11, 1}, {13, 1}, {15, 1}};
    EXPECT_EQ(TextLines::split(text), expected);
    EXPECT_TRUE(TextLines::split(u"").empty());
    EXPECT_EQ(TextLines::split(u"x"), (std::vector<TextRange>{{0, 1}}));

    // Four units are passed at once where none may end a line: every terminator at every
    // place among units just below and above the ones that may.
    const char16_t units[] = {u'a', u'\n', u'\r', u'\u0085', u'\u2028', u'\u2029', u'\v', u'\f', u'\u000D' + 1,
                              u'\u0084', u'\u0086', u'\u00FC', u'\u2027', u'\u202A', char16_t(0xD800), u'\uFFFF', u'\u8085'};
    std::u16string random;
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        random += (seed >> 16) % 4 ? u'x' : units[(seed >> 8) % std::size(units)];
    }
    for (size_t from = 0; from < 8; ++from) {
        const std::u16string_view text = std::u16string_view(random).substr(from);
        std::vector<TextRange> expected;
        int32_t start = 0;
        for (int32_t i = 0; i < int32_t(text.size()); ++i) {
            if (!TextLines::isLineTerminator(text[size_t(i)])) continue;
            expected.push_back({start, i - start});
            if (text[size_t(i)] == u'\r' && i + 1 < int32_t(text.size()) && text[size_t(i) + 1] == u'\n') ++i;
            start = i + 1;
        }
        if (start < int32_t(text.size())) expected.push_back({start, int32_t(text.size()) - start});
        EXPECT_EQ(TextLines::split(text), expected) << from;
    }
}

} // namespace
} // namespace hushmark
