#include "engine/Preferences.h"

namespace hushmark {

Preferences Preferences::defaults()
{
    Preferences p;
    p.enabled = CategorySet::all();
    // A made-up company, so the sample shows how a rule looks without ever matching a
    // real name in the user's text.
    p.rules.push_back(GlossaryRule{
        Uuid::random(),
        {u"Fictionex Holdings Incorporated", u"Fictionex Holdings Inc", u"Fictionex Holdings",
         u"Fictionex Hldgs", u"Fictionex", u"FNX Holdings", u"FNXH"},
        ReplacementMode::code,
        u"BLUE",
        true});
    return p;
}

} // namespace hushmark
