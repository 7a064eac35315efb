#include "core/engine/Preferences.h"

namespace hushmark {

Preferences Preferences::defaults()
{
    Preferences p;
    p.enabled = CategorySet::all();
    // A made-up company, so the sample shows how a rule looks without ever matching a
    // real name in the user's text. The abbreviation "FNX" is the one the main window's
    // sample letter uses, so trying the example shows the rule at work.
    p.rules.push_back(GlossaryRule{
        Uuid::random(),
        {u"Fictionex Holdings Incorporated", u"Fictionex Holdings Inc", u"Fictionex Holdings",
         u"Fictionex Hldgs", u"Fictionex", u"FNX Holdings", u"FNX"},
        ReplacementMode::code,
        u"BLUE",
        true});
    return p;
}

} // namespace hushmark
