/*
 * Holds scan::TextIndex against slow, plain readings of the same text made here with ICU's
 * character properties, and scan::Vocabulary against a list of expected answers. Small tests pin
 * single rules for words, folded keys, lookups, runs and lines. The two broad tests build many
 * texts and pass them to expectWordsAndRunsAsRead, which checks words, keys and runs and then
 * hands the index to expectCharactersAsRead for flags, digits, symbols and breaks. Generated texts
 * come from fixed seeds, so a failure repeats on the next run.
 */
#include "core/engine/TextIndex.h"

#include "engine/DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <unicode/utf16.h>

#include <memory>

namespace hushmark {
namespace {

// Compares scan::isRegexWordCharacter with ICU's own regex, one code point at a time.
TEST(TextIndex, WordCharactersAreIcusBackslashW)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto pattern = text::compileBuiltin(uR"re(\w)re");
    icu::UnicodeString one;
    // The matcher refers to this string instead of copying it, so it must be reset each time the
    // string changes.
    std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(one, status));
    int differences = 0;
    // Covers each code point up to U+FFFF, then one in seven above, to keep the run short.
    // Surrogates are skipped because they are not characters on their own.
    for (UChar32 c = 0; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 7)) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        one.remove().append(c);
        m->reset(one);
        const bool regex = m->matches(status);
        // Each difference is counted, but only the first four are printed, so that a broad
        // mismatch does not flood the log.
        if (regex != scan::isRegexWordCharacter(c) && ++differences < 5) ADD_FAILURE() << std::hex << c;
    }
    EXPECT_EQ(differences, 0);
}

// Folding can change a key's length: the capital sharp s in the third word becomes "ss", and the
// ligature opening the second becomes "fi". The Kelvin sign folds to a plain k. The hyphen in the
// fifth item splits it into two words with a key each.
TEST(TextIndex, WordsCarryTheirFoldedKeys)
{
    // Keys are what ICU's case-insensitive literals compare: full case folding.
    const std::u16string text =
        u"ADDRE\u017F\u017F \uFB01nance HAUPTSTRA\u1E9EE pun\u212At \u00DCber-ID GR\u00DC\u00DFE \u00B5m Mixed CASE";
    const scan::TextIndex index(text);
    std::vector<std::u16string> keys;
    for (const auto& w : index.words()) {
        keys.emplace_back(index.key(w));
        // ASCII words are hashed as they are lowered, the others after folding.
        EXPECT_EQ(w.keyHash, scan::keyHash(index.key(w))) << text::toUtf8(index.key(w));
    }
    EXPECT_EQ(describe(keys), describe({u"address", u"finance", u"hauptstrasse", u"punkt", u"\u00FCber", u"id", u"gr\u00FCsse",
                                u"\u03BCm", u"mixed", u"case"}));
}

// The text has 600 + 1 + 300 + 1 + 600 = 1502 units, while its keys need 1200 + 600 + 600 = 2400.
// The total passes 1502 during the second word, when the first key is already stored and must stay
// readable.
TEST(TextIndex, KeysLongerThanTheText)
{
    // Folding lengthens a key (ß to "ss", the ligature ﬁ to "fi"): the keys outgrow the
    // room reserved for them, the length of the text.
    std::u16string sharp(600, u'\u00DF');
    std::u16string ligatures(300, u'\uFB01');
    std::u16string letters;
    for (int k = 0; k < 200; ++k) letters += u"AbC";
    const std::u16string text = sharp + u" " + ligatures + u" " + letters;
    const scan::TextIndex index(text);
    std::vector<std::u16string> keys;
    for (const auto& w : index.words()) {
        keys.emplace_back(index.key(w));
        EXPECT_EQ(w.keyHash, scan::keyHash(index.key(w)));
    }
    std::u16string ss, fi, abc;
    for (int k = 0; k < 600; ++k) ss += u"ss";
    for (int k = 0; k < 300; ++k) fi += u"fi";
    for (int k = 0; k < 200; ++k) abc += u"abc";
    EXPECT_EQ(keys, (std::vector<std::u16string>{ss, fi, abc}));
}

TEST(TextIndex, KeysBeyondLatin1AreTheFullFoldingOfTheWord)
{
    // Folded straight into the keys: words whose folding takes three units for every
    // unit (\u0390, \uFB03), long words among short ones, supplementary letters, marks,
    // and the letters whose simple and full foldings differ.
    std::u16string longGreek;
    // Three units fold to 3 + 1 + 3 = 7, so this word of 120 units gets a key of 280.
    for (int k = 0; k < 40; ++k) longGreek += u"\u0390\u03A3\uFB03";
    const std::u16string words[] = {u"\u0390\uFB03\u0390",
                                    longGreek,
                                    u"\u0130stanbul",
                                    u"\U00010400\U00010428\U00010401",
                                    u"\u1E9E\u212A\u017F\u01C5",
                                    u"\u1F80\u1FB3\u1FFC",
                                    u"\u041F\u0440\u0438\u0432\u0435\u0442",
                                    u"\u0149n",
                                    u"\uFF21\uFF4E\uFF4E\uFF41",
                                    u"\u0100\u0301\u0327"};
    std::u16string text;
    for (const std::u16string& w : words) text += w + u" ";
    text += text;  // the second time with the keys' room grown
    const scan::TextIndex index(text);
    // The modulo below pairs words with their sources only if each entry gives exactly one word,
    // so a wrong count has to stop the test here.
    ASSERT_EQ(index.words().size(), 2 * std::size(words));
    for (size_t k = 0; k < index.words().size(); ++k) {
        const auto& w = index.words()[k];
        EXPECT_EQ(text::slice(text, {w.start, w.end - w.start}), words[k % std::size(words)]);
        EXPECT_EQ(index.key(w), text::foldCase(words[k % std::size(words)])) << k;
        EXPECT_EQ(w.keyHash, scan::keyHash(index.key(w)));
    }
}

// A word is letters followed by marks, and a letter after those marks starts the next one. So the
// last five units give three words: e with its accent, t with its accent, and a bare e.
TEST(TextIndex, ALetterAfterMarksOpensAWord)
{
    // ICU's \b looks through marks, so "card" after a lone mark may open a label.
    const std::u16string text = u".\u0301card e\u0301t\u0301e";
    const scan::TextIndex index(text);
    std::vector<std::u16string> words;
    for (const auto& w : index.words()) words.emplace_back(text::slice(text, {w.start, w.end - w.start}));
    EXPECT_EQ(describe(words), describe({u"card", u"e\u0301", u"t\u0301", u"e"}));
    // Stops the test before the pointer is used. Unit 0 is the full stop and unit 1 the lone mark,
    // so "card" covers 2 up to, but not including, 6; position 3 lies inside it and starts
    // nothing.
    ASSERT_NE(index.wordStartingAt(2), nullptr);
    EXPECT_EQ(index.wordStartingAt(2)->end, 6);
    EXPECT_EQ(index.wordEndingAt(6)->start, 2);
    EXPECT_EQ(index.wordStartingAt(3), nullptr);
}

// The text is 9734 units long, so 60 steps of 700 or 5000 run far past its end, and the negative
// steps, which begin at the end, run below zero when large enough.
TEST(TextIndex, WordLookupsInAnyOrderFindWhatAScanFinds)
{
    // Lookups start from where this thread's last one ended: steps of every size, forward
    // and back, and positions outside the text.
    std::u16string text;
    for (int k = 0; k < 2000; ++k) text += k % 5 == 0 ? u"Alpha, " : k % 3 == 0 ? u"b  " : u"cd\u0301e.";
    const scan::TextIndex index(text);
    const std::vector<scan::TextIndex::Word>& words = index.words();
    // Returns the address of the element in the index's own vector. The lookups are compared by
    // pointer, so words must stay a reference; a copy would make each found word look wrong.
    auto expected = [&](int32_t pos, bool starting) -> const scan::TextIndex::Word* {
        for (const auto& w : words)
            if ((starting ? w.start : w.end) == pos) return &w;
        return nullptr;
    };
    std::vector<int32_t> positions;
    for (int32_t step : {1, 3, 40, 700, -1, -9, -300, 5000, -20000}) {
        int32_t pos = step > 0 ? 0 : index.length();
        for (int k = 0; k < 60; ++k, pos += step) positions.push_back(pos);
    }
    uint32_t random = 12345;
    for (int k = 0; k < 2000; ++k) {
        random = random * 1103515245u + 12345u;
        // Gives positions from -10 to length + 9, so both ends are overstepped a little as well.
        positions.push_back(int32_t(random >> 8) % (index.length() + 20) - 10);
    }
    int wrong = 0;
    for (const int32_t pos : positions) {
        if (index.wordStartingAt(pos) != expected(pos, true) && ++wrong < 5) ADD_FAILURE() << "starting at " << pos;
        if (index.wordEndingAt(pos) != expected(pos, false) && ++wrong < 5) ADD_FAILURE() << "ending at " << pos;
    }
    EXPECT_EQ(wrong, 0);
}

// Holds what the character pass gathers against a reading one unit at a time: each
// run's flags, the digit runs, symbols and line breaks.
void expectCharactersAsRead(const scan::TextIndex& index, const std::string& where)
{
    // Works on the index's own text, so the positions of both sides refer to the same units.
    const std::u16string_view text = index.text();
    const auto n = int32_t(text.size());
    // Reads the whole code point at k and accepts decimal digits of any script, so a hyphen before
    // U+0661 counts as a hyphen before a digit.
    auto digitAt = [&](int32_t k) {
        if (k < 0 || k >= n) return false;
        UChar32 c;
        U16_GET(text.data(), 0, k, n, c);
        return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
    };
    auto digitBefore = [&](int32_t k) {
        if (k <= 0) return false;
        UChar32 c;
        U16_PREV(text.data(), 0, k, c);
        return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
    };
    using Run = scan::TextIndex::Run;
    std::vector<std::pair<int32_t, uint32_t>> flags, expectedFlags;
    for (const Run& r : index.runs()) {
        flags.emplace_back(r.start, r.flags);
        uint32_t f = 0;
        int colons = 0, digitDots = 0;
        for (int32_t k = r.start; k < r.end; ++k) {
            const std::u16string_view rest = text.substr(size_t(k), size_t(r.end - k));
            const char16_t c = text[size_t(k)];
            if (c == u'@') f |= Run::at;
            if (rest.starts_with(u"://") || text::foldCase(rest.substr(0, 4)) == u"www.") f |= Run::scheme;
            // Unlike rest, this looks past the run's end. A full stop followed by a no-break space
            // is therefore flagged dotLetter, since any unit from 0x80 up counts as a letter here.
            const char16_t next = k + 1 < n ? text[size_t(k + 1)] : u' ';
            if (c == u'.' && (next >= 0x80 || (next < 0x80 && u_isalpha(next)))) f |= Run::dotLetter;
            if (c == u'-' && digitAt(k + 1)) f |= Run::dashDigit;
            if (c == u'.' && digitBefore(k) && digitAt(k + 1) && ++digitDots >= 3) f |= Run::dottedQuad;
            // The two colons may stand apart: "a:b:" sets the flag just as "::" does.
            if (c == u':' && ++colons >= 2) f |= Run::twoColons;
        }
        expectedFlags.emplace_back(r.start, f);
    }
    EXPECT_EQ(flags, expectedFlags) << where;
    std::vector<std::pair<int32_t, int32_t>> digitRuns, expectedDigitRuns;
    for (const auto& d : index.digitRuns()) digitRuns.emplace_back(d.start, d.length);
    std::vector<int32_t> expectedSymbols, expectedBreaks;
    for (int32_t k = 0; k < n; ++k) {
        const char16_t c = text[size_t(k)];
        // Only ASCII digits form digit runs, and a run opens where the unit before is not one.
        // This is narrower than digitAt: U+0661 after a hyphen sets dashDigit but adds no digit
        // run.
        if (c >= u'0' && c <= u'9' && (k == 0 || text[size_t(k - 1)] < u'0' || text[size_t(k - 1)] > u'9')) {
            int32_t e = k;
            while (e < n && text[size_t(e)] >= u'0' && text[size_t(e)] <= u'9') ++e;
            expectedDigitRuns.emplace_back(k, e - k);
        }
        if (std::u16string_view(u"+($\u20AC\u00A3\u00A5\u20B9").find(c) != std::u16string_view::npos) expectedSymbols.push_back(k);
        // Asks the library's own isLineBreak, so this checks where breaks are recorded, not which
        // characters count as breaks.
        if (scan::isLineBreak(c)) expectedBreaks.push_back(k);
    }
    EXPECT_EQ(digitRuns, expectedDigitRuns) << where;
    EXPECT_EQ(index.symbols(), expectedSymbols) << where;
    EXPECT_EQ(index.lineBreaks(), expectedBreaks) << where;
}

// Holds the index's words, keys and runs against a reading one character at a time
// with ICU's properties.
void expectWordsAndRunsAsRead(std::u16string_view part, const std::string& where)
{
    // Some characters, such as U+FF9E, are letters by category but extend the one before them.
    // They are taken out here and counted as marks below, so no character is both.
    auto letter = [](UChar32 c) {
        return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 && !u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
    };
    auto mark = [](UChar32 c) {
        return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
    };
    const auto n = int32_t(part.size());
    std::vector<std::pair<int32_t, int32_t>> expectedWords, expectedRuns;
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        const int32_t start = i;
        U16_NEXT(part.data(), i, n, c);
        if (!letter(c)) continue;
        // Takes letters, then marks, and stops at a letter that follows a mark. The character is
        // read through next and i moves only once it belongs to the word, so the one that ends a
        // word is read again by the outer loop and may open its own.
        for (bool marks = false; i < n;) {
            int32_t next = i;
            U16_NEXT(part.data(), next, n, c);
            if (mark(c)) marks = true;
            else if (marks || !letter(c)) break;
            i = next;
        }
        expectedWords.emplace_back(start, i);
    }
    for (int32_t i = 0; i < n;) {
        // Runs are split at Unicode white space except U+000B and U+0085, which stay inside a run.
        // Testing single units is enough, as no white space lies beyond U+FFFF.
        auto separates = [&](int32_t k) {
            const char16_t u = part[size_t(k)];
            return u != 0x0B && u != 0x85 && u_isUWhiteSpace(u);
        };
        while (i < n && separates(i)) ++i;
        const int32_t start = i;
        while (i < n && !separates(i)) ++i;
        // White space at the end of the text leaves nothing after it, and that must not count as a
        // run.
        if (i > start) expectedRuns.emplace_back(start, i);
    }
    const scan::TextIndex index(part);
    std::vector<std::pair<int32_t, int32_t>> words, runs;
    int wrongKeys = 0;
    for (const auto& w : index.words()) {
        words.emplace_back(w.start, w.end);
        const std::u16string folded = text::foldCase(part.substr(size_t(w.start), size_t(w.end - w.start)));
        if ((index.key(w) != folded || w.keyHash != scan::keyHash(folded)) && ++wrongKeys < 3)
            ADD_FAILURE() << where << ": key of " << text::toUtf8(folded);
    }
    for (const auto& r : index.runs()) runs.emplace_back(r.start, r.end);
    EXPECT_EQ(words, expectedWords) << where;
    EXPECT_EQ(runs, expectedRuns) << where;
    expectCharactersAsRead(index, where);
}

TEST(TextIndex, WordsAndRunsOfEveryLengthAtEveryPlace)
{
    // ASCII words are read a block of units at a time: words and gaps of every length
    // against every block boundary, among letters beyond ASCII, marks and white space.
    const std::u16string pieces[] = {u"a", u"Bc", u"defGhij", u"KLMNOPQRS", u"tuvwxyzabcdefghijk", u"\u00FC", u"\u00E9t\u00E9",
                                     u"\u0301", u"x\u0301y", u"\u0130", u"\uFB01", u"\U0001D400b", u" ", u"\u00A0", u"\u2028",
                                     u"1", u"-", u"@", u"\u1680", u"\u0085", u"_", u"'", u"\r\n", u"\u8000", u"\uFF21",
                                     std::u16string(1, u'\0'), u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnop"};
    std::u16string text;
    uint32_t seed = 11;
    while (text.size() < 6000) {
        // The low bits of such a generator repeat after a short cycle, so the choice is made from
        // the bits above them.
        seed = seed * 1103515245u + 12345u;
        text += pieces[(seed >> 8) % std::size(pieces)];
    }
    // Dropping 0 to 23 units from the front moves the same words to a new place against the blocks
    // each time.
    for (size_t from = 0; from < 24; ++from)
        expectWordsAndRunsAsRead(std::u16string_view(text).substr(from), "from " + std::to_string(from));
}

TEST(TextIndex, EveryKindOfUnitAtEveryPlaceOfABlock)
{
    // One unit of each kind put at every offset of ASCII words, long and short: where it
    // splits, joins, marks or ends a word or a run must not depend on where a block of
    // units begins.
    // U+8000 and U+FF21 are letters whose units look like no ASCII letter when narrowed
    // to bytes; NUL looks like what those become.
    const std::u16string backgrounds[] = {u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW xyzabcdefghijklmnopqrstuvwxyzABCDEFG",
                                          u"ab cde fghi jklmnopqr s tuvwxyzABCDEFGHIJKL MN OPQ  RSTUV,\nwxyz! abcdefghijkl mn",
                                          u"\u00FCber Stra\u00DFe. gr\u00FC\u00DFe: Ma\u00DF, Kr\u00E4uter.\n\u00E9t\u00E9: a. b: c.d"};
    // NUL and the lone surrogates are built by count: a literal holding only NUL would convert to
    // an empty string. A lone surrogate is neither letter nor mark, so it ends a word but stays
    // within its run.
    const std::u16string kinds[] = {u" ",      u"\t",     u"\n",     u"\u000B", u"\u0085", u"\u00A0", u"\u2028", u"1",
                                    u"@",      u".",      u"-",      u"_",      u"'",      u"`",      u"{",      u"Z",
                                    u"\u00E9", u"\u00DF", u"\u00D7", u"\u0301", u"\u0130", u"\u8000", u"\uFF21", u"\u3000",
                                    u"\U0001D400", std::u16string(1, u'\0'), u"\u007F", u"\u00C0\u0301", u"\r\n",
                                    u"\f",     u"\u2029", u"www.",   u"WwW.a",  u"://",    u"a@b.c",  u"1.2.3.4", u"x-1",
                                    u"-\u0661", u"$",      u"+",      u"(",      u"\u20AC", u"\u20B9", u"::",     u"w",
                                    u"42",     u",",      u"/",      u"\u00A3", u"\u00A5", u"\u00FE", u"\u00FF", u"\u0100",
                                    std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDFFF)), u". ",     u": ",     u"a:b:",   u"1.",     u".\n",    u":\u00A0"};
    for (const std::u16string& background : backgrounds) {
        for (const std::u16string& kind : kinds) {
            // The kind replaces as many units as it has, so the rest of the background keeps its
            // offsets and only the place of the kind varies. A kind of one unit is tried at
            // offsets 0 to 39.
            for (size_t at = 0; at + kind.size() <= 40; ++at) {
                std::u16string text = background;
                text.replace(at, kind.size(), kind);
                expectWordsAndRunsAsRead(text, text::toUtf8(kind) + " at " + std::to_string(at));
            }
        }
    }
}

TEST(Vocabulary, AnswersAsTheListDoes)
{
    // "adrog" and "aozay" share a hash, as do "ansli" and "apzhr": keys are told apart
    // by their units once their hashes agree, listed or not.
    const std::vector<std::u16string> listed = {u"iban", u"id",    u"identifier", u"kto",
                                                u"adrog", u"aozay", u"apzhr",      u"stra\u00DFe"};
    const scan::Vocabulary vocabulary(listed);
    const std::vector<std::pair<std::u16string, bool>> cases = {
        {u"iban", true},   {u"id", true},      {u"identifier", true}, {u"adrog", true},      {u"apzhr", true},
        {u"aozay", true},  {u"ansli", false},  {u"i", false},         {u"ibans", false},     {u"identifie", false},
        {u"", false},      {u"stra\u00DFe", true}, {u"strasse", false}, {u"kto", true},       {u"KTO", false}};
    // The collision cases mean something only while these pairs really share a hash. If keyHash
    // changes, this stops the test and new pairs have to be picked.
    ASSERT_EQ(scan::keyHash(u"adrog"), scan::keyHash(u"aozay"));
    ASSERT_EQ(scan::keyHash(u"ansli"), scan::keyHash(u"apzhr"));
    for (const auto& [key, expected] : cases) EXPECT_EQ(vocabulary.contains(key), expected) << text::toUtf8(key);
    // True when a listed word begins the key, as "id" begins "identifiers". The other direction
    // does not count: "i" begins several listed words and still gives false.
    EXPECT_TRUE(vocabulary.prefixOf(u"identifiers"));
    EXPECT_FALSE(vocabulary.prefixOf(u"i"));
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
    std::vector<std::pair<std::u16string, uint32_t>> flagged;
    for (const auto& r : index.flaggedRuns()) flagged.emplace_back(text::slice(text, {r.start, r.end - r.start}), r.flags);
    // What remains are the runs with a flag, still in text order, which is what flaggedRuns has to
    // return.
    std::erase_if(runs, [](const auto& run) { return run.second == 0; });
    EXPECT_EQ(flagged, runs);
    // The first line is units 0 to 20, and the carriage return at 21 is not part of it. The second
    // begins at 23, after the line feed, and its 12 units end before the U+2028 at 35.
    EXPECT_EQ(index.lineAt(3), (TextRange{0, 21}));
    EXPECT_EQ(index.lineAt(25), (TextRange{23, 12}));
    // The end position is exclusive: the break at 21 lies between 20 and 26, but not between 0 and
    // 21.
    EXPECT_TRUE(index.breakBetween(20, 26));
    EXPECT_FALSE(index.breakBetween(0, 21));
}

} // namespace
} // namespace hushmark
