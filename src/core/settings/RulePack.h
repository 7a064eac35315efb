// Rule files: a user's glossary rules, detection categories and custom formats as one
// JSON file for another computer or user. Reading stays within fixed limits, and a
// merge only adds: it never switches anything off and refuses a file that contradicts
// an existing rule. Strict mode and the allowlist never travel in a rule file.
#pragma once

#include "core/engine/Preferences.h"
#include "core/engine/UserError.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace hushmark::RulePack {

inline constexpr size_t maximumFileBytes = 4'194'304;
inline constexpr size_t maximumRules = 512;
inline constexpr size_t maximumAliases = 4096;
inline constexpr size_t maximumAliasesPerRule = 64;
inline constexpr size_t maximumFieldBytes = 256;  // UTF-8 bytes of one alias or replacement

struct FailureCases {
    enum class Kind {
        invalidFormatRule, invalidFile, fileTooLarge, invalidFormat, unsupportedVersion,
        tooManyRules, invalidRule, duplicateRule, duplicateAlias, duplicateCategory, conflict
    };

    static const char* sentence(Kind kind);
};
using Failure = KindError<FailureCases>;

// Reads the rule file (".hushmark" or ".json", at most 4 MiB) and merges it into the
// current preferences, returning the result; `current` itself is never changed.
// Throws Failure, or std::system_error when the file system fails.
Preferences merging(const std::filesystem::path& file, const Preferences& current);

// The same merge over a rule file's bytes, already read.
Preferences mergingContent(std::string_view bytes, const Preferences& current);

// The rule file of these preferences: validated, sorted keys, pretty-printed, one
// final line feed. Throws Failure.
std::string encode(const Preferences& preferences);

// Writes encode(preferences) atomically to the file, which keeps the default
// permissions. Throws Failure, or std::system_error when the write fails.
void exportTo(const Preferences& preferences, const std::filesystem::path& file);

} // namespace hushmark::RulePack
