#include "engine/Preferences.h"

namespace hushmark {

Preferences Preferences::defaults()
{
    Preferences p;
    p.enabled = CategorySet::all();
    return p;
}

Preferences Preferences::load(const std::filesystem::path&)
{
    return defaults();
}

void Preferences::save(const std::filesystem::path&) const {}

} // namespace hushmark
