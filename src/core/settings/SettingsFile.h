// The settings file that holds the user's Preferences: reading it with the migration of
// older schemas, writing it atomically and privately, and where it lives.
#pragma once

#include "core/engine/Preferences.h"
#include "core/files/AtomicFile.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace hushmark {

// Reading an existing settings file failed; protection pauses rather than run on
// incomplete rules.
class SettingsFileError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace SettingsFile {

// The schema that save() writes.
inline constexpr int schema = 5;

// A missing file (ENOENT, ENOTDIR) yields fresh defaults and writes nothing; any
// other failure throws SettingsFileError.
Preferences load(const std::filesystem::path& file);

// The settings file's content, migrated from older schemas. Throws SettingsFileError.
Preferences decode(std::string_view bytes);
// Compact JSON in the current schema.
std::string encode(const Preferences& preferences);

// Writes the current schema atomically: missing folders are created 0700, the file
// is 0600. Throws std::system_error. beforeReplace only serves tests.
void save(const Preferences& preferences, const std::filesystem::path& file,
          const AtomicFile::BeforeReplace& beforeReplace = {});

} // namespace SettingsFile

// Where the settings file lives: $XDG_DATA_HOME/Quarn/Glossary.json, with
// ~/.local/share standing in for an unset or relative XDG_DATA_HOME. Throws
// SettingsFileError when there is no home folder to fall back on.
std::filesystem::path settingsFilePath();

} // namespace hushmark
