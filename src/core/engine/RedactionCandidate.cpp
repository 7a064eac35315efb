/*
 * Turns a detector hit into three strings: the category, a level and a wording for the evidence.
 */
#include "core/engine/RedactionCandidate.h"

namespace hushmark {

Finding RedactionCandidate::finding() const
{
    // Must come first: a glossary candidate carries structured evidence and category() falls back
    // to person, so the switch would report it as a person found by "Pattern".
    if (isGlossary()) return {u"glossary", u"High", u"Glossary"};
    std::u16string category = rawValueU16(this->category());
    switch (evidence) {
    case Evidence::strict: return {category, u"Low", u"Strict"};
    case Evidence::custom: return {category, u"High", u"Custom format"};
    case Evidence::structured: return {category, u"High", u"Pattern"};
    case Evidence::contextual: return {category, u"Medium", u"Context"};
    case Evidence::linguistic: return {category, u"Medium", u"Natural Language"};
    case Evidence::model: return {category, u"Medium", u"Local model"};
    }
    // Every enumerator returns above; only a value outside the enum gets here.
    return {category, u"", u""};
}

} // namespace hushmark
