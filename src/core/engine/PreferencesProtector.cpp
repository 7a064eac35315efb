/*
 * Binds the preferences and an optional model into one callable that hands each text to
 * Redactor::protect, with the model's spans beside the rules.
 */
#include "core/engine/PreferencesProtector.h"

#include "core/engine/Redactor.h"

namespace hushmark {

Protection protectWith(const Preferences& preferences, std::u16string_view text, const std::vector<ModelSpan>& extra)
{
    return Redactor::protect(text, preferences.rules, preferences.enabled, preferences.allowlist, extra,
                             preferences.formats, preferences.strict);
}

Protector preferencesProtector(Preferences preferences, ModelFindings model)
{
    return [preferences = std::move(preferences), model = std::move(model)](std::u16string_view text) {
        std::vector<ModelSpan> spans;
        // Calling an empty std::function throws, so without a model the spans simply stay empty.
        if (model) {
            try {
                spans = model(text);
            } catch (...) {
                return Protection::modelFailure();
            }
        }
        return protectWith(preferences, text, spans);
    };
}

} // namespace hushmark
