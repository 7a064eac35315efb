// The whole user configuration, passed by value into every protection, and its
// settings file.
#pragma once

#include "engine/AtomicFile.h"
#include "engine/Category.h"
#include "engine/CustomFormat.h"
#include "engine/GlossaryRule.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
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

    // The schema that save() writes.
    static constexpr int settingsSchema = 5;

    // The first-start configuration: every category on and one sample rule (with a new
    // identifier on every call).
    static Preferences defaults();

    // A missing file (ENOENT, ENOTDIR) yields fresh defaults and writes nothing; any
    // other failure throws SettingsFileError.
    static Preferences load(const std::filesystem::path& file);

    // The settings file's content, migrated from older schemas. Throws SettingsFileError.
    static Preferences decode(std::string_view bytes);
    // Compact JSON in the current schema.
    std::string encode() const;

    // Writes the current schema atomically: missing folders are created 0700, the file
    // is 0600. Throws std::system_error. beforeReplace only serves tests.
    void save(const std::filesystem::path& file,
              const AtomicFile::BeforeReplace& beforeReplace = {}) const;

    friend bool operator==(const Preferences&, const Preferences&) = default;
};

// Where the settings file lives: $XDG_DATA_HOME/Quarn/Glossary.json, with
// ~/.local/share standing in for an unset or relative XDG_DATA_HOME. Throws
// SettingsFileError when there is no home folder to fall back on.
std::filesystem::path settingsFilePath();

} // namespace hushmark
