#include "app/RuleFiles.h"

#include "engine/UserError.h"

namespace hushmark::RuleFiles {

// Until the rule-file format is linked in, every rule file is refused.
Preferences merging(const std::filesystem::path&, const Preferences&)
{
    throw UserError("Choose a valid Hushmark rule file.");
}

void write(const Preferences&, const std::filesystem::path&)
{
    throw UserError("Choose a .hushmark or .json rule file.");
}

} // namespace hushmark::RuleFiles
