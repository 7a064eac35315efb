#include "core/engine/TextIndex.h"

#include "engine/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace hushmark {
namespace {

TEST(TextIndex, WordCharactersAreIcusBackslashW)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto pattern = text::compileBuiltin(uR"re(\w)re");
    icu::UnicodeString one;
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(one, status));
    int differences = 0;
    for (UChar32 c = 0; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 7)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        one.remove().append(c);
        m->reset(one);
        const bool regex = m->matches(status);
        if (regex != scan::isRegexWordCharacter(c) && ++differences < 5) ADD_FAILURE() << std::hex << c;
    }
    EXPECT_EQ(differences, 0);
}

TEST(TextIndex, WordsCarryTheirFoldedKeys)
{
    // Keys are what ICU's case-insensitive literals compare: full case folding.
    const std::u16string text =
        u"ADDRE\u017F\u017F \uFB01nance HAUPTSTRA\u1E9EE pun\u212At \u00DCber-ID GR\u00DC\u00DFE \u00B5m";
    const scan::TextIndex index(text);
    std::vector<std::u16string> keys;
    for (const auto& w : index.words()) keys.emplace_back(index.key(w));
    EXPECT_EQ(describe(keys), describe({u"address", u"finance", u"hauptstrasse", u"punkt", u"\u00FCber", u"id", u"gr\u00FCsse",
                                u"\u03BCm"}));
}

TEST(TextIndex, ALetterAfterMarksOpensAWord)
{
    // ICU's \b looks through marks, so "card" after a lone mark may open a label.
    const std::u16string text = u".\u0301card e\u0301t\u0301e";
    const scan::TextIndex index(text);
    std::vector<std::u16string> words;
    for (const auto& w : index.words()) words.emplace_back(text::slice(text, {w.start, w.end - w.start}));
    EXPECT_EQ(describe(words), describe({u"card", u"e\u0301", u"t\u0301", u"e"}));
    ASSERT_NE(index.wordStartingAt(2), nullptr);
    EXPECT_EQ(index.wordStartingAt(2)->end, 6);
    EXPECT_EQ(index.wordEndingAt(6)->start, 2);
    EXPECT_EQ(index.wordStartingAt(3), nullptr);
}

// A long text's words are gathered in pieces by several threads at once, each piece
// starting after an ASCII character that is no letter; the words and keys must be those
// of one scan. Pieces here fall inside long words, in runs of marks, in other scripts
// and on surrogate pairs, and the pieces' own scans must agree with short texts' scans.
TEST(TextIndex, WordsGatheredInPiecesAreThoseOfOneScan)
{
    const std::u16string parts[] = {u"Stra\u00DFe", u" ", u"\u0416\u0418\u0412", u"e\u0301\u0301x", u"\U0001D400\U0001D401",
                                    u"-", u"\n", u"ABC", u"\u4E2D\u6587", u"x\u0301y", u"\u00C9", u"7"};
    std::mt19937 rng(17);
    std::u16string text;
    std::vector<size_t> cuts{0};  // after ASCII characters that are no letters
    while (text.size() < 3 * concurrency::kWorthwhileFrom) {
        text += parts[rng() % std::size(parts)];
        if (text.back() < 0x80 && !std::isalpha(int(text.back()))) cuts.push_back(text.size());
    }
    cuts.push_back(text.size());

    const scan::TextIndex whole(text);
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t) askers.emplace_back([&whole] { whole.words(); });
    for (auto& t : askers) t.join();

    std::vector<std::pair<TextRange, std::u16string>> expected;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        const std::u16string part = text.substr(cuts[c], cuts[c + 1] - cuts[c]);
        const scan::TextIndex index(part);
        for (const auto& w : index.words())
            expected.push_back({{int32_t(cuts[c]) + w.start, w.end - w.start}, std::u16string(index.key(w))});
    }
    std::vector<std::pair<TextRange, std::u16string>> found;
    for (const auto& w : whole.words()) {
        found.push_back({{w.start, w.end - w.start}, std::u16string(whole.key(w))});
        EXPECT_EQ(w.keyHash, scan::keyHash(whole.key(w)));
    }
    EXPECT_EQ(found, expected);
}

// So is the character pass, in pieces that begin after a space or a tab: runs, digit
// runs, symbols and line breaks must be those of one scan.
TEST(TextIndex, CharactersGatheredInPiecesAreThoseOfOneScan)
{
    const std::u16string parts[] = {u" ", u"\t", u"\r\n", u"\u0085", u"\u2028", u"12", u"a.b", u"x@y", u"http://",
                                    u"www.", u"1.2.3.4", u"-7", u"+", u"(", u"$", u"\u20AC", u"::", u"\u0663", u"\u00A0",
                                    u"Stra\u00DFe", u"\U0001D400", u"\v"};
    std::mt19937 rng(23);
    std::u16string text;
    std::vector<size_t> cuts{0};  // after spaces and tabs
    while (text.size() < 3 * concurrency::kWorthwhileFrom) {
        text += parts[rng() % std::size(parts)];
        if (text.back() == u' ' || text.back() == u'\t') cuts.push_back(text.size());
    }
    cuts.push_back(text.size());

    const scan::TextIndex whole(text);
    std::vector<std::thread> askers;
    for (int t = 0; t < 4; ++t) askers.emplace_back([&whole, t] { t % 2 ? (void)whole.runs() : (void)whole.lineBreaks(); });
    for (auto& t : askers) t.join();

    std::vector<std::tuple<int32_t, int32_t, uint32_t>> runs;
    std::vector<std::pair<int32_t, int32_t>> digitRuns;
    std::vector<int32_t> symbols;
    std::vector<int32_t> breaks;
    for (size_t c = 0; c + 1 < cuts.size(); ++c) {
        const int32_t at = int32_t(cuts[c]);
        const scan::TextIndex part(std::u16string_view(text).substr(cuts[c], cuts[c + 1] - cuts[c]));
        for (const auto& r : part.runs()) runs.emplace_back(at + r.start, at + r.end, r.flags);
        for (const auto& d : part.digitRuns()) digitRuns.emplace_back(at + d.start, d.length);
        for (int32_t p : part.symbols()) symbols.push_back(at + p);
        for (int32_t p : part.lineBreaks()) breaks.push_back(at + p);
    }
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> wholeRuns;
    for (const auto& r : whole.runs()) wholeRuns.emplace_back(r.start, r.end, r.flags);
    std::vector<std::pair<int32_t, int32_t>> wholeDigitRuns;
    for (const auto& d : whole.digitRuns()) wholeDigitRuns.emplace_back(d.start, d.length);
    EXPECT_EQ(wholeRuns, runs);
    EXPECT_EQ(wholeDigitRuns, digitRuns);
    EXPECT_EQ(whole.symbols(), symbols);
    EXPECT_EQ(whole.lineBreaks(), breaks);
}

TEST(TextIndex, RunsAndLines)
{
    const std::u16string text = u"a@b.c x\u00A0www.y 1.2.3.4\r\n2001::1 12-3\u2028z";
    const scan::TextIndex index(text);
    std::vector<std::pair<std::u16string, uint32_t>> runs;
    for (const auto& r : index.runs()) runs.emplace_back(text::slice(text, {r.start, r.end - r.start}), r.flags);
    using Run = scan::TextIndex::Run;
    const std::vector<std::pair<std::u16string, uint32_t>> expected = {
        {u"a@b.c", Run::at | Run::dotLetter}, {u"x", 0}, {u"www.y", Run::scheme | Run::dotLetter},
        {u"1.2.3.4", Run::dottedQuad}, {u"2001::1", Run::twoColons}, {u"12-3", Run::dashDigit}, {u"z", 0}};
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(index.lineAt(3), (TextRange{0, 21}));
    EXPECT_EQ(index.lineAt(25), (TextRange{23, 12}));
    EXPECT_TRUE(index.breakBetween(20, 26));
    EXPECT_FALSE(index.breakBetween(0, 21));
}

} // namespace
} // namespace hushmark
