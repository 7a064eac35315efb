#include "engine/GlossaryRule.h"

namespace hushmark {

std::string_view rawValue(ReplacementMode mode)
{
    switch (mode) {
    case ReplacementMode::code: return "code";
    case ReplacementMode::tag: return "tag";
    case ReplacementMode::mask: return "mask";
    }
    return "code";
}

std::optional<ReplacementMode> replacementModeFromRaw(std::string_view raw)
{
    for (ReplacementMode m : kAllReplacementModes)
        if (rawValue(m) == raw) return m;
    return std::nullopt;
}

} // namespace hushmark
