// A location and a length in UTF-16 code units: the one way the engine, the documents
// layer and the application address text. Ranges produced by the engine are always
// aligned to grapheme clusters.
#pragma once

#include <compare>
#include <cstdint>

namespace hushmark {

struct TextRange {
    int32_t location = 0;
    int32_t length = 0;

    constexpr int32_t end() const { return location + length; }
    constexpr bool contains(int32_t index) const { return index >= location && index < end(); }
    constexpr bool intersects(const TextRange& other) const
    {
        return location < other.end() && other.location < end();
    }
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
    friend constexpr auto operator<=>(const TextRange&, const TextRange&) = default;
};

} // namespace hushmark
