#include "engine/TextIndex.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>

namespace hushmark::scan {

namespace {

// Letters that can open a word. ICU's \b looks through combining marks and format
// characters, so a label may begin right after a mark: a letter after marks opens a
// new word. Grapheme extenders count as marks even where they are letters.
bool isWordLetter(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 && !u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

bool isWordMark(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0 || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

bool isDecimalDigit(UChar32 c)
{
    return u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Splits runs: white space that every notion of \s and \h in the patterns excludes.
bool separatesRuns(char16_t c)
{
    if (c < 0x80) return c == u' ' || (c >= 0x09 && c <= 0x0D && c != 0x0B);
    return c != 0x85 && u_isUWhiteSpace(c);
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

} // namespace

bool isHorizontalSpace(char16_t c)
{
    if (c < 0x80) return c == u' ' || c == u'\t';
    return u_charType(c) == U_SPACE_SEPARATOR;
}

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

const std::vector<TextIndex::Word>& TextIndex::words() const
{
    if (words_) return *words_;
    words_.emplace();
    words_->reserve(text_.size() / 6);
    keys_.reserve(text_.size());
    const char16_t* s = text_.data();
    const int32_t n = length();
    int32_t i = 0;
    while (i < n) {
        const int32_t start = i;
        UChar32 c = s[i];
        if (c < 0x80) {
            ++i;
            if (!isAsciiLetter(char16_t(c))) continue;
        } else {
            U16_NEXT(s, i, n, c);
            if (!isWordLetter(c)) continue;
        }
        bool ascii = c < 0x80;
        bool marks = false;
        int32_t end = i;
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
        Word w{start, end, uint32_t(keys_.size()), 0};
        if (ascii) {
            for (int32_t k = start; k < end; ++k) keys_.push_back(asciiLower(s[k]));
        } else {
            icu::UnicodeString folded(s + start, end - start);
            folded.foldCase(U_FOLD_CASE_DEFAULT);
            keys_.append(folded.getBuffer(), size_t(folded.length()));
        }
        w.keyLength = uint32_t(keys_.size() - w.keyOffset);
        words_->push_back(w);
        i = end;
    }
    return *words_;
}

const TextIndex::Word* TextIndex::wordStartingAt(int32_t pos) const
{
    const std::vector<Word>& all = words();
    auto it = std::lower_bound(all.begin(), all.end(), pos,
                               [](const Word& w, int32_t p) { return w.start < p; });
    return it != all.end() && it->start == pos ? &*it : nullptr;
}

const TextIndex::Word* TextIndex::wordEndingAt(int32_t pos) const
{
    const std::vector<Word>& all = words();
    auto it = std::lower_bound(all.begin(), all.end(), pos,
                               [](const Word& w, int32_t p) { return w.start < p; });
    if (it == all.begin()) return nullptr;
    --it;
    return it->end == pos ? &*it : nullptr;
}

void TextIndex::scanCharacters() const
{
    if (scanned_) return;
    scanned_ = true;
    const char16_t* s = text_.data();
    const int32_t n = length();
    auto digitAt = [&](int32_t pos, bool forward) {
        // A decimal digit of any script next to pos (forward: starting at pos; else ending before it).
        if (pos < 0 || pos > n) return false;
        UChar32 c;
        if (forward) {
            if (pos >= n) return false;
            U16_GET(s, 0, pos, n, c);
        } else {
            if (pos <= 0) return false;
            int32_t p = pos;
            U16_PREV(s, 0, p, c);
        }
        return c < 0x80 ? isAsciiDigit(char16_t(c)) : isDecimalDigit(c);
    };

    Run run;
    bool inRun = false;
    int colons = 0;
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (separatesRuns(c)) {
            if (isLineBreak(c)) lineBreaks_.push_back(i);
            if (inRun) {
                run.end = i;
                runs_.push_back(run);
                inRun = false;
            }
            continue;
        }
        if (!inRun) {
            run = Run{i, i, 0};
            inRun = true;
            colons = 0;
        }
        if (isAsciiDigit(c)) {
            if (i == 0 || !isAsciiDigit(s[i - 1])) digitRuns_.push_back({i, 1});
            else ++digitRuns_.back().length;
            continue;
        }
        if (isAsciiLetter(c)) {
            if ((c == u'w' || c == u'W') && i + 3 < n && asciiLower(s[i + 1]) == u'w' &&
                asciiLower(s[i + 2]) == u'w' && s[i + 3] == u'.')
                run.flags |= Run::scheme;
            continue;
        }
        switch (c) {
        case 0x0B:
        case 0x85: lineBreaks_.push_back(i); break;
        case u'@': run.flags |= Run::at; break;
        case u':':
            if (++colons >= 2) run.flags |= Run::twoColons;
            if (i + 2 < n && s[i + 1] == u'/' && s[i + 2] == u'/') run.flags |= Run::scheme;
            break;
        case u'.':
            if (i + 1 < n && (isAsciiLetter(s[i + 1]) || s[i + 1] >= 0x80)) run.flags |= Run::dotLetter;
            if (digitAt(i, false) && digitAt(i + 1, true)) run.flags |= Run::digitDotDigit;
            break;
        case u'-':
            if (digitAt(i + 1, true)) run.flags |= Run::dashDigit;
            break;
        case u'+':
        case u'(':
        case u'$':
        case u'\u20AC':
        case u'\u00A3':
        case u'\u00A5':
        case u'\u20B9': symbols_.push_back(i); break;
        default: break;
        }
    }
    if (inRun) {
        run.end = n;
        runs_.push_back(run);
    }
}

const std::vector<TextIndex::DigitRun>& TextIndex::digitRuns() const
{
    scanCharacters();
    return digitRuns_;
}

const std::vector<TextIndex::Run>& TextIndex::runs() const
{
    scanCharacters();
    return runs_;
}

const std::vector<int32_t>& TextIndex::symbols() const
{
    scanCharacters();
    return symbols_;
}

const std::vector<int32_t>& TextIndex::lineBreaks() const
{
    scanCharacters();
    return lineBreaks_;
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

namespace {

// The slot of a key's first two units in the bigram filter; none for shorter keys.
std::optional<size_t> bigram(std::u16string_view key)
{
    if (key.size() < 2) return std::nullopt;
    return (size_t(key[0]) * 131 + size_t(key[1])) % Vocabulary::kBigramSlots;
}

} // namespace

Vocabulary::Vocabulary(std::initializer_list<std::u16string_view> folded)
{
    for (std::u16string_view w : folded) {
        words_.emplace_back(w);
        lengths_ |= uint64_t(1) << std::min<size_t>(w.size(), 63);
        if (auto slot = bigram(w)) bigrams_.set(*slot);
        else unfiltered_ = true;
    }
    std::sort(words_.begin(), words_.end());
}

bool Vocabulary::mayStart(std::u16string_view key) const
{
    if (unfiltered_) return true;
    const auto slot = bigram(key);
    return slot && bigrams_.test(*slot);
}

bool Vocabulary::contains(std::u16string_view key) const
{
    if (key.empty() || !(lengths_ & (uint64_t(1) << std::min<size_t>(key.size(), 63)))) return false;
    if (!mayStart(key)) return false;
    return std::binary_search(words_.begin(), words_.end(), key,
                              [](std::u16string_view a, std::u16string_view b) { return a < b; });
}

bool Vocabulary::prefixOf(std::u16string_view key) const
{
    if (!mayStart(key)) return false;
    for (const std::u16string& w : words_)
        if (key.starts_with(w)) return true;
    return false;
}

} // namespace hushmark::scan
