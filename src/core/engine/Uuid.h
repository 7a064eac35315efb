// A 128-bit identifier in the standard textual 8-4-4-4-12 form, written in upper case.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hushmark {

class Uuid {
public:
    Uuid() = default;  // the nil identifier
    explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier.
    static Uuid random();
    // Accepts the canonical form in either letter case; anything else yields none.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

} // namespace hushmark
