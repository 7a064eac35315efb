// What the Allowlist tab accepts: a typed exception becomes an entry when, trimmed, it
// is not empty, at most 256 characters long, a single line and not saved already.
// Entries compare as the engine's allowlist does: case-sensitive, canonical forms equal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::AllowlistDraft {

// Characters are grapheme clusters, so a flag or an accented letter counts once.
inline constexpr int maximumCharacters = 256;

// The entry the draft adds to these entries; none when the draft is not valid.
std::optional<std::u16string> entry(std::u16string_view draft, const std::vector<std::u16string>& entries);
// The entries without every one equal to the given text.
std::vector<std::u16string> removing(const std::vector<std::u16string>& entries, std::u16string_view text);

} // namespace hushmark::AllowlistDraft
