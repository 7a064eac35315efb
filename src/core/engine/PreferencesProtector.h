// The protector the application and the command-line tool build from the user's
// preferences: the rules, the categories, the allowlist, the formats and strict mode of
// one Preferences, with the findings of a local model added when one is chosen.
#pragma once

#include "core/engine/ModelSpan.h"
#include "core/engine/Preferences.h"
#include "core/engine/Protection.h"

#include <functional>
#include <string_view>
#include <vector>

namespace hushmark {

// A text's protection under the preferences, with a model's findings added.
Protection protectWith(const Preferences& preferences, std::u16string_view text,
                       const std::vector<ModelSpan>& extra = {});

// The findings of the chosen local model for one text; may throw.
using ModelFindings = std::function<std::vector<ModelSpan>(std::u16string_view text)>;

// Protects with the preferences (copied) and, when `model` is set, its findings. A model
// that throws gives Protection::modelFailure(), never the rules alone: the user chose
// the model and would not notice that its findings are missing.
Protector preferencesProtector(Preferences preferences, ModelFindings model = {});

} // namespace hushmark
