/*
 * Converts replacement modes to and from their text names, and turns a rule's replacement text
 * into a tag label. Both directions rely on rawValue's switch, and parsing tries the modes in
 * kAllReplacementModes only.
 */
#include "core/engine/GlossaryRule.h"

#include "core/engine/Unicode.h"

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

std::u16string ruleTagLabel(std::u16string_view replacement)
{
    const std::u16string up = text::upper(replacement);
    std::u16string label;
    std::u16string piece;
    // Ends the current piece. An empty piece adds nothing, so runs of separators and those at
    // either end leave no stray underscore: "Acme & Co." gives "ACME_CO".
    auto flush = [&] {
        if (piece.empty()) return;
        if (!label.empty()) label.push_back(u'_');
        label += piece;
        piece.clear();
    };
    for (const text::CodePoint c : text::codePoints(up)) {
        if (text::isWordScalar(c.value)) piece.append(up, size_t(c.start), size_t(c.end - c.start));
        else flush();
    }
    flush();
    return label;
}

std::u16string tokenTagLabel(std::u16string_view replacement)
{
    std::u16string label = ruleTagLabel(replacement);
    return label.empty() ? std::u16string(kFallbackTagLabel) : label;
}

} // namespace hushmark
