/*
 * Checks language recognition and line splitting mostly by agreement: a quick way and a plain way
 * must give the same answer on hand-picked and generated texts. For hints the plain way is
 * hintsLineByLine, which splits with TextLines and asks dominant about one line after another, so
 * the hint tests rest on those two, which have tests of their own here. expectSameHints then
 * compares both lists in order. Generated texts come from fixed seeds, so a failure shows up again
 * on the next run.
 */
#include "core/engine/LanguageRecognition.h"
#include "core/engine/NameTagger.h"
#include "core/engine/Unicode.h"
#include "core/engine/TextLines.h"

#include <gtest/gtest.h>

#include <thread>

#include <cstdio>  // the CLD2 header uses FILE without including it
#include <cld2/public/compact_lang_det.h>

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
    // The euro sign takes one UTF-16 unit but three UTF-8 bytes. With 200 of them on both sides
    // the line has 466 units and 1266 bytes, so room counted in units would be far too small for
    // the converted text.
    const std::u16string euros(200, u'\u20AC');
    for (const std::u16string& line :
         {u"\xD800 " + english, english + u" \xDC00", english + u" \xD800", u"\xD83D\xDE00 " + english + u" \xD83D\xDE00",
          euros + u" " + english + u" " + euros})
        EXPECT_EQ(LanguageRecognition::dominant(line), Language::en) << text::toUtf8(line);
}

// Splitting a text in two at a place lineStartFrom returns must not change its lines. In the first
// text a search from 2, between \r and \n, has to give 3: a cut at 2 would leave the \n at the
// head of the second part and add an empty line there.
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
            // A search from 0 may move on to a later line start, because the last check leaves out
            // the line at 0.
            const int32_t cut = TextLines::lineStartFrom(text, from);
            ASSERT_GE(cut, from);
            ASSERT_LE(cut, int32_t(text.size()));
            // A terminator at the end of a part opens no further empty line, so the lists of both
            // parts join without an extra entry.
            std::vector<TextRange> parts = TextLines::split(std::u16string_view(text).substr(0, size_t(cut)));
            for (TextRange line : TextLines::split(std::u16string_view(text).substr(size_t(cut)))) {
                // The second part counts its locations from the cut, so they are moved back to
                // places in the whole text before comparing.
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

// CLD2's own answer, beside the one dominant() gives without asking it.
CLD2::Language recognisedByCld2(std::u16string_view line)
{
    const std::string utf8 = text::toUtf8(line);
    CLD2::Language top3[3];
    int percent3[3];
    int textBytes = 0;
    bool reliable = false;
    // The true marks the input as plain text, so an ampersand in a random line does not start a
    // markup entity. Shares and reliability are required outputs that the comparison leaves aside;
    // only the returned language counts.
    return CLD2::ExtDetectLanguageSummary(utf8.data(), int(utf8.size()), true, top3, percent3, &textBytes, &reliable);
}

// The early no of mayBeEnglishOrGerman may only be given where CLD2 would not have said English or
// German either; otherwise dominant would lose a hint. That is why each line is put to all three.
TEST(LanguageRecognition, LinesWithoutLatinLettersAreNeitherEnglishNorGerman)
{
    std::vector<std::u16string> lines;
    for (const char* s : {"\u041F\u0440\u0438\u0432\u0435\u0442, \u043A\u0430\u043A \u0434\u0435\u043B\u0430? "
                          "\u041C\u044B \u0432\u0441\u0442\u0440\u0435\u0442\u0438\u043C\u0441\u044F "
                          "\u0437\u0430\u0432\u0442\u0440\u0430 \u0432 10:30 \u0443 \u0432\u043E\u043A\u0437\u0430\u043B\u0430.",
                          "\u039A\u03B1\u03BB\u03B7\u03BC\u03AD\u03C1\u03B1 \u03C3\u03B5 \u03CC\u03BB\u03BF\u03C5\u03C2, "
                          "\u03C4\u03B1 \u03BB\u03AD\u03BC\u03B5 \u03B1\u03CD\u03C1\u03B9\u03BF.",
                          "\u6211\u4EEC\u660E\u5929\u5728\u529E\u516C\u5BA4\u89C1\u9762\uFF0C\u8BF7\u5E26\u4E0A\u62A5\u544A\u3002",
                          "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A \u0627\u0644\u0627\u062C\u062A\u0645\u0627\u0639",
                          "\u05E9\u05DC\u05D5\u05DD \u05DC\u05DB\u05D5\u05DC\u05DD", "\uC548\uB155\uD558\uC138\uC694 \uC5EC\uB7EC\uBD84",
                          "\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u094B\u0938\u094D\u0924\u094B\u0902",
                          "12.03.2024 | 4.500,00 \u20AC | +49 30 123456", "---- ==== **** ####", "\U0001F600 \U0001F44D !!!", ""})
        lines.push_back(text::fromUtf8(s));
    // Random lines of letters of other scripts, digits, signs and blanks.
    const std::u16string pool = u"\u0430\u0431\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u043A\u043B\u043C\u043D\u043E"
                                u"\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u044F\u0410\u0411\u03B1\u03B2\u03B3\u03B4\u03B5"
                                u"\u0391\u05D0\u05D1\u0627\u0628\u062A\u4E00\u4E8C\u5927\u3042\u30A2\uAC00\u0915\u0E01\u0531\u10D0"
                                u"0123456789 .,;:!?-+*/()[]#%&@\u20AC\u00A7\u00B0\u2013\u00A0      ";
    uint32_t seed = 11;
    for (int i = 0; i < 3000; ++i) {
        std::u16string line;
        seed = seed * 1103515245 + 12345;
        // The unsigned seed wraps at 32 bits, and the upper half is used because the low bits of
        // such a generator repeat quickly. Lengths run from 1 to 300; the first seed gives 54149,
        // so 150 units.
        const size_t length = 1 + (seed >> 16) % 300;
        while (line.size() < length) {
            seed = seed * 1103515245 + 12345;
            // Each character of the pool is a single unit, so a line ends at exactly its chosen
            // length.
            line += pool[(seed >> 16) % pool.size()];
        }
        lines.push_back(line);
    }
    for (const std::u16string& line : lines) {
        EXPECT_FALSE(LanguageRecognition::mayBeEnglishOrGerman(line)) << text::toUtf8(line);
        const CLD2::Language language = recognisedByCld2(line);
        EXPECT_TRUE(language != CLD2::ENGLISH && language != CLD2::GERMAN) << text::toUtf8(line);
        EXPECT_EQ(LanguageRecognition::dominant(line), std::nullopt);
    }
    // One letter of the Latin script, or of none, is enough to ask CLD2.
    for (const char* s : {"Gr\u00FC\u00DFe", "\uFF46\uFF55\uFF4C\uFF4C", "\u01C5", "\u00AA", "123 x", "\u02BC",
                          "\u0437\u0430\u0432\u0442\u0440\u0430 ok"})
        EXPECT_TRUE(LanguageRecognition::mayBeEnglishOrGerman(text::fromUtf8(s))) << s;
}

// The reference for lineHints and LineWork: one call per line on one thread, with nothing
// remembered between equal lines. Lines without a recognised language leave no entry.
std::vector<LanguageHint> hintsLineByLine(std::u16string_view text)
{
    std::vector<LanguageHint> out;
    for (const TextRange line : TextLines::split(text))
        if (auto language = LanguageRecognition::dominant(text::slice(text, line))) out.push_back({line, *language});
    return out;
}

void expectSameHints(const std::vector<LanguageHint>& hints, const std::vector<LanguageHint>& expected)
{
    // The sizes must match before the loop indexes both lists. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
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
    // Six lines but five hints, since Anna is too short to tell. The hint at index 3 therefore
    // belongs to the fifth line, and the last one ends with the text, which has no final
    // terminator.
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
    // Two sentences with zero to six trailing x give 14 different lines, so the text holds both
    // repeated lines and lines that differ only at the end.
    for (int i = 0; longText.size() < 60000; ++i)
        longText += (i % 2 ? en : de) + u" " + std::u16string(size_t(i % 7), u'x') + (i % 5 ? u"\n" : u"\r\nAnna\n");
    for (const std::u16string& text : {en + u"\n" + de, longText, std::u16string()}) {
        LanguageRecognition::LineWork work(text);
        std::vector<std::thread> helpers;
        // The helpers hold a reference to work and may still be inside help() when takeHints
        // returns, so they are joined before work goes out of scope.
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
    // The {8, 0} is the empty line between the two \n at 7 and 8. The \n at 16 ends the last line
    // and starts no new one.
    const std::vector<TextRange> expected = {{0, 1}, {3, 2}, {6, 1}, {8, 0}, {9, 1}, {11, 1}, {13, 1}, {15, 1}};
    EXPECT_EQ(TextLines::split(text), expected);
    EXPECT_TRUE(TextLines::split(u"").empty());
    EXPECT_EQ(TextLines::split(u"x"), (std::vector<TextRange>{{0, 1}}));

    // Eight units are passed at once where none ends a line: every terminator at every
    // place among units just below and above them.
    const char16_t units[] = {u'a', u'\n', u'\r', u'\u0085', u'\u2028', u'\u2029', u'\v', u'\f', u'\u000D' + 1,
                              u'\u0084', u'\u0086', u'\u00FC', u'\u2027', u'\u202A', char16_t(0xD800), u'\uFFFF', u'\u8085'};
    std::u16string random;
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        // Three units in four are a plain x, which leaves about one place in ten at the head of
        // eight plain units. Both the quick pass and the stop at a terminator thus get plenty of
        // work. Among the others, U+8085 shares its low byte with U+0085.
        random += (seed >> 16) % 4 ? u'x' : units[(seed >> 8) % std::size(units)];
    }
    // Dropping zero to seven units from the front moves each later unit through all eight places
    // of a block counted from the start.
    for (size_t from = 0; from < 8; ++from) {
        const std::u16string_view text = std::u16string_view(random).substr(from);
        std::vector<TextRange> expected;
        int32_t start = 0;
        for (int32_t i = 0; i < int32_t(text.size()); ++i) {
            if (!TextLines::isLineTerminator(text[size_t(i)])) continue;
            expected.push_back({start, i - start});
            // A \r\n pair ends one line, so its \n is skipped. The length check comes first
            // because a \r may be the last unit.
            if (text[size_t(i)] == u'\r' && i + 1 < int32_t(text.size()) && text[size_t(i) + 1] == u'\n') ++i;
            start = i + 1;
        }
        if (start < int32_t(text.size())) expected.push_back({start, int32_t(text.size()) - start});
        EXPECT_EQ(TextLines::split(text), expected) << from;
    }
}

} // namespace
} // namespace hushmark
