// Small builders shared by the engine tests.
#pragma once

#include "core/engine/GlossaryRule.h"
#include "core/engine/Protection.h"
#include "core/engine/Redactor.h"
#include "core/engine/Text.h"

#include <string>
#include <vector>

namespace hushmark::testing {

inline std::u16string u(std::string_view utf8)
{
    return text::fromUtf8(utf8);
}

inline std::string utf8(std::u16string_view s)
{
    return text::toUtf8(s);
}

inline GlossaryRule rule(std::vector<std::u16string> aliases, ReplacementMode mode, std::u16string replacement,
                         bool enabled = true)
{
    return GlossaryRule{Uuid::random(), std::move(aliases), mode, std::move(replacement), enabled};
}

// A tagger that reports nothing, so tests see only the candidates they set up.
class SilentTagger final : public NameTagger {
public:
    std::vector<NamedToken> tag(std::u16string_view, std::span<const LanguageHint>) const override { return {}; }
};

inline const NameTagger& silentTagger()
{
    static const SilentTagger tagger;
    return tagger;
}

// Protect with glossary rules and model spans, enabling only the spans' categories so
// that the built-in detectors stay out of the way (tests pick texts they ignore).
inline Protection protectWith(std::u16string_view input, const std::vector<GlossaryRule>& rules,
                              const std::vector<ModelSpan>& spans = {}, const std::vector<std::u16string>& allowlist = {})
{
    CategorySet enabled;
    for (const auto& s : spans) enabled.insert(s.category);
    return Redactor::protect(input, rules, enabled, allowlist, spans, {}, false, silentTagger());
}

} // namespace hushmark::testing
