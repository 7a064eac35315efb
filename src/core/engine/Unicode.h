// The text helpers every layer may use: UTF-8 and UTF-16 conversion, trimming, case
// mapping, normalisation, code-point order and character classes, all as the engine
// applies them. No ICU types; the engine's own ICU helpers are in Text.h.
#pragma once

#include "core/engine/TextRange.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hushmark::text {

// Reports the message on the standard error and aborts: for data that ships with the
// program (ICU tables, built-in patterns) and is missing.
[[noreturn]] void fatal(const char* message);

// Lone surrogates become U+FFFD; invalid UTF-8 becomes U+FFFD.
std::string toUtf8(std::u16string_view s);
// The length of toUtf8(s) in bytes.
size_t utf8Length(std::u16string_view s);
// toUtf8 written after what `out` holds, so that a caller converting many short texts
// reuses one buffer.
void appendUtf8(std::u16string_view s, std::string& out);
std::u16string fromUtf8(std::string_view s);

// Letter, mark or number by general category (L, M, N) — not ICU's \w. Takes a code point.
bool isWordScalar(int32_t c);
// The White_Space property (newlines included; no-break spaces included).
bool isWhiteSpace(int32_t c);

// Trimmed of White_Space at both ends.
std::u16string_view trim(std::u16string_view s);
// The range trimmed of White_Space at both ends; none when it is all white space.
std::optional<TextRange> contentRange(std::u16string_view text, TextRange range);

inline std::u16string_view slice(std::u16string_view text, TextRange r)
{
    return text.substr(size_t(r.location), size_t(r.length));
}

// ASCII letters to the other case; every other unit as it is.
inline char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}
inline char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

// Lower case of a Latin-1 unit (below U+0100), one unit to one without context: the
// capitals but × one place up, the rest as it is.
inline char16_t latin1Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? char16_t(c + 32) : c;
}

// Full case folding of a Latin-1 unit, the common case in German words, without ICU:
// its lower case, but ß to "ss" and µ to μ.
inline std::u16string_view foldLatin1(char16_t c, char16_t (&buffer)[2])
{
    if (c == 0xDF) return u"ss";
    if (c == 0xB5) return u"\u03BC";
    buffer[0] = latin1Lower(c);
    return {buffer, 1};
}

// Full case mappings in the root locale (ß -> SS), and default case folding.
std::u16string upper(std::u16string_view s);
std::u16string lower(std::u16string_view s);
std::u16string foldCase(std::u16string_view s);
// Default full case folding of the units of one character (one code point), into
// buffer: what case-insensitive matching compares it as. None when ICU fails.
std::optional<std::u16string_view> foldCharacter(std::u16string_view units, char16_t (&buffer)[8]);

// Canonical composition, used for allowlist membership only.
std::u16string nfc(std::u16string_view s);
// Compatibility composition (NFKC).
std::u16string nfkc(std::u16string_view s);
// Canonical caseless key: decomposed, case-folded and decomposed again; two texts are
// equal without regard to case or composition when their keys are.
std::u16string caselessKey(std::u16string_view s);

// Orders by code point (not by UTF-16 code unit).
bool codePointLess(std::u16string_view a, std::u16string_view b);

// The number of grapheme clusters, counted no further than one past `stopAfter`.
std::size_t graphemeCount(std::u16string_view s, std::size_t stopAfter);

// One code point of a text: its value (a lone surrogate stands for itself) and the code
// units [start, end) it takes.
struct CodePoint {
    int32_t value;
    int32_t start;
    int32_t end;
};

// The code points of a text in order, for a range-for:
//   for (const text::CodePoint c : text::codePoints(s)) ...
class CodePoints {
public:
    class Iterator {
    public:
        Iterator(std::u16string_view s, int32_t at) : s_(s), at_(at) {}
        CodePoint operator*() const
        {
            const char16_t lead = s_[size_t(at_)];
            if (lead >= 0xD800 && lead <= 0xDBFF && at_ + 1 < int32_t(s_.size())) {
                const char16_t trail = s_[size_t(at_ + 1)];
                if (trail >= 0xDC00 && trail <= 0xDFFF)
                    return {0x10000 + ((int32_t(lead) - 0xD800) << 10) + (int32_t(trail) - 0xDC00), at_, at_ + 2};
            }
            return {int32_t(lead), at_, at_ + 1};
        }
        Iterator& operator++()
        {
            at_ = (**this).end;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at_ != other.at_; }

    private:
        std::u16string_view s_;
        int32_t at_;
    };

    explicit CodePoints(std::u16string_view s) : s_(s) {}
    Iterator begin() const { return Iterator(s_, 0); }
    Iterator end() const { return Iterator(s_, int32_t(s_.size())); }

private:
    std::u16string_view s_;
};

inline CodePoints codePoints(std::u16string_view s)
{
    return CodePoints(s);
}

} // namespace hushmark::text
