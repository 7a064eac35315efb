// The search for repeats held against a plain Aho-Corasick automaton over the same
// characters (its former way), hit for hit and in the same order, on hard texts and on
// many random ones; and its quick cluster checks against the break rules.
#include "EngineTestSupport.h"
#include "core/engine/RepeatedValues.h"
#include "core/engine/Unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>

using namespace hushmark;
using namespace hushmark::testing;
using Redactor::ValueStarts;

namespace {

// The next character as the search reads it: a run of white space as one blank.
UChar32 nextRead(std::u16string_view s, int32_t& pos)
{
    UChar32 c;
    U16_NEXT(s.data(), pos, int32_t(s.size()), c);
    if (!text::isWhiteSpace(c)) return c;
    while (pos < int32_t(s.size())) {
        int32_t after = pos;
        UChar32 d;
        U16_NEXT(s.data(), after, int32_t(s.size()), d);
        if (!text::isWhiteSpace(d)) break;
        pos = after;
    }
    return u' ';
}

UChar32 fold(UChar32 c)
{
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

bool isWord(UChar32 c)
{
    return c == u'_' || text::isWordScalar(c);
}

std::vector<UChar32> foldedReading(std::u16string_view s)
{
    std::vector<UChar32> out;
    for (int32_t pos = 0; pos < int32_t(s.size());) out.push_back(fold(nextRead(s, pos)));
    return out;
}

// An occurrence is found where the folded text equals a value and no word character
// comes before; a failure link skips the ends of a path that begin inside a word.
class ReferenceAutomaton {
public:
    ReferenceAutomaton(const std::vector<std::vector<UChar32>>& values, const std::vector<int32_t>& order)
    {
        addNode();
        for (const int32_t v : order) {
            int32_t node = 0;
            for (const UChar32 c : values[size_t(v)]) {
                auto [at, added] = next_[size_t(node)].try_emplace(c, int32_t(next_.size()));
                const int32_t to = at->second;
                if (added) {
                    addNode();
                    endsInWord_[size_t(to)] = isWord(c);
                }
                node = to;
            }
            if (node != 0) outputs_[size_t(node)].insert(outputs_[size_t(node)].begin(), v);
        }
        std::vector<int32_t> queue;
        for (const auto& [c, child] : next_[0]) queue.push_back(child);
        for (size_t k = 0; k < queue.size(); ++k) {
            const int32_t node = queue[k];
            report_[size_t(node)] = outputs_[size_t(node)].empty() ? report_[size_t(fail_[size_t(node)])] : node;
            for (const auto& [c, child] : next_[size_t(node)]) {
                int32_t target = -1;
                for (int32_t f = fail_[size_t(node)]; f != 0 && target < 0; f = fail_[size_t(f)]) target = edge(f, c);
                if (target < 0 && !endsInWord_[size_t(node)]) target = edge(0, c);
                fail_[size_t(child)] = std::max(target, 0);
                queue.push_back(child);
            }
        }
    }

    // (value, end) in the order the automaton reports them.
    std::vector<std::pair<int32_t, int32_t>> scan(std::u16string_view text) const
    {
        std::vector<std::pair<int32_t, int32_t>> found;
        int32_t node = 0;
        bool afterWord = false;
        for (int32_t pos = 0; pos < int32_t(text.size());) {
            const UChar32 raw = nextRead(text, pos);
            const bool mayBegin = !afterWord;
            afterWord = isWord(raw);
            const UChar32 c = fold(raw);
            int32_t next = edge(node, c);
            while (next < 0 && node > 0) {
                node = fail_[size_t(node)];
                next = edge(node, c);
            }
            if (next < 0 || (node == 0 && !mayBegin)) {
                node = 0;
                continue;
            }
            node = next;
            for (int32_t out = report_[size_t(node)]; out > 0; out = report_[size_t(fail_[size_t(out)])])
                for (const int32_t v : outputs_[size_t(out)]) found.emplace_back(v, pos);
        }
        return found;
    }

private:
    void addNode()
    {
        next_.emplace_back();
        fail_.push_back(0);
        report_.push_back(0);
        endsInWord_.push_back(false);
        outputs_.emplace_back();
    }
    int32_t edge(int32_t node, UChar32 c) const
    {
        const auto at = next_[size_t(node)].find(c);
        return at == next_[size_t(node)].end() ? -1 : at->second;
    }

    std::vector<std::map<UChar32, int32_t>> next_;
    std::vector<int32_t> fail_;
    std::vector<int32_t> report_;
    std::vector<bool> endsInWord_;
    std::vector<std::vector<int32_t>> outputs_;
};

// Holds the search against the automaton on one text, and its pieces against the whole.
void expectSameHits(std::u16string_view text, const std::vector<std::u16string>& valueTexts,
                    std::minstd_rand* pieces = nullptr)
{
    std::vector<std::vector<UChar32>> values;
    for (const auto& v : valueTexts) values.push_back(foldedReading(v));
    std::vector<std::span<const UChar32>> spans(values.begin(), values.end());
    const ValueStarts starts(spans);
    std::vector<ValueStarts::Hit> hits;
    starts.find(text, 0, int32_t(text.size()), hits);
    EXPECT_TRUE(std::ranges::is_sorted(starts.order(), std::ranges::lexicographical_compare,
                                       [&](int32_t v) { return values[size_t(v)]; }))
        << utf8(text);

    // Each hit's range reads as its value.
    for (const ValueStarts::Hit& hit : hits) {
        int32_t pos = hit.range.location;
        std::vector<UChar32> read;
        while (pos < hit.range.end()) read.push_back(fold(nextRead(text, pos)));
        ASSERT_EQ(pos, hit.range.end()) << utf8(text);
        ASSERT_EQ(read, values[size_t(hit.value)]) << utf8(text);
    }
    // In order of end, longer ones first, they are the automaton's reports.
    std::vector<ValueStarts::Hit> byEnd = hits;
    std::stable_sort(byEnd.begin(), byEnd.end(), [](const auto& a, const auto& b) {
        return std::tuple(a.range.end(), a.range.location) < std::tuple(b.range.end(), b.range.location);
    });
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const ValueStarts::Hit& hit : byEnd) got.emplace_back(hit.value, hit.range.end());
    EXPECT_EQ(got, ReferenceAutomaton(values, starts.order()).scan(text)) << utf8(text);

    // Pieces that begin where characters begin find, together, what the whole text has.
    auto expectJoinedSame = [&](std::vector<int32_t> borders) {
        std::sort(borders.begin(), borders.end());
        std::vector<ValueStarts::Hit> joined;
        for (size_t k = 0; k + 1 < borders.size(); ++k) starts.find(text, borders[k], borders[k + 1], joined);
        ASSERT_EQ(joined.size(), hits.size()) << utf8(text);
        for (size_t k = 0; k < hits.size(); ++k) {
            EXPECT_EQ(joined[k].value, hits[k].value) << utf8(text);
            EXPECT_EQ(joined[k].range, hits[k].range) << utf8(text);
        }
    };
    // A piece that starts after another is scanned in blocks of units, each with the
    // unit before it: the rest of the text after its first character is one.
    const auto n = int32_t(text.size());
    if (n > 1) expectJoinedSame({0, U16_IS_TRAIL(text[1]) && U16_IS_LEAD(text[0]) ? 2 : 1, n});
    if (!pieces) return;
    std::vector<int32_t> borders{0, n};
    for (int k = 0; k < 3; ++k) {
        int32_t at = int32_t((*pieces)() % (text.size() + 1));
        if (at > 0 && at < n && U16_IS_TRAIL(text[size_t(at)]) && U16_IS_LEAD(text[size_t(at - 1)])) ++at;
        borders.push_back(at);
    }
    expectJoinedSame(borders);
}

} // namespace

TEST(RepeatedValuesScan, FindsWhatTheAutomatonFindsOnHardTexts)
{
    struct Row {
        std::u16string text;
        std::vector<std::u16string> values;
    } rows[] = {
        // Values that are prefixes and suffixes of others, one value in two cases, and
        // values at the very start and end of the text.
        {u"ab abc abcd bc c abcd", {u"ab", u"abc", u"abcd", u"bc", u"c", u"cd", u"AB"}},
        {u"Anna Berg anna berg ANNA\u2003\u00a0BERG\tOLSEN Berg Olsen", {u"Anna Berg", u"Berg Olsen", u"anna berg olsen", u"ANNA BERG"}},
        {u"x-y-z x-y -y y-z", {u"x-y", u"y-z", u"-y", u"x-y-z", u"y"}},
        // Blanks of every kind and runs of them.
        {u"a \t\r\n\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000b a b a\r\nb", {u"a b", u"b", u"a"}},
        // Marks, variation selectors and letters beyond the Basic Multilingual Plane.
        {u"e\u0301 \u00e9 e \u0301x \U0001D400\U0001D401 \U0001D401 \uFE0Fa", {u"e\u0301", u"\u00e9", u"e", u"\u0301x", u"\U0001D401", u"\U0001D400\U0001D401", u"a"}},
        // Case folding: sharp s, the Kelvin sign, long s, dotted capital I, ligatures.
        {u"Stra\u00dfe STRA\u1E9EE strasse \u212Aim kim KIM \u017Fo so SO \u0130l il \uFB00x ffx",
         {u"stra\u00dfe", u"kim", u"so", u"\u0130l", u"il", u"\uFB00x", u"ffx", u"\u212A"}},
        // Lone surrogates and a pair split by the text's end.
        {std::u16string(u"\xD800") + u"a \xDC00 a" + u"\xD800", {u"a", u"\xD800", u"\xDC00", std::u16string(u"\xD800") + u"a"}},
        // Inside words nothing begins; after signs it does.
        {u"xab _ab 7ab \u00e9ab (ab) \"ab\" ab_ ab7", {u"ab", u"b"}},
        {u"+49 30 1234 +49 30 12345 (030) 1234", {u"+49 30 1234", u"30 1234", u"1234", u"(030)", u"+49"}},
        // Words longer than eight units, ending at every place of a block of eight, before
        // and around values; words that run into letters beyond ASCII.
        {u"abcdefghijklmnop_0123456789ab ab.abcdefgh ab abcdefg ab abcdefghi_ab Ab aB AB-ab abcdefghijklmno\u00e9ab ab",
         {u"ab", u"abcdefgh", u"b"}},
        {u"Xyzzyxyzzyxyzzy7 Xy xYz XYZZY xy", {u"xyzzy", u"xy", u"Xyz"}},
        // Long values, compared eight units at a time: a difference at every place of a
        // block and beyond it, capitals, blanks of other kinds or runs, DEL and a control
        // character, letters beyond ASCII that fold to ASCII, and a text ending inside.
        {u"ABCDEFGHIJKLMNOPQRS abcdefghijklmnopqrx abcdefghijklmnopqr abcdefgX abcdefghiX ab  cdefgh\tijklmn "
         u"ab\u00a0cdefgh ijklmn ab cdefgh ijklmn ABCDEFG\u00c9HIJ abcdefgahij ABCDEFGAHIJ abcdefg\x01hij abcdefgh\u017fs abcdefghss ABCDEFGHSS "
         u"kelvinkkelvin KELVIN\u212AKELVIN abc\x7f" u"defghijk abc\x01" u"defghijk abcdefghijklmnopq",
         {u"abcdefghijklmnopqrs", u"abcdefghijklmnopqrX", u"abcdefgh", u"abcdefghi", u"ab cdefgh ijklmn",
          u"abcdefg\u00e9hij", u"abcdefghss", u"kelvinkkelvin", u"abc\x7f" u"defghijk", u"abc\x01" u"defghijk",
          u"abcdefghijklmnopqrstu"}},
        // Blocks of 64 units from the second unit on: a word and a pair running from one
        // block into the next, values inside them.
        {u"a" + std::u16string(63, u'-') + u"xab\U0001D400ab" + std::u16string(60, u'-') + u"a\U0001D400 ab-b",
         {u"ab", u"b", u"\xDC00", u"\U0001D400"}},
        // Values alike in their first six characters or fewer, prefixes of one another,
        // and the highest code points, which the sorting packs.
        {u"mark smith mark smithson mark smit marks mark \U0010FFFF\U0010FFFE \U0010FFFF\U0010FFFF\U0010FFFFa",
         {u"mark smith", u"mark smithson", u"mark smit", u"mark s", u"mark", u"marks", u"mark smiths",
          u"mark \U0010FFFF\U0010FFFE", u"\U0010FFFF\U0010FFFF\U0010FFFFa", u"\U0010FFFF\U0010FFFF", u"mark smith"}},
        // Latin-1 letters and signs, folded or not, first, second and further on.
        {u"\u00c9cole \u00e9COLE \u00d7x \u00f7x \u00f7\u00d7 \u00dey \u00fey \u00ff \u0178 \u00bf\u00c0 a\u00c0\u00d6\u00d8\u00de\u00df",
         {u"\u00e9cole", u"\u00d7x", u"\u00f7X", u"\u00f7\u00f7", u"\u00fey", u"\u00ff", u"\u00bf\u00e0", u"a\u00e0\u00f6\u00f8\u00fe\u00df"}},
    };
    std::minstd_rand random(7);
    for (const Row& row : rows) expectSameHits(row.text, row.values, &random);
}

TEST(RepeatedValuesScan, FindsWhatTheAutomatonFindsOnRandomTexts)
{
    // A small alphabet so that values recur often, with the characters the reading and
    // the folding treat apart.
    const std::u16string alphabet[] = {
        u"a", u"a", u"b", u"b", u"A", u"B", u"ab", u" ", u" ", u"  ", u"\t", u"\r\n", u"\u00a0", u"\u2003",
        u"-", u"_", u"1", u"\u00e9", u"e\u0301", u"\u0301", u"\u00df", u"\u1E9E", u"\u212A", u"k", u"\u017F",
        u"s", u"\u0130", u"i", u"\uFB00", u"\U0001D400", u"\uFE0F", u"\u2019", u".",
    };
    std::minstd_rand random(2024);
    auto pick = [&](size_t count) {
        std::u16string s;
        for (size_t k = 0; k < count; ++k) s += alphabet[random() % std::size(alphabet)];
        return s;
    };
    for (int round = 0; round < 3000; ++round) {
        // Now and then long enough for blocks of units.
        const std::u16string text = pick(round % 4 == 0 ? 40 + random() % 120 : random() % 40);
        std::vector<std::u16string> values;
        // Pieces of the text itself, trimmed as selected matches are, and some in other cases.
        for (int k = 0; k < 6 && !text.empty(); ++k) {
            size_t from = random() % text.size();
            size_t to = from + 1 + random() % std::min<size_t>(8, text.size() - from);
            if (from > 0 && U16_IS_TRAIL(text[from]) && U16_IS_LEAD(text[from - 1])) --from;
            if (to < text.size() && U16_IS_TRAIL(text[to]) && U16_IS_LEAD(text[to - 1])) ++to;
            const std::u16string_view value = text::trim(std::u16string_view(text).substr(from, to - from));
            if (value.empty()) continue;
            values.emplace_back(value);
            if (k % 3 == 0) {
                std::u16string other(value);
                for (char16_t& c : other) c = c < 0x80 ? char16_t(u_toupper(c)) : c;
                values.push_back(other);
            }
        }
        for (int k = 0; k < 2; ++k) {
            const std::u16string other = pick(1 + random() % 3);
            if (const std::u16string_view value = text::trim(other); !value.empty()) values.emplace_back(value);
        }
        expectSameHits(text, values, &random);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(RepeatedValuesScan, FindsWhatTheAutomatonFindsForLongValues)
{
    // Mostly ASCII, so that values run on for blocks of eight units before the text
    // differs, with now and then a character that the reading or the folding treats apart.
    const std::u16string alphabet[] = {
        u"a", u"b", u"a", u"b", u"A", u"B", u"c", u"C", u"a", u"b", u" ", u" ", u"-", u"\x7f",
        u"  ", u"\t", u"\u00a0", u"\u00e9", u"\u00c9", u"\u017F", u"s", u"S", u"\u212A", u"k", u"\U0001D400",
    };
    std::minstd_rand random(77);
    auto pick = [&](size_t count) {
        std::u16string s;
        for (size_t k = 0; k < count; ++k) s += alphabet[random() % std::size(alphabet)];
        return s;
    };
    for (int round = 0; round < 1500; ++round) {
        // A few pieces repeated with small changes, so that long values nearly match.
        std::u16string text;
        const std::u16string piece = pick(8 + random() % 24);
        for (int k = 0; k < 4; ++k) {
            std::u16string copy = piece;
            if (random() % 2) copy[random() % copy.size()] = u'b';
            text += copy + pick(random() % 3);
        }
        std::vector<std::u16string> values;
        for (int k = 0; k < 5; ++k) {
            size_t from = random() % text.size();
            size_t to = std::min(text.size(), from + 2 + random() % 30);
            if (from > 0 && U16_IS_TRAIL(text[from]) && U16_IS_LEAD(text[from - 1])) --from;
            if (to < text.size() && U16_IS_TRAIL(text[to]) && U16_IS_LEAD(text[to - 1])) ++to;
            if (const std::u16string_view value = text::trim(std::u16string_view(text).substr(from, to - from)); !value.empty())
                values.emplace_back(value);
        }
        expectSameHits(text, values, &random);
        if (::testing::Test::HasFailure()) return;
    }
}

// The quick answers between ASCII units agree with the break rules, for every range.
TEST(RepeatedValuesScan, StandingAloneAgreesWithTheBreakRules)
{
    const std::u16string texts[] = {
        u"ab c\r\nd\re\nf_g-h",
        u"x\u0301y a\u200Db \U0001D400c \u0600d e\uFE0F \u00e9f\r\n\u0301",
        u"\u2019s O\u2019Brien (a) \"b\" 7x x7 \tq\u00a0r",
        // A sign joined by a mark, and letters that join the character after them.
        u"a-\u0301b (\u0308c) d \u0301e \u0D4E-f \u0D4E g \U000111C2-h \u0600(i)",
        // Joiners, spacing marks, controls, conjuncts, emoji, flags and Hangul beside ASCII.
        u"a\u200D-b\u200Dc -\u0903d\t\u0301e\x7F\u0301f \u0915\u094D\u0937- \U0001F469\u200D\U0001F467x",
        u"\U0001F1E9\U0001F1EA-x \u1100\u1161-y \r\u0301\n\u0301z \uFE0F_ " + std::u16string(u"\xDC00") + u"a\xD800",
    };
    for (const std::u16string& text : texts) {
        const text::Graphemes g(text);
        for (int32_t from = 0; from <= int32_t(text.size()); ++from)
            for (int32_t to = from + 1; to <= int32_t(text.size()); ++to) {
                const TextRange r{from, to - from};
                EXPECT_EQ(Redactor::standsAlone(text, g, r), g.isAligned(r) && text::standsAsWord(text, g, r))
                    << utf8(text) << " " << from << ".." << to;
            }
    }
}

// The matches' characters, read eight units at a time where they allow, are those read
// one at a time: white space runs within a block and across its end, controls, letters
// beyond ASCII and lone surrogates among ASCII, in matches of every length.
TEST(RepeatedValuesScan, ReadsMatchesAsOneAtATime)
{
    const std::u16string alphabet[] = {
        u"a", u"B", u"z", u"Z", u"@", u"[", u"`", u"{", u"~", u"0", u"-", u" ", u" ", u"  ", u"\t", u"\r\n",
        u"\x0B", u"\x01", u"\x7F", u"\u00a0", u"\u0085", u"\u00e9", u"\u00c9", u"\u00d7", u"\u00de", u"\u00df", u"\u00bf", u"\U0001D400", u"\xD800", u"abcdefgh",
        u"ABCDEFGH IJ",
    };
    std::minstd_rand random(99);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        for (size_t k = random() % 60; k > 0; --k) text += alphabet[random() % std::size(alphabet)];
        std::vector<RedactionCandidate> selected;
        for (int32_t at = 0; at < int32_t(text.size());) {
            const int32_t from = at + int32_t(random() % 4);
            const int32_t to = std::min(int32_t(text.size()), from + 1 + int32_t(random() % 20));
            if (from >= to) break;
            selected.push_back(RedactionCandidate::automatic({from, to - from}, Category::person,
                                                             RedactionCandidate::Evidence::linguistic));
            at = to;
        }
        Redactor::MatchCharacters read;
        read.read(text, selected);
        ASSERT_EQ(read.matches.size(), selected.size());
        for (size_t k = 0; k < selected.size(); ++k) {
            const Redactor::MatchCharacters::Match& m = read.matches[k];
            std::vector<UChar32> chars;
            const auto content = text::contentRange(text, selected[k].range);
            for (int32_t pos = content ? content->location : 0; content && pos < content->end();)
                chars.push_back(nextRead(text, pos));
            std::vector<UChar32> folded;
            for (const UChar32 c : chars) folded.push_back(c < 0x80 ? text::asciiLower(char16_t(c)) : fold(c));
            const std::span<const UChar32> gotChars{read.chars.data() + m.offset, m.length};
            const std::span<const UChar32> gotFolded{read.folded.data() + m.offset, m.length};
            ASSERT_TRUE(std::ranges::equal(gotChars, chars)) << utf8(text) << " " << k;
            ASSERT_TRUE(std::ranges::equal(gotFolded, folded)) << utf8(text) << " " << k;
        }
    }
}
