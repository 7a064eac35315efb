/*
 * Converts, trims, case-maps, normalises, compares and measures UTF-16 text, for the most part by
 * handing it to ICU and copying the result into standard strings. Text that ICU only reads is
 * passed without a copy; text it changes in place is copied first. Missing normalisation data or a
 * missing grapheme iterator ends the process through fatal, while a normalisation that fails
 * returns its input unchanged. Lengths are cast to int32_t for ICU, so a text must stay below 2^31
 * units.
 */
#include "core/engine/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace hushmark::text {

namespace {

// A read-only ICU view of the text, without a copy.
icu::UnicodeString view(std::u16string_view s)
{
    // The false says that the units need not end in a NUL. The result aliases s and must not
    // outlive the units behind it.
    return icu::UnicodeString(false, s.data(), int32_t(s.size()));
}

} // namespace

void fatal(const char* message)
{
    std::fprintf(stderr, "hushmark: fatal: %s\n", message);
    std::abort();
}

bool isWordScalar(int32_t c)
{
    // The category comes as a single bit, so one AND tests all three groups: a combining accent
    // passes, an underscore does not.
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool isWhiteSpace(int32_t c)
{
    return u_isUWhiteSpace(c);
}

std::u16string_view trim(std::u16string_view s)
{
    auto r = contentRange(s, {0, int32_t(s.size())});
    return r ? slice(s, *r) : std::u16string_view();
}

std::optional<TextRange> contentRange(std::u16string_view text, TextRange range)
{
    int32_t start = range.location;
    int32_t end = range.end();
    while (start < end) {
        // U16_NEXT moves the scratch index past a whole code point, and start follows only when
        // that was white space, so a surrogate pair is never split.
        int32_t i = start;
        UChar32 c;
        U16_NEXT(text.data(), i, end, c);
        if (!isWhiteSpace(c)) break;
        start = i;
    }
    // Going backwards stops at start, so an all-blank range ends with start == end and yields
    // none. For " a " and {0, 3}, start becomes 1 and end 2, which gives {1, 1}.
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U16_PREV(text.data(), start, i, c);
        if (!isWhiteSpace(c)) break;
        end = i;
    }
    if (start >= end) return std::nullopt;
    return TextRange{start, end - start};
}

namespace {
std::u16string fromUnicodeString(const icu::UnicodeString& s)
{
    return std::u16string(s.getBuffer(), size_t(s.length()));
}
} // namespace

std::u16string upper(std::u16string_view s)
{
    icu::UnicodeString u(s.data(), int32_t(s.size()));
    // The root locale keeps the result the same for every user; Turkish rules would turn i into a
    // dotted capital.
    u.toUpper(icu::Locale::getRoot());
    return fromUnicodeString(u);
}

std::u16string lower(std::u16string_view s)
{
    // Most words the detectors lower are Latin-1, whose lower case needs no case mapping.
    if (std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x100; })) {
        std::u16string out(s);
        for (char16_t& c : out) c = latin1Lower(c);
        return out;
    }
    // Beyond Latin-1 a mapping can depend on context (a final Σ) or change the length (İ becomes
    // two units), so ICU gets the whole text at once.
    icu::UnicodeString u(s.data(), int32_t(s.size()));
    u.toLower(icu::Locale::getRoot());
    return fromUnicodeString(u);
}

std::u16string foldCase(std::u16string_view s)
{
    icu::UnicodeString u(s.data(), int32_t(s.size()));
    u.foldCase(U_FOLD_CASE_DEFAULT);
    return fromUnicodeString(u);
}

std::optional<std::u16string_view> foldCharacter(std::u16string_view units, char16_t (&buffer)[8])
{
    UErrorCode status = U_ZERO_ERROR;
    // A result longer than the buffer is an ICU failure and gives none. The returned view points
    // into the caller's buffer and lasts only until that is reused.
    const int32_t length = u_strFoldCase(buffer, 8, units.data(), int32_t(units.size()), U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return std::u16string_view(buffer, size_t(length));
}

std::u16string nfc(std::u16string_view s)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n) fatal("cannot load NFC data");
    icu::UnicodeString out = n->normalize(view(s), status);
    if (U_FAILURE(status)) return std::u16string(s);
    return fromUnicodeString(out);
}

std::u16string nfkc(std::u16string_view s)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
    if (U_FAILURE(status) || !n) fatal("cannot load NFKC data");
    const icu::UnicodeString out = n->normalize(view(s), status);
    if (U_FAILURE(status)) return std::u16string(s);
    return fromUnicodeString(out);
}

std::u16string caselessKey(std::u16string_view s)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status) || !nfd) fatal("cannot load NFD data");
    // É and E with a combining acute both end as e with that acute. Folding can undo the
    // decomposed form, hence the second pass. ICU calls do nothing once status holds a failure, so
    // one check after both is enough.
    icu::UnicodeString key = nfd->normalize(view(s), status);
    key.foldCase();
    key = nfd->normalize(key, status);
    if (U_FAILURE(status)) return std::u16string(s);
    return fromUnicodeString(key);
}

bool codePointLess(std::u16string_view a, std::u16string_view b)
{
    // The true asks for code point order: U+1F600 then sorts after U+FF5E, although its lead unit
    // 0xD83D is the smaller one.
    return u_strCompare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()), true) < 0;
}

size_t utf8Length(std::u16string_view s)
{
    // The cases must match those of appendUtf8, which writes a long text through a raw pointer
    // into exactly this many bytes. "aé€" gives 1 + 2 + 3 = 6.
    size_t bytes = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x80) bytes += 1;
        else if (c < 0x800) bytes += 2;
        else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) bytes += 4, ++i;
        else bytes += 3;  // the rest of the plane, and a lone surrogate as U+FFFD
    }
    return bytes;
}

void appendUtf8(std::u16string_view s, std::string& out)
{
    const size_t at = out.size();
    // A short text (a line, a word) is written into room for its longest encoding, three
    // bytes a unit; a long one is measured first rather than held three times over.
    constexpr size_t kWrittenAtOnceUpTo = 4096;
    // Three bytes a unit is enough because a surrogate pair takes four bytes for two units. The
    // resize may move the storage, so put is taken after it.
    out.resize(at + (s.size() <= kWrittenAtOnceUpTo ? 3 * s.size() : utf8Length(s)));
    char* put = out.data() + at;
    const char16_t* p = s.data();
    const char16_t* const end = p + s.size();
    while (p < end) {
        // Most text is ASCII: four units at a time while all four are, then one by one.
        for (uint64_t four; end - p >= 4; p += 4, put += 4) {
            std::memcpy(&four, p, sizeof four);
            // The mask finds any unit of 0x80 or more. Breaking out leaves p and put where they
            // were, so the loop below goes over these four again.
            if (four & 0xFF80FF80FF80FF80u) break;
            put[0] = char(p[0]);
            put[1] = char(p[1]);
            put[2] = char(p[2]);
            put[3] = char(p[3]);
        }
        while (p < end && *p < 0x80) *put++ = char(*p++);
        if (p == end) break;
        uint32_t c = *p++;
        if (c >= 0xD800 && c <= 0xDFFF) {
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A lone surrogate leaves the
            // unit after it unread.
            if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
            else c = 0xFFFD;
        }
        // Each branch writes all but the last byte, which the shared line below adds: é (0xE9)
        // becomes 0xC3, then 0xA9.
        if (c < 0x800) {
            *put++ = char(0xC0 | c >> 6);
        } else if (c < 0x10000) {
            *put++ = char(0xE0 | c >> 12);
            *put++ = char(0x80 | (c >> 6 & 0x3F));
        } else {
            *put++ = char(0xF0 | c >> 18);
            *put++ = char(0x80 | (c >> 12 & 0x3F));
            *put++ = char(0x80 | (c >> 6 & 0x3F));
        }
        *put++ = char(0x80 | (c & 0x3F));
    }
    out.resize(size_t(put - out.data()));
}

std::string toUtf8(std::u16string_view s)
{
    std::string out;
    appendUtf8(s, out);
    return out;
}

std::u16string fromUtf8(std::string_view s)
{
    std::u16string out;
    if (s.empty()) return out;
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed = 0;
    u_strFromUTF8WithSub(nullptr, 0, &needed, s.data(), int32_t(s.size()), 0xFFFD, nullptr, &status);
    out.resize(size_t(needed));
    // The measuring call reports an overflow because it has no buffer; left in status, that would
    // make the second call do nothing.
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), needed, &needed, s.data(), int32_t(s.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::u16string();
    return out;
}

std::size_t graphemeCount(std::u16string_view s, std::size_t stopAfter)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) fatal("cannot create the grapheme iterator");
    const icu::UnicodeString text = view(s);
    it->setText(text);
    it->first();
    // With stopAfter 3, a text of ten clusters returns 4, enough to tell that there are more than
    // 3.
    std::size_t count = 0;
    while (count <= stopAfter && it->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

} // namespace hushmark::text
