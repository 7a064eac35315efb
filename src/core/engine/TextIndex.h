// What one text contains, gathered in single passes so that the pattern detectors can
// tell where their expressions could possibly match: words with their case-folded
// forms, ASCII digit runs, non-blank runs with the marks that e-mail addresses, links
// and IP addresses need, and a few punctuation positions. Built per call; each part is
// gathered on first use, once, by whichever thread asks first: the detectors of one
// protection may share an index across threads. Internal to the engine.
#pragma once

#include "core/engine/TextRange.h"

#include <unicode/uchar.h>
#include <unicode/umachine.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hushmark::scan {

// Horizontal white space as ICU's \h: tab and the space separators (Zs). The one
// blank rule of the detectors and the name tagger, asked of nearly every character they
// read: inline.
inline bool isHorizontalSpace(UChar32 c)
{
    if (c < 0x80) return c == u' ' || c == u'\t';
    return u_charType(c) == U_SPACE_SEPARATOR;
}
// A line break as ICU's \R (CR LF counts as one break).
bool isLineBreak(char16_t c);
// A word character as ICU's \w: Alphabetic, marks, decimal digits, connector
// punctuation and the two joiners.
bool isRegexWordCharacter(UChar32 c);

// Eight UTF-16 units read and compared at once with the compiler's vector extension
// (SSE2 or NEON instructions, or plain code where there are none): the scans pass over
// most of a text in blocks where no unit asks for more. A comparison gives a lane of
// all ones where it holds.
using EightUnits = uint16_t __attribute__((vector_size(16)));
constexpr int32_t kUnitsAtOnce = 8;

// Written as a whole vector: Clang does not take a scalar on one side of a comparison.
constexpr EightUnits eight(uint16_t u)
{
    return EightUnits{u, u, u, u, u, u, u, u};
}
inline EightUnits loadEight(const char16_t* s)
{
    EightUnits units;
    std::memcpy(&units, s, sizeof units);
    return units;
}
inline EightUnits asciiLetterLanes(EightUnits units)
{
    return EightUnits(((units | eight(0x20)) - eight(u'a')) <= eight(u'z' - u'a'));
}
// Units and lanes copied into whole numbers are told apart by shifts and masks that take
// the first one as the lowest, here and in the key hashes.
static_assert(std::endian::native == std::endian::little, "the first unit of a word must be its lowest");
// The lanes of a comparison's result as two halves of four lanes, 16 bits each.
inline std::array<uint64_t, 2> laneHalves(EightUnits lanes)
{
    std::array<uint64_t, 2> halves;
    std::memcpy(halves.data(), &lanes, sizeof lanes);
    return halves;
}
inline bool anyLane(EightUnits lanes)
{
    const std::array<uint64_t, 2> halves = laneHalves(lanes);
    return (halves[0] | halves[1]) != 0;
}
// The first lane set, or kUnitsAtOnce when none is.
inline int32_t firstLane(EightUnits lanes)
{
    const std::array<uint64_t, 2> halves = laneHalves(lanes);
    if (halves[0]) return std::countr_zero(halves[0]) / 16;
    if (halves[1]) return 4 + std::countr_zero(halves[1]) / 16;
    return kUnitsAtOnce;
}
// One bit per lane of a comparison's result, the first lane lowest.
inline uint64_t laneBits(EightUnits lanes)
{
    using EightBytes = uint8_t __attribute__((vector_size(8)));
    const EightBytes bytes = __builtin_convertvector(lanes, EightBytes);
    uint64_t highBits;
    std::memcpy(&highBits, &bytes, sizeof highBits);
    // Gathers the top bit of each byte into the top byte, the first lane lowest.
    return ((highBits & 0x8080808080808080u) * 0x0002040810204081u) >> 56;
}

// Sixteen units as bytes, for tests that tell ASCII and Latin-1 characters apart: a
// unit up to 0xFE keeps its value, any other becomes 0xFF or 0, never an ASCII letter,
// digit or mark of punctuation. Then one test reads sixteen units, and a bit per unit
// says where it holds.
using SixteenBytes = uint8_t __attribute__((vector_size(16)));
constexpr int32_t kBlockUnits = 16;

constexpr SixteenBytes sixteen(uint8_t b)
{
    return SixteenBytes{b, b, b, b, b, b, b, b, b, b, b, b, b, b, b, b};
}

#if defined(__SSE2__)
inline SixteenBytes narrowSixteen(const char16_t* s)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + kUnitsAtOnce));
    return SixteenBytes(_mm_packus_epi16(low, high));  // beyond 0xFF: 0xFF, or 0 from 0x8000 on
}
inline uint32_t byteBits(SixteenBytes set)
{
    return uint32_t(_mm_movemask_epi8(__m128i(set)));
}
#else
inline SixteenBytes narrowSixteen(const char16_t* s)
{
    SixteenBytes b;
    for (int k = 0; k < kBlockUnits; ++k) b[k] = s[k] < 0xFF ? uint8_t(s[k]) : uint8_t(0xFF);
    return b;
}
inline uint32_t byteBits(SixteenBytes set)
{
    uint32_t bits = 0;
    for (int k = 0; k < kBlockUnits; ++k) bits |= uint32_t(set[k] >> 7) << k;
    return bits;
}
#endif

class TextIndex {
public:
    // Letters (general category L) and the marks after them; a letter after a mark opens
    // the next word. Its key is the full case folding of the text, which is what ICU's
    // case-insensitive literals compare.
    struct Word {
        int32_t start = 0;
        int32_t end = 0;
        uint32_t keyOffset = 0;
        uint32_t keyLength = 0;
        uint32_t keyHash = 0;  // keyHash(key)
    };
    // A maximal run of ASCII digits.
    struct DigitRun {
        int32_t start = 0;
        int32_t length = 0;
    };
    // A maximal run of characters that are not white space (every kind of white space
    // that \s and \h know, except VT and NEL, which some patterns admit), with what it holds.
    struct Run {
        enum Flag : uint32_t {
            at = 1,           // '@'
            scheme = 2,       // "://" or "www." in any letter case
            dotLetter = 4,    // '.' before an ASCII letter or any non-ASCII character
            dashDigit = 8,    // '-' before a decimal digit (any script)
            dottedQuad = 16,  // three times a decimal digit, '.', a decimal digit (any script)
            twoColons = 32,   // at least two ':'
        };
        int32_t start = 0;
        int32_t end = 0;
        uint32_t flags = 0;
    };

    explicit TextIndex(std::u16string_view text) : text_(text) {}
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    std::u16string_view text() const { return text_; }
    int32_t length() const { return int32_t(text_.size()); }

    const std::vector<Word>& words() const
    {
        if (!wordsReady_.load(std::memory_order_acquire)) gatherWordsOnce();
        return words_;
    }
    // The word that starts at pos, or the one that ends at pos. Fastest when successive
    // lookups on one thread lie near each other.
    const Word* wordStartingAt(int32_t pos) const;
    const Word* wordEndingAt(int32_t pos) const;
    std::u16string_view key(const Word& w) const
    {
        return std::u16string_view(keys_).substr(w.keyOffset, w.keyLength);
    }
    const std::vector<DigitRun>& digitRuns() const { return characters().digitRuns; }
    const std::vector<Run>& runs() const { return characters().runs; }
    // The runs with any flag, in order: the few that a plan by one flag reads.
    const std::vector<Run>& flaggedRuns() const { return characters().flaggedRuns; }
    // Positions of '+', '(' and the currency signs $ € £ ¥ ₹, ascending.
    const std::vector<int32_t>& symbols() const { return characters().symbols; }
    // Positions of the line breaks (CR LF gives two), ascending.
    const std::vector<int32_t>& lineBreaks() const { return characters().lineBreaks; }
    // Whether a line break lies in [from, to).
    bool breakBetween(int32_t from, int32_t to) const;
    // The line holding pos, without its break.
    TextRange lineAt(int32_t pos) const;

    char16_t at(int32_t pos) const { return pos >= 0 && pos < length() ? text_[size_t(pos)] : u'\0'; }

private:
    // What the character pass gathers.
    struct Characters {
        std::vector<DigitRun> digitRuns;
        std::vector<Run> runs;
        std::vector<Run> flaggedRuns;
        std::vector<int32_t> symbols;
        std::vector<int32_t> lineBreaks;
    };
    // The state of one run while its characters are read.
    struct RunScan {
        Run run;
        int colons = 0;
        int digitDots = 0;
        bool previousDigit = false;
    };

    // Each part is gathered into the gathering thread's own containers and moved into
    // the index once complete: growing the members in place would write, at every word,
    // to the cache lines that every other detector thread reads the text's view from.
    // Parts are asked for at nearly every lookup: once gathered, a flag answers, without
    // a call.
    void gatherWordsOnce() const;
    void gatherWords(std::vector<Word>& words, std::u16string& keys) const;
    const Characters& characters() const
    {
        if (!charactersReady_.load(std::memory_order_acquire)) gatherCharactersOnce();
        return characters_;
    }
    void gatherCharactersOnce() const;
    void gatherCharacters(Characters& out) const;
    void readSpecial(int32_t i, RunScan& scan, Characters& out) const;

    std::u16string_view text_;
    mutable std::once_flag wordsOnce_;
    mutable std::atomic<bool> wordsReady_{false};
    mutable std::vector<Word> words_;
    mutable std::u16string keys_;
    mutable std::once_flag charactersOnce_;
    mutable std::atomic<bool> charactersReady_{false};
    mutable Characters characters_;
};

uint32_t keyHash(std::u16string_view key);

// A set of case-folded keywords, answering for word keys. A small Bloom filter on the
// keys' hashes turns almost every other word away before any comparison.
class Vocabulary {
public:
    Vocabulary(std::initializer_list<std::u16string_view> folded);
    explicit Vocabulary(const std::vector<std::u16string>& folded);
    bool contains(std::u16string_view key) const { return contains(key, keyHash(key)); }
    bool contains(std::u16string_view key, uint32_t hash) const
    {
        return Filter::test(keys_, hash) && listed(key, hash);
    }
    bool contains(const TextIndex& index, const TextIndex::Word& w) const
    {
        return contains(index.key(w), w.keyHash);
    }
    // Some keyword is a prefix of key.
    bool prefixOf(std::u16string_view key) const;

private:
    struct Filter {
        static constexpr uint32_t kBits = 4096;
        std::array<uint64_t, kBits / 64> words{};
        static bool bit(const Filter& f, uint32_t i) { return (f.words[i / 64] >> (i % 64)) & 1; }
        static bool test(const Filter& f, uint32_t hash)
        {
            return bit(f, hash % kBits) && bit(f, (hash >> 16) % kBits);
        }
        void set(uint32_t hash)
        {
            for (uint32_t i : {hash % kBits, (hash >> 16) % kBits}) words[i / 64] |= uint64_t(1) << (i % 64);
        }
    };
    // Looked up by hash: a search among numbers, then a comparison or two of keys.
    bool listed(std::u16string_view key, uint32_t hash) const;

    std::vector<std::u16string> words_;  // in the order of their hashes
    std::vector<uint32_t> hashes_;       // the words' keyHash, ascending
    size_t shortest_ = 0;
    Filter keys_;      // hashes of the keywords
    Filter prefixes_;  // hashes of their first `shortest_` units
};

} // namespace hushmark::scan
