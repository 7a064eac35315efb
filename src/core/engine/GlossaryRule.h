// One user glossary rule: the aliases of a person, organization or project and how
// they are replaced.
#pragma once

#include "core/engine/Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

enum class ReplacementMode { code, tag, mask };

inline constexpr ReplacementMode kAllReplacementModes[] = {
    ReplacementMode::code, ReplacementMode::tag, ReplacementMode::mask};

std::string_view rawValue(ReplacementMode mode);
std::optional<ReplacementMode> replacementModeFromRaw(std::string_view raw);

struct GlossaryRule {
    Uuid id;
    std::vector<std::u16string> aliases;
    ReplacementMode mode = ReplacementMode::code;
    std::u16string replacement;  // code name (code mode) or source of the tag label (tag mode)
    bool isEnabled = true;

    friend bool operator==(const GlossaryRule&, const GlossaryRule&) = default;
};

// The label of a tag-mode rule as the user sees it: upper-cased (root locale), cut at
// every character that is not a letter, mark or number, the pieces joined by "_".
// Empty when nothing is left; replacement tokens then fall back to "GLOSSARY".
std::u16string ruleTagLabel(std::u16string_view replacement);
inline constexpr std::u16string_view kFallbackTagLabel = u"GLOSSARY";
// The label a tag-mode rule's replacement tokens carry: its ruleTagLabel, or
// kFallbackTagLabel when that is empty.
std::u16string tokenTagLabel(std::u16string_view replacement);

} // namespace hushmark
