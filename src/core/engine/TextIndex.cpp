#include "core/engine/TextIndex.h"

#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>

namespace hushmark::scan {

namespace {

// Letters that can open a word. ICU's \b looks through combining marks and format
// characters, so a label may begin right after a mark: a letter after marks opens a
// new word. Grapheme extenders count as marks even where they are letters.
// Below the combining diacritical marks no character is a mark or extends a grapheme,
// which spares most accented Latin letters the property lookup.
constexpr UChar32 kFirstMark = 0x300;

bool isWordLetter(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 && (c < kFirstMark || !u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND));
}

bool isWordMark(UChar32 c)
{
    return c >= kFirstMark &&
           ((U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND));
}

bool isDecimalDigit(UChar32 c)
{
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The end of the ASCII letters from i on.
int32_t asciiLettersEnd(const char16_t* s, int32_t i, int32_t n)
{
    for (; i + kUnitsAtOnce <= n; i += kUnitsAtOnce) {
        const int32_t lane = firstLane(~asciiLetterLanes(loadEight(s + i)));
        if (lane < kUnitsAtOnce) return i + lane;
    }
    while (i < n && isAsciiLetter(s[i])) ++i;
    return i;
}

SixteenBytes letterBytes(SixteenBytes b)
{
    return SixteenBytes(((b | sixteen(0x20)) - sixteen(u'a')) <= sixteen(u'z' - u'a'));
}

// A block's ASCII letters, and the units beyond ASCII (and NUL, which stands for some
// of them in the bytes), a bit per unit.
struct WordBits {
    uint32_t letters;
    uint32_t others;
};

WordBits wordBits(const char16_t* s)
{
    const SixteenBytes b = narrowSixteen(s);
    return {byteBits(letterBytes(b)), byteBits(SixteenBytes(b >= sixteen(0x80)) | SixteenBytes(b == sixteen(0)))};
}

// keyHash takes the key four units at a time, as one 64-bit number (units past its end
// count as zero), in a step of FNV-1a's kind, and folds the top half of the last product
// into the bottom half: a word of a few letters costs a multiplication or two rather than
// one per unit.
constexpr uint64_t kKeyHashBasis = 0xCBF29CE484222325u;
constexpr int32_t kUnitsPerStep = 4;
uint64_t keyHashStep(uint64_t hash, uint64_t units)
{
    return (hash ^ units) * 0x9E3779B97F4A7C15u;
}
uint32_t keyHashEnd(uint64_t hash)
{
    return uint32_t(hash ^ (hash >> 32));
}

// The lower case of ASCII letters into key, and keyHash of it.
uint32_t lowerAsciiKey(const char16_t* letters, int32_t length, char16_t* key)
{
    for (int32_t k = 0; k < length; ++k) key[k] = char16_t(letters[k] | 0x20);
    return keyHash(std::u16string_view(key, size_t(length)));
}

// The same for a word whose letters are followed by at least eight more units of the
// text, into a key with room for eight units past its end: lowered and hashed four units
// at a time (what lands past the end is overwritten by the next key or cut off at the
// end, and masked off the hash).
uint32_t lowerAsciiWord(const char16_t* letters, int32_t length, char16_t* key)
{
    constexpr uint64_t kLowerCaseBits = 0x0020002000200020u;
    uint64_t hash = kKeyHashBasis;
    for (int32_t k = 0;; k += kUnitsPerStep) {
        uint64_t units;
        std::memcpy(&units, letters + k, sizeof units);
        units |= kLowerCaseBits;
        std::memcpy(key + k, &units, sizeof units);
        if (k + kUnitsPerStep >= length) {
            units &= ~uint64_t(0) >> (16 * (k + kUnitsPerStep - length));
            return keyHashEnd(keyHashStep(hash, units));
        }
        hash = keyHashStep(hash, units);
    }
}

// The full case folding of a word into the keys from `at` on, growing them when the
// room after `at` is short: straight into place, as a string of its own cost more than
// folding the few words beyond Latin-1. Returns the folding's length.
size_t foldInto(const char16_t* word, int32_t length, std::u16string& keys, size_t at)
{
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t folded = u_strFoldCase(keys.data() + at, int32_t(keys.size() - at), word, length,
                                             U_FOLD_CASE_DEFAULT, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            keys.resize(at + size_t(folded));
            continue;
        }
        if (U_FAILURE(status)) text::fatal("cannot fold the case of a word");
        return size_t(folded);
    }
}

// The index's keys, written in place into room made a little ahead of them (never past
// the room reserved, which would copy them), and cut to what was written at the end:
// appending word by word cost more than the letters. A key written four units at a time
// needs room for a few units past its end.
class KeyWriter {
public:
    explicit KeyWriter(std::u16string& keys) : keys_(keys) {}
    size_t written() const { return written_; }
    // Room for length units, and for `past` more after them, which are not written.
    char16_t* room(size_t length, size_t past = 0)
    {
        if (written_ + length + past > keys_.size())
            keys_.resize(std::max(written_ + length + past, std::min(written_ + length + kAhead, keys_.capacity())));
        char16_t* at = keys_.data() + written_;
        written_ += length;
        return at;
    }
    // The full case folding of a word.
    void fold(const char16_t* word, int32_t length)
    {
        room(0, 3 * size_t(length));  // what most foldings take at most
        written_ += foldInto(word, length, keys_, written_);
    }
    std::u16string_view since(size_t offset) const { return {keys_.data() + offset, written_ - offset}; }
    void finish() { keys_.resize(written_); }

private:
    static constexpr size_t kAhead = 256;
    std::u16string& keys_;
    size_t written_ = 0;
};

// The word that opens at i, when a letter does, read a unit or a word at a time with
// its key; returns where the next word can open.
int32_t readWord(const char16_t* s, int32_t i, int32_t n, KeyWriter& keys, std::vector<TextIndex::Word>& words)
{
    const int32_t start = i;
    UChar32 c = s[i];
    if (c < 0x80) {
        ++i;
        if (!isAsciiLetter(char16_t(c))) return i;
    } else {
        U16_NEXT(s, i, n, c);
        if (!isWordLetter(c)) return i;
    }
    bool ascii = c < 0x80;
    bool marks = false;
    int32_t end = asciiLettersEnd(s, i, n);  // most words, to their end
    while (end < n) {
        const char16_t unit = s[end];
        if (unit < 0x80) {
            if (!isAsciiLetter(unit) || marks) break;
            ++end;
            continue;
        }
        int32_t next = end;
        U16_NEXT(s, next, n, c);
        if (isWordLetter(c) && !marks) {
            ascii = false;
        } else if (isWordMark(c)) {
            marks = true;
            ascii = false;
        } else {
            break;
        }
        end = next;
    }
    TextIndex::Word w{start, end, uint32_t(keys.written()), 0};
    if (ascii) {
        // Most words: lowered and hashed in one pass.
        w.keyHash = lowerAsciiKey(s + start, end - start, keys.room(size_t(end - start)));
    } else if (std::all_of(s + start, s + end, [](char16_t u) { return u < 0x100; })) {
        for (int32_t k = start; k < end; ++k) {
            char16_t buffer[2];
            const std::u16string_view folded = text::foldLatin1(s[k], buffer);
            // Written unit by unit: a copy of one or two units called memmove.
            char16_t* at = keys.room(folded.size());
            at[0] = folded[0];
            if (folded.size() == 2) at[1] = folded[1];
        }
    } else {
        keys.fold(s + start, end - start);
    }
    w.keyLength = uint32_t(keys.written() - w.keyOffset);
    if (!ascii) w.keyHash = keyHash(keys.since(w.keyOffset));
    words.push_back(w);
    return end;
}

// Splits runs: white space that every notion of \s and \h in the patterns excludes.
bool separatesRuns(char16_t c)
{
    if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D && c != 0x0B);
    if (c < 0x1680) return c == 0xA0;  // the only white space between NEL and the Ogham space mark
    return u_isUWhiteSpace(c);
}

} // namespace

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool isRegexWordCharacter(UChar32 c)
{
    if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    static const std::unique_ptr<icu::UnicodeSet> set = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto s = std::make_unique<icu::UnicodeSet>(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]", status);
        if (U_FAILURE(status)) text::fatal("cannot build the word character set");
        s->freeze();
        return s;
    }();
    return set->contains(c);
}

void TextIndex::gatherWordsOnce() const
{
    std::call_once(wordsOnce_, [this] {
        std::vector<Word> words;
        std::u16string keys;
        gatherWords(words, keys);
        words_ = std::move(words);
        keys_ = std::move(keys);
        wordsReady_.store(true, std::memory_order_release);
    });
}

void TextIndex::gatherWords(std::vector<Word>& words, std::u16string& keys) const
{
    words.reserve(text_.size() / 6);
    keys.reserve(text_.size() + kUnitsAtOnce);
    KeyWriter keyWriter(keys);
    const char16_t* s = text_.data();
    const int32_t n = length();
    int32_t i = 0;
    while (i < n) {
        // Most words, a block of units at a time: the ASCII words that end inside it,
        // before anything beyond ASCII. The rest is read a unit or a word at a time.
        // Keys are lowered four units at a time: the blocks stop short of the end.
        const int32_t lastBlock = n - kBlockUnits - kUnitsAtOnce;
        if (i <= lastBlock) {
            int32_t block = i;
            WordBits bits = wordBits(s + block);
            int32_t at = 0;  // from block; where the pass reads on, when it leaves the loop
            for (;;) {
                const uint32_t ahead = (bits.letters | bits.others) >> at;
                if (!ahead) {
                    at = kBlockUnits;
                    break;
                }
                at += std::countr_zero(ahead);
                if ((bits.others >> at) & 1) break;
                const int32_t start = block + at;
                int32_t end = at + std::countr_zero(~bits.letters >> at);
                if (end == kBlockUnits) {  // on into the next block
                    if (block + kBlockUnits > lastBlock) break;
                    block += kBlockUnits;
                    bits = wordBits(s + block);
                    end = std::countr_zero(~bits.letters);
                    at = start - block;
                }
                if (end == kBlockUnits || ((bits.others >> end) & 1)) break;
                const auto length = uint32_t(block + end - start);
                const auto offset = uint32_t(keyWriter.written());
                const uint32_t hash = lowerAsciiWord(s + start, int32_t(length), keyWriter.room(length, kUnitsAtOnce));
                words.push_back({start, block + end, offset, length, hash});
                at = end;
            }
            i = block + at;
            if (at == kBlockUnits) continue;
        }
        i = readWord(s, i, n, keyWriter, words);
    }
    keyWriter.finish();
}

namespace {

// Where this thread's last word lookup ended: a thread's lookups mostly move forward,
// and the threads that share one index would only spoil a shared finger for each other.
// Only a hint (any value gives the right word), so one left by another index does no harm.
thread_local size_t finger = 0;

// The first word that starts at or after pos: from the finger, steps of doubling length
// in the direction of pos bracket it, and a binary search finds it between, so a lookup
// costs about twice the logarithm of how many words it moves over.
size_t firstWordFrom(const std::vector<TextIndex::Word>& all, int32_t pos)
{
    const auto startsBefore = [&](size_t k) { return all[k].start < pos; };  // holds below the answer
    const size_t here = std::min(finger, all.size());
    size_t low = here;  // the answer lies in [low, high]
    size_t high = here;
    if (here < all.size() && startsBefore(here)) {
        low = here + 1;
        high = all.size();
        for (size_t step = 1; low + step - 1 < all.size(); step *= 2) {
            if (!startsBefore(low + step - 1)) {
                high = low + step - 1;
                break;
            }
            low += step;
        }
    } else if (here > 0 && !startsBefore(here - 1)) {
        high = here - 1;
        low = 0;
        for (size_t step = 1; step <= high; step *= 2) {
            if (startsBefore(high - step)) {
                low = high - step + 1;
                break;
            }
            high -= step;
        }
    }
    const size_t i = size_t(std::lower_bound(all.begin() + ptrdiff_t(low), all.begin() + ptrdiff_t(high), pos,
                                             [](const TextIndex::Word& w, int32_t p) { return w.start < p; }) -
                            all.begin());
    finger = i;
    return i;
}

} // namespace

const TextIndex::Word* TextIndex::wordStartingAt(int32_t pos) const
{
    const std::vector<Word>& all = words();
    const size_t i = firstWordFrom(all, pos);
    return i < all.size() && all[i].start == pos ? &all[i] : nullptr;
}

const TextIndex::Word* TextIndex::wordEndingAt(int32_t pos) const
{
    const std::vector<Word>& all = words();
    const size_t i = firstWordFrom(all, pos);
    return i > 0 && all[i - 1].end == pos ? &all[i - 1] : nullptr;
}

namespace {

// What the character pass does with an ASCII character.
enum class Ascii : uint8_t { plain, separator, lineSeparator, digit, special };

constexpr std::array<Ascii, 128> asciiClasses()
{
    std::array<Ascii, 128> t{};
    for (char16_t c = 0; c < 128; ++c) {
        if (c == u' ' || c == u'\t') t[c] = Ascii::separator;
        else if (c == u'\n' || c == u'\r' || c == u'\f') t[c] = Ascii::lineSeparator;
        else if (c >= u'0' && c <= u'9') t[c] = Ascii::digit;
        else if (c == u'@' || c == u':' || c == u'.' || c == u'-' || c == u'+' || c == u'(' || c == u'$' ||
                 c == u'w' || c == u'W' || c == 0x0B)
            t[c] = Ascii::special;
    }
    return t;
}

constexpr std::array<Ascii, 128> kAscii = asciiClasses();

// A block's white space between runs (space, tab, LF, CR, FF), its line breaks among
// them, and its plain units: ASCII and Latin-1 that is no white space, no control, no
// digit, no currency sign and none of the marks that the flags and symbols look for
// ('w' counts only before "ww.", whose '.' is no plain unit). A ':' that ends a run
// flags nothing either, nor does a '.' there unless it ends "www.". A bit per unit.
struct RunBits {
    uint32_t gaps;
    uint32_t breaks;
    uint32_t plain;
    uint32_t enders;  // ':', and '.' after anything but 'w'
};

[[gnu::always_inline]] inline RunBits runBits(const char16_t* s)
{
    const SixteenBytes b = narrowSixteen(s);
    const auto is = [&](char16_t c) { return SixteenBytes(b == sixteen(uint8_t(c))); };
    // From 0x80 to 0xA5 (NEL, NBSP, the pound and yen signs and a few rare others) at once.
    const SixteenBytes notPlain = SixteenBytes(b <= sixteen(u' ')) | SixteenBytes((b - sixteen(0x80)) <= sixteen(0xA5 - 0x80)) |
                                  is(0xFF) | SixteenBytes((b - sixteen(u'0')) <= sixteen(u':' - u'0')) | is(u'@') | is(u'.') |
                                  is(u'-') | is(u'+') | is(u'(') | is(u'$');
    const SixteenBytes breaks = is(u'\n') | is(u'\r') | is(u'\f');
    // A '.' ends "www." after a 'w', and may follow one in the block before.
    const uint32_t dots = byteBits(is(u'.')) & ~(byteBits(SixteenBytes((b | sixteen(0x20)) == sixteen(u'w'))) << 1) & ~1u;
    return {byteBits(breaks | is(u' ') | is(u'\t')), byteBits(breaks), byteBits(~notPlain), dots | byteBits(is(u':'))};
}

// Most runs, a block of units at a time: runs of plain units that end at white space
// within the block or the next, with the white space between them. The pass asks again
// after every run it reads itself, mostly within the same block: its bits are kept.
class PlainRuns {
public:
    PlainRuns(const char16_t* s, int32_t n) : s_(s), n_(n) {}
    // Gathers the plain runs from i on, outside any run; returns where the pass reads on
    // unit by unit.
    int32_t from(int32_t i, std::vector<TextIndex::Run>& runs, std::vector<int32_t>& lineBreaks)
    {
        for (;; i = at_ + kBlockUnits) {
            if (!load(i)) return i;
            for (int32_t k = skipGaps(i - at_, lineBreaks); k < kBlockUnits;) {
                if (!((bits_.plain >> k) & 1)) return at_ + k;
                const int32_t start = at_ + k;
                int32_t end = k + std::countr_zero(~bits_.plain >> k);
                if (end == kBlockUnits) {  // on into the next block
                    if (!load(at_ + kBlockUnits)) return start;
                    end = std::countr_zero(~bits_.plain);
                }
                if (end < kBlockUnits - 1 && ((bits_.enders >> end) & 1) && ((bits_.gaps >> (end + 1)) & 1)) ++end;
                if (end == kBlockUnits || !((bits_.gaps >> end) & 1)) return start;
                runs.push_back({start, at_ + end, 0});
                k = skipGaps(end, lineBreaks);
            }
        }
    }

private:
    // Keeps the bits of the block at i unless they are kept already; false near the end.
    bool load(int32_t i)
    {
        if (uint32_t(i - at_) < uint32_t(kBlockUnits)) return true;
        if (i > n_ - kBlockUnits) return false;
        at_ = i;
        bits_ = runBits(s_ + i);
        return true;
    }
    int32_t skipGaps(int32_t k, std::vector<int32_t>& lineBreaks) const
    {
        const int32_t end = k + std::countr_zero(~bits_.gaps >> k);
        if (bits_.breaks >> k) {
            for (uint32_t breaks = bits_.breaks & ((uint32_t(1) << end) - 1) >> k << k; breaks; breaks &= breaks - 1)
                lineBreaks.push_back(at_ + std::countr_zero(breaks));
        }
        return end;
    }

    const char16_t* s_;
    int32_t n_;
    int32_t at_ = -kBlockUnits;  // where the kept block starts; none yet
    RunBits bits_{};
};

} // namespace

void TextIndex::gatherCharactersOnce() const
{
    std::call_once(charactersOnce_, [this] {
        Characters gathered;
        gatherCharacters(gathered);
        characters_ = std::move(gathered);
        charactersReady_.store(true, std::memory_order_release);
    });
}

// The runs, each with its digit runs, symbols and marks, and between them the separators
// with the line breaks among them: one loop, as a call per run and per gap between runs
// cost about a tenth of the pass.
void TextIndex::gatherCharacters(Characters& out) const
{
    const char16_t* s = text_.data();
    const int32_t n = length();
    // About one run per word: reserved once, the runs are never copied to grow, which
    // would hold them twice for a moment. Pages not written to cost no memory.
    out.runs.reserve(text_.size() / 5);
    PlainRuns plainRuns(s, n);
    int32_t i = 0;
    for (;;) {
        i = plainRuns.from(i, out.runs, out.lineBreaks);
        for (; i < n; ++i) {
            const char16_t c = s[i];
            if (c < 0x80) {
                const Ascii k = kAscii[c];
                if (k == Ascii::lineSeparator) out.lineBreaks.push_back(i);
                else if (k != Ascii::separator) break;
            } else if (!separatesRuns(c)) {
                break;
            } else if (isLineBreak(c)) {
                out.lineBreaks.push_back(i);
            }
        }
        if (i == n) return;
        RunScan scan{Run{i, i, 0}};
        for (; i < n; ++i) {
            const char16_t c = s[i];
            if (c >= 0x80) {
                scan.previousDigit = false;
                if (separatesRuns(c)) break;
                switch (c) {
                case 0x85: out.lineBreaks.push_back(i); break;
                case u'\u20AC':
                case u'\u00A3':
                case u'\u00A5':
                case u'\u20B9': out.symbols.push_back(i); break;
                default: break;
                }
                continue;
            }
            const Ascii k = kAscii[c];
            if (k == Ascii::plain) {
                scan.previousDigit = false;
                while (i + 1 < n && s[i + 1] < 0x80 && kAscii[s[i + 1]] == Ascii::plain) ++i;  // most of a word
                continue;
            }
            if (k == Ascii::digit) {
                if (scan.previousDigit) ++out.digitRuns.back().length;
                else out.digitRuns.push_back({i, 1});
                scan.previousDigit = true;
                continue;
            }
            scan.previousDigit = false;
            if (k != Ascii::special) break;  // a separator ends the run
            readSpecial(i, scan, out);
        }
        scan.run.end = i;
        out.runs.push_back(scan.run);
        if (scan.run.flags) out.flaggedRuns.push_back(scan.run);
    }
}

// ASCII punctuation (and 'w', VT) inside a run: what it tells about the run.
void TextIndex::readSpecial(int32_t i, RunScan& scan, Characters& out) const
{
    const char16_t* s = text_.data();
    const int32_t n = length();
    auto decimalDigit = [&](int32_t pos, bool forward) {
        // A decimal digit of any script starting at pos (forward) or ending before it.
        UChar32 c;
        if (forward) {
            if (pos >= n) return false;
            U16_GET(s, 0, pos, n, c);
        } else {
            if (pos <= 0) return false;
            int32_t p = pos;
            U16_PREV(s, 0, p, c);
        }
        return c < 0x80 ? (c >= u'0' && c <= u'9') : isDecimalDigit(c);
    };
    Run& run = scan.run;
    switch (s[i]) {
    case u'w':
    case u'W':
        if (i + 3 < n && text::asciiLower(s[i + 1]) == u'w' && text::asciiLower(s[i + 2]) == u'w' && s[i + 3] == u'.')
            run.flags |= Run::scheme;
        break;
    case 0x0B: out.lineBreaks.push_back(i); break;
    case u'@': run.flags |= Run::at; break;
    case u':':
        if (++scan.colons >= 2) run.flags |= Run::twoColons;
        if (i + 2 < n && s[i + 1] == u'/' && s[i + 2] == u'/') run.flags |= Run::scheme;
        break;
    case u'.':
        if (i + 1 < n && (isAsciiLetter(s[i + 1]) || s[i + 1] >= 0x80)) run.flags |= Run::dotLetter;
        if (decimalDigit(i, false) && decimalDigit(i + 1, true) && ++scan.digitDots >= 3) run.flags |= Run::dottedQuad;
        break;
    case u'-':
        if (decimalDigit(i + 1, true)) run.flags |= Run::dashDigit;
        break;
    case u'+':
    case u'(':
    case u'$': out.symbols.push_back(i); break;
    default: break;
    }
}

bool TextIndex::breakBetween(int32_t from, int32_t to) const
{
    const std::vector<int32_t>& breaks = lineBreaks();
    auto it = std::lower_bound(breaks.begin(), breaks.end(), from);
    return it != breaks.end() && *it < to;
}

TextRange TextIndex::lineAt(int32_t pos) const
{
    const std::vector<int32_t>& breaks = lineBreaks();
    const int32_t p = std::clamp(pos, 0, length());
    auto it = std::lower_bound(breaks.begin(), breaks.end(), p);
    const int32_t end = it == breaks.end() ? length() : *it;
    const int32_t start = it == breaks.begin() ? 0 : *std::prev(it) + 1;
    return {start, end - start};
}

uint32_t keyHash(std::u16string_view key)
{
    uint64_t hash = kKeyHashBasis;
    size_t k = 0;
    for (; k + kUnitsPerStep <= key.size(); k += kUnitsPerStep) {
        uint64_t units;
        std::memcpy(&units, key.data() + k, sizeof units);
        hash = keyHashStep(hash, units);
    }
    if (k < key.size()) {
        uint64_t units = 0;
        for (size_t j = 0; k + j < key.size(); ++j) units |= uint64_t(key[k + j]) << (16 * j);
        hash = keyHashStep(hash, units);
    }
    return keyHashEnd(hash);
}

Vocabulary::Vocabulary(std::initializer_list<std::u16string_view> folded)
    : Vocabulary(std::vector<std::u16string>(folded.begin(), folded.end()))
{
}

Vocabulary::Vocabulary(const std::vector<std::u16string>& folded)
{
    shortest_ = SIZE_MAX;
    for (std::u16string_view w : folded) shortest_ = std::min(shortest_, w.size());
    std::vector<std::pair<uint32_t, std::u16string_view>> byHash;
    for (std::u16string_view w : folded) {
        byHash.emplace_back(keyHash(w), w);
        keys_.set(byHash.back().first);
        prefixes_.set(keyHash(w.substr(0, shortest_)));
    }
    std::sort(byHash.begin(), byHash.end());
    for (const auto& [hash, w] : byHash) {
        hashes_.push_back(hash);
        words_.emplace_back(w);
    }
}

bool Vocabulary::listed(std::u16string_view key, uint32_t hash) const
{
    for (auto i = size_t(std::lower_bound(hashes_.begin(), hashes_.end(), hash) - hashes_.begin());
         i < hashes_.size() && hashes_[i] == hash; ++i)
        if (words_[i] == key) return true;
    return false;
}

bool Vocabulary::prefixOf(std::u16string_view key) const
{
    if (key.size() < shortest_ || !Filter::test(prefixes_, keyHash(key.substr(0, shortest_)))) return false;
    for (const std::u16string& w : words_)
        if (key.starts_with(w)) return true;
    return false;
}

} // namespace hushmark::scan
