// The whole user configuration, passed by value into every protection. Storing it in
// the settings file is the settings layer's job (settings/SettingsFile.h).
#pragma once

#include "core/engine/Category.h"
#include "core/engine/CustomFormat.h"
#include "core/engine/GlossaryRule.h"

#include <string>
#include <vector>

namespace hushmark {

struct Preferences {
    bool strict = false;
    std::vector<GlossaryRule> rules;
    CategorySet enabled;
    std::vector<CustomFormat> formats;
    std::vector<std::u16string> allowlist;

    // The first-start configuration: every category on and one sample rule (with a new
    // identifier on every call).
    static Preferences defaults();

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

} // namespace hushmark
