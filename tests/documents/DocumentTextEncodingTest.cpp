/*
 * Checks the decoding of raw bytes into UTF-16 by their byte order mark, with UTF-8 assumed when
 * there is none, and the two UTF-8 helpers for measuring and validating. Decoding is all or
 * nothing: a malformed sequence gives nullopt, never partial or repaired text.
 */
#include "core/documents/DocumentTextEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hushmark {
namespace {

struct DecodeCase {
    const char* what;
    Bytes bytes;
    // Nullopt means that the bytes must be refused; an empty string is a success, as for empty
    // input or a mark alone.
    std::optional<std::u16string> text;
};

TEST(DocumentTextEncoding, DecodesByTheByteOrderMark)
{
    // One character, but two UTF-16 units: D83D DE00, the pair spelled out in the UTF-16 rows.
    const std::u16string grin = u"\U0001F600";
    // FF FE begins both little-endian marks, so the four-byte one has to be tried first. FF FE 00
    // 00 'A' 00 is then UTF-32 with two bytes left over and is refused, although it would be valid
    // UTF-16. The row with NULs gives its length, since a plain literal would end at the first
    // one.
    const std::vector<DecodeCase> cases = {
        {"empty", {}, u""},
        {"ASCII", {'a', 'b', 'c'}, u"abc"},
        {"UTF-8 of every length", {0x41, 0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, u"A\u00E4\u20AC" + grin},
        {"UTF-8 noncharacter", {0xEF, 0xBF, 0xBF}, u"\uFFFF"},
        {"UTF-8 mark skipped", {0xEF, 0xBB, 0xBF, 'a'}, u"a"},
        {"only the first UTF-8 mark skipped", {0xEF, 0xBB, 0xBF, 0xEF, 0xBB, 0xBF}, u"\uFEFF"},
        {"Latin-1", {'G', 'r', 0xFC, 0xDF, 'e'}, std::nullopt},
        {"overlong two bytes", {0xC0, 0x80}, std::nullopt},
        {"overlong three bytes", {0xE0, 0x80, 0x80}, std::nullopt},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, std::nullopt},
        {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, std::nullopt},
        {"lead byte F5", {0xF5, 0x80, 0x80, 0x80}, std::nullopt},
        {"stray continuation", {'a', 0x80}, std::nullopt},
        {"truncated sequence", {'a', 0xE2, 0x82}, std::nullopt},
        {"lone FE", {0xFE}, std::nullopt},
        {"UTF-16 without a mark is UTF-8 with NUL", {'A', 0x00, 'B', 0x00}, std::u16string(u"A\0B\0", 4)},
        {"UTF-16BE", {0xFE, 0xFF, 0x00, 'A', 0xD8, 0x3D, 0xDE, 0x00}, u"A" + grin},
        {"UTF-16LE", {0xFF, 0xFE, 'A', 0x00, 0x3D, 0xD8, 0x00, 0xDE}, u"A" + grin},
        {"UTF-16 mark alone", {0xFE, 0xFF}, u""},
        {"UTF-16 odd length", {0xFE, 0xFF, 0x00, 'A', 0x00}, std::nullopt},
        {"UTF-16 lone high surrogate at the end", {0xFF, 0xFE, 'A', 0x00, 0x3D, 0xD8}, std::nullopt},
        {"UTF-16 high surrogate before a letter", {0xFF, 0xFE, 0x3D, 0xD8, 'A', 0x00}, std::nullopt},
        {"UTF-16 lone low surrogate", {0xFE, 0xFF, 0xDE, 0x00, 0x00, 'A'}, std::nullopt},
        {"UTF-32BE", {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 'A', 0x00, 0x01, 0xF6, 0x00}, u"A" + grin},
        {"UTF-32LE", {0xFF, 0xFE, 0x00, 0x00, 'A', 0x00, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00}, u"A" + grin},
        {"FF FE 00 00 is always UTF-32LE", {0xFF, 0xFE, 0x00, 0x00, 'A', 0x00, 0x00, 0x00}, u"A"},
        {"UTF-16LE text starting with U+0000", {0xFF, 0xFE, 0x00, 0x00, 'A', 0x00}, std::nullopt},
        {"UTF-32 length not a multiple of 4", {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00}, std::nullopt},
        {"UTF-32 past U+10FFFF", {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x11, 0x00, 0x00}, std::nullopt},
        {"UTF-32 surrogate", {0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0xD8, 0x00}, std::nullopt},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(DocumentTextEncoding::decode(c.bytes), c.text) << c.what;
}

TEST(DocumentTextEncoding, MeasuresUtf8)
{
    // One, two, three and four bytes: 10 in all, from five UTF-16 units.
    EXPECT_EQ(DocumentTextEncoding::utf8Length(u"A\u00E4\u20AC\U0001F600"), 10u);
    // A lone surrogate counts as three bytes, so 1 + 3 + 1 = 5, and measuring does not fail on it.
    EXPECT_EQ(DocumentTextEncoding::utf8Length(std::u16string{u'a', char16_t(0xD800), u'b'}), 5u);
    EXPECT_TRUE(DocumentTextEncoding::isUtf8(Bytes{0xEF, 0xBB, 0xBF, 'x', 0xF0, 0x9F, 0x98, 0x80}));
    // ED A0 80 would be the surrogate D800, which UTF-8 does not allow.
    EXPECT_FALSE(DocumentTextEncoding::isUtf8(Bytes{'x', 0xED, 0xA0, 0x80}));
}

} // namespace
} // namespace hushmark
