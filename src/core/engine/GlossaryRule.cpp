#include "core/engine/GlossaryRule.h"

#include "core/engine/Text.h"

#include <unicode/utf16.h>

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
    auto flush = [&] {
        if (piece.empty()) return;
        if (!label.empty()) label.push_back(u'_');
        label += piece;
        piece.clear();
    };
    int32_t i = 0;
    const int32_t n = int32_t(up.size());
    while (i < n) {
        const int32_t start = i;
        UChar32 c;
        U16_NEXT(up.data(), i, n, c);
        if (text::isWordScalar(c)) piece.append(up, size_t(start), size_t(i - start));
        else flush();
    }
    flush();
    return label;
}

} // namespace hushmark
