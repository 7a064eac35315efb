// Feeds arbitrary bytes to the rule-file reader and merge, as a hostile rule file
// would arrive. Besides crashes it checks that a merge only adds and that what it
// produces can be exported and read back unchanged.
#include "core/settings/RulePack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace hushmark;

namespace {

// A fixed starting point with one rule in each replacement mode, one of them disabled, so a merge
// has existing values of several kinds to preserve.
Preferences currentPreferences()
{
    Preferences p;
    p.strict = true;
    p.rules = {
        GlossaryRule{*Uuid::parse("00000000-0000-4000-8000-000000000001"), {u"Fictionex", u"FNX"},
                     ReplacementMode::code, u"BLUE", true},
        GlossaryRule{*Uuid::parse("00000000-0000-4000-8000-000000000002"), {u"Project Lark"},
                     ReplacementMode::tag, u"Project Lark", true},
        GlossaryRule{*Uuid::parse("00000000-0000-4000-8000-000000000003"), {u"Jane Roe"},
                     ReplacementMode::mask, u"", false},
    };
    p.enabled = {Category::person, Category::email};
    p.formats = {CustomFormat{CustomFormat::Kind::prefix, Category::identifier, u"CASE-"}};
    p.allowlist = {u"Berlin"};
    return p;
}

// Compares by position: current rules and formats must remain, in order, at the front of the
// merged lists, and anything new may only follow them.
bool onlyAdds(const Preferences& merged, const Preferences& current)
{
    if (merged.strict != current.strict || merged.allowlist != current.allowlist) return false;
    // Must come before the loop and the last std::equal, which read the merged lists as far as the
    // current ones reach.
    if (merged.rules.size() < current.rules.size() || merged.formats.size() < current.formats.size()) return false;
    for (size_t i = 0; i < current.rules.size(); ++i) {
        const GlossaryRule& before = current.rules[i];
        const GlossaryRule& after = merged.rules[i];
        // A rule may only gain aliases at its end: Fictionex, FNX may become Fictionex, FNX, Lark,
        // but not FNX, Fictionex. The size test also keeps std::equal within the merged aliases.
        if (after.id != before.id || after.mode != before.mode || after.replacement != before.replacement ||
            after.isEnabled != before.isEnabled || after.aliases.size() < before.aliases.size() ||
            !std::equal(before.aliases.begin(), before.aliases.end(), after.aliases.begin()))
            return false;
    }
    // Categories are tested by membership, so extra enabled ones are accepted.
    for (Category c : current.enabled.members())
        if (!merged.enabled.contains(c)) return false;
    return std::equal(current.formats.begin(), current.formats.end(), merged.formats.begin());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Preferences current = currentPreferences();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Preferences merged = RulePack::mergingContent(bytes, current);
        if (!onlyAdds(merged, current)) std::abort();
        // Merging an export of the merged preferences into those same preferences must change
        // nothing, so rules, aliases and formats already present must not be added twice.
        if (RulePack::mergingContent(RulePack::encode(merged), merged) != merged) std::abort();
    } catch (const RulePack::Failure&) {
    }
    return 0;
}
