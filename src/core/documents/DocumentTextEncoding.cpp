/*
 * Turns bytes of five Unicode encodings into UTF-16. The byte-order mark picks the encoding and is
 * cut off, then one strict decoder takes the rest and gives up at the first malformed unit, so no
 * partial text is returned. UTF-8 goes through one walker that either writes units or only
 * validates and counts them, which keeps decoding and the validity check on the same rule.
 */
#include "core/documents/DocumentTextEncoding.h"

#include "core/engine/Unicode.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace hushmark::DocumentTextEncoding {
namespace {

bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Expects a scalar value: the caller must already have refused surrogates and values past
// U+10FFFF, since neither is checked here.
void appendScalar(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(char16_t(c));
    } else {
        // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200,
        // give DE00.
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

// Well-formed UTF-8 as Unicode defines it: no overlong forms, no encoded surrogates,
// nothing past U+10FFFF. Writes UTF-16 to out when it is given (room for one unit per
// byte), and returns the units written, or none when the bytes are not well-formed.
std::optional<size_t> walkUtf8(ByteView b, char16_t* out)
{
    const size_t n = b.size();
    const uint8_t* p = b.data();
    size_t i = 0, written = 0;
    while (i < n) {
        // Runs of ASCII dominate markup and most prose; take them eight bytes at a time.
        while (i + 8 <= n) {
            // memcpy permits a load from any alignment. The mask tests the top bit of all eight
            // bytes, so byte order does not matter; one set bit hands over to the single-character
            // path below.
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080u) break;
            if (out)
                for (int k = 0; k < 8; ++k) out[written + size_t(k)] = p[i + size_t(k)];
            i += 8;
            written += 8;
        }
        if (i >= n) break;
        const uint8_t lead = p[i];
        if (lead < 0x80) {
            if (out) out[written] = lead;
            ++written;
            ++i;
            continue;
        }
        int extra;
        // Only the second byte needs tighter bounds. E0 below A0 and F0 below 90 would be
        // overlong, ED above 9F would encode a surrogate, and F4 above 8F would pass U+10FFFF.
        // Leads C0 and C1 are always overlong and fall to the final else.
        uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
        char32_t c;
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            c = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            c = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return std::nullopt;
        }
        // Must come before any continuation byte is read: E2 82 at the end has two bytes left but
        // needs three, so it is refused.
        if (n - i <= size_t(extra)) return std::nullopt;
        if (p[i + 1] < low || p[i + 1] > high) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t t = p[i + size_t(k)];
            if ((t & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (t & 0x3F);
        }
        if (c < 0x10000) {
            if (out) out[written] = char16_t(c);
            written += 1;
        } else {
            if (out) {
                out[written] = char16_t(0xD800 + ((c - 0x10000) >> 10));
                out[written + 1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
            written += 2;
        }
        i += size_t(extra) + 1;
    }
    return written;
}

std::optional<std::u16string> decodeUtf8Strict(ByteView b)
{
    // One unit per byte is enough, because one to three bytes yield one unit and four bytes yield
    // two. The resize below therefore only shrinks.
    std::u16string out(b.size(), u'\0');
    const std::optional<size_t> written = walkUtf8(b, out.data());
    if (!written) return std::nullopt;
    out.resize(*written);
    return out;
}

std::optional<std::u16string> decodeUtf16(ByteView b, bool bigEndian)
{
    if (b.size() % 2 != 0) return std::nullopt;
    std::u16string out;
    out.reserve(b.size() / 2);
    const size_t n = b.size() / 2;
    auto unit = [&](size_t k) -> char16_t {
        const uint8_t x = b[2 * k], y = b[2 * k + 1];
        return bigEndian ? char16_t(x << 8 | y) : char16_t(y << 8 | x);
    };
    for (size_t k = 0; k < n; ++k) {
        const char16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate in the last unit has no partner; testing this first keeps unit(k +
            // 1) inside the bytes.
            if (k + 1 == n) return std::nullopt;
            const char16_t v = unit(k + 1);
            if (v < 0xDC00 || v > 0xDFFF) return std::nullopt;
            out.push_back(u);
            out.push_back(v);
            // Steps over the low surrogate just copied, which the next pass would otherwise refuse
            // as unpaired.
            ++k;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

std::optional<std::u16string> decodeUtf32(ByteView b, bool bigEndian)
{
    if (b.size() % 4 != 0) return std::nullopt;
    std::u16string out;
    out.reserve(b.size() / 4);
    for (size_t i = 0; i < b.size(); i += 4) {
        const char32_t c = bigEndian
            ? char32_t(b[i]) << 24 | char32_t(b[i + 1]) << 16 | char32_t(b[i + 2]) << 8 | b[i + 3]
            : char32_t(b[i + 3]) << 24 | char32_t(b[i + 2]) << 16 | char32_t(b[i + 1]) << 8 | b[i];
        if (c > 0x10FFFF || isSurrogate(c)) return std::nullopt;
        appendScalar(out, c);
    }
    return out;
}

bool startsWith(ByteView b, std::initializer_list<uint8_t> prefix)
{
    if (b.size() < prefix.size()) return false;
    size_t i = 0;
    for (uint8_t p : prefix)
        if (b[i++] != p) return false;
    return true;
}

} // namespace

Detected detect(ByteView bytes)
{
    // The UTF-32 marks must be tried first: FF FE 00 00 also begins with the UTF-16 little-endian
    // mark FF FE.
    if (startsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})) return {Encoding::utf32BigEndian, 4};
    if (startsWith(bytes, {0xFF, 0xFE, 0x00, 0x00})) return {Encoding::utf32LittleEndian, 4};
    if (startsWith(bytes, {0xFE, 0xFF})) return {Encoding::utf16BigEndian, 2};
    if (startsWith(bytes, {0xFF, 0xFE})) return {Encoding::utf16LittleEndian, 2};
    return {Encoding::utf8, startsWith(bytes, {0xEF, 0xBB, 0xBF}) ? 3u : 0u};
}

std::optional<std::u16string> decode(ByteView bytes)
{
    const Detected detected = detect(bytes);
    // The mark was matched in these bytes, so the offset cannot pass their end; input holding only
    // a mark decodes to empty text.
    const ByteView rest = bytes.subspan(detected.markBytes);
    switch (detected.encoding) {
    case Encoding::utf32BigEndian: return decodeUtf32(rest, true);
    case Encoding::utf32LittleEndian: return decodeUtf32(rest, false);
    case Encoding::utf16BigEndian: return decodeUtf16(rest, true);
    case Encoding::utf16LittleEndian: return decodeUtf16(rest, false);
    case Encoding::utf8: return decodeUtf8Strict(rest);
    }
    return std::nullopt;
}

bool isUtf8(ByteView bytes) { return walkUtf8(bytes, nullptr).has_value(); }

std::size_t utf8Length(std::u16string_view s) { return text::utf8Length(s); }

} // namespace hushmark::DocumentTextEncoding
