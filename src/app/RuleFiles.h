// Where the session reads and writes rule files.
#pragma once

#include "engine/Preferences.h"

#include <filesystem>

namespace hushmark::RuleFiles {

// The preferences with the rule file merged in; throws a UserError or a file error.
Preferences merging(const std::filesystem::path& file, const Preferences& current);
// Writes the preferences as a rule file, atomically; throws like merging.
void write(const Preferences& preferences, const std::filesystem::path& file);

} // namespace hushmark::RuleFiles
