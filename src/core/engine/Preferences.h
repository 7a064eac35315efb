// The whole user configuration, passed by value into every protection, and its
// settings file.
#pragma once

#include "engine/Category.h"
#include "engine/CustomFormat.h"
#include "engine/GlossaryRule.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace hushmark {

// Reading an existing settings file failed; protection pauses rather than run on
// incomplete rules.
class SettingsFileError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Preferences {
    bool strict = false;
    std::vector<GlossaryRule> rules;
    CategorySet enabled;
    std::vector<CustomFormat> formats;
    std::vector<std::u16string> allowlist;

    // The first-start configuration: every category on and one sample rule (with a new
    // identifier on every call).
    static Preferences defaults();

    // A missing file (ENOENT, ENOTDIR) yields fresh defaults; any other failure throws
    // SettingsFileError.
    static Preferences load(const std::filesystem::path& file);

    // Writes the current schema atomically: 0700 folder, 0600 file. Throws std::system_error.
    void save(const std::filesystem::path& file) const;

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

} // namespace hushmark
