/*
 * Turns the raw texts of the glossary editor into aliases, a verdict and finally a stored rule.
 * aliases() splits the text, validationIssue() compares those pieces with each other and with the
 * aliases of the other rules, and makeRule() builds the rule from the same pieces. Aliases are
 * compared by their caseless key but kept and shown as written.
 */
#include "app/settings/GlossaryDraft.h"

#include "core/engine/Unicode.h"


#include <unordered_set>

namespace hushmark {
namespace {

const std::u16string kRedacted = u"[REDACTED]";

// The separators of the alias text: the comma and every line break.
bool isAliasSeparator(char16_t c)
{
    switch (c) {
    case u',':
    case u'\n': case u'\v': case u'\f': case u'\r':
    case u'\u0085': case u'\u2028': case u'\u2029':
        return true;
    default:
        return false;
    }
}

std::u16string quoted(std::u16string_view text)
{
    std::u16string out = u"“";
    out += text;
    out += u"”";
    return out;
}

} // namespace

// Without a rule the members keep their default values. Otherwise the aliases are joined with line
// breaks, which aliases() splits at again.
GlossaryDraft::GlossaryDraft(const GlossaryRule* rule)
{
    if (!rule) return;
    ruleID = rule->id;
    for (size_t i = 0; i < rule->aliases.size(); ++i) {
        if (i > 0) aliasText += u'\n';
        aliasText += rule->aliases[i];
    }
    mode = rule->mode;
    replacement = rule->replacement;
}

std::vector<std::u16string> GlossaryDraft::aliases() const
{
    std::vector<std::u16string> out;
    const std::u16string_view all = aliasText;
    size_t start = 0;
    // Runs one step past the last character so that the final piece is closed without a separator
    // after it. For "Ann, Bob", i = 3 yields "Ann" and i = 8 yields " Bob", trimmed to "Bob". A CR
    // LF pair leaves an empty piece between its two characters, which is dropped.
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !isAliasSeparator(all[i])) continue;
        const std::u16string_view piece = text::trim(all.substr(start, i - start));
        if (!piece.empty()) out.emplace_back(piece);
        start = i + 1;
    }
    return out;
}

GlossaryDraft::OtherAliases GlossaryDraft::otherAliases(const std::vector<GlossaryRule>& rules) const
{
    OtherAliases others;
    for (const GlossaryRule& other : rules) {
        // A new rule has no id, so nothing is skipped and it is checked against all the rules.
        if (ruleID && other.id == *ruleID) continue;
        // A rule holding the alias has aliases, so it has a first one to be named by.
        for (const std::u16string& stored : other.aliases) others.try_emplace(text::caselessKey(text::trim(stored)), other.aliases.front());
    }
    return others;
}

std::optional<GlossaryDraft::ValidationIssue> GlossaryDraft::validationIssue(const std::vector<GlossaryRule>& rules) const
{
    return validationIssue(otherAliases(rules));
}

std::optional<GlossaryDraft::ValidationIssue> GlossaryDraft::validationIssue(const OtherAliases& others) const
{
    using Kind = ValidationIssue::Kind;
    const std::vector<std::u16string> own = aliases();
    if (own.empty()) return ValidationIssue{Kind::emptyAliasList, {}, {}};
    std::unordered_set<std::u16string> earlier;
    // Reports the first alias in typed order that has a problem. With "Ann, Bob, ann" and Bob held
    // by another rule, the result is aliasAlreadyUsed for Bob, since the second Ann is reached
    // later.
    for (const std::u16string& alias : own) {
        std::u16string key = text::caselessKey(alias);
        if (earlier.contains(key)) return ValidationIssue{Kind::duplicateAlias, alias, {}};
        if (const auto found = others.find(key); found != others.end())
            return ValidationIssue{Kind::aliasAlreadyUsed, alias, found->second};
        earlier.insert(std::move(key));
    }
    // A mask needs no text, so both checks pass it by. In tag mode a blank text is reported as
    // emptyReplacement, while "--" gets past this line and is caught as invalidTag.
    if (mode != ReplacementMode::mask && text::trim(replacement).empty()) return ValidationIssue{Kind::emptyReplacement, {}, {}};
    if (mode == ReplacementMode::tag && tagLabel(replacement).empty()) return ValidationIssue{Kind::invalidTag, {}, {}};
    return std::nullopt;
}

std::optional<std::u16string> GlossaryDraft::ValidationIssue::message() const
{
    switch (kind) {
    case Kind::duplicateAlias: return quoted(alias) + u" appears more than once in this rule.";
    case Kind::aliasAlreadyUsed: return quoted(alias) + u" is already an alias in " + quoted(ruleName) + u".";
    case Kind::invalidTag: return u"Enter at least one letter or number for the tag label.";
    case Kind::emptyAliasList:
    case Kind::emptyReplacement: return std::nullopt;
    }
    return std::nullopt;
}

// Does not validate, so call it once validationIssue() finds nothing. For a new rule each call
// draws another random id, because the draft's own ruleID stays unset; keep the returned rule
// instead of calling again.
GlossaryRule GlossaryDraft::makeRule(bool isEnabled) const
{
    GlossaryRule rule;
    rule.id = ruleID ? *ruleID : Uuid::random();
    rule.aliases = aliases();
    rule.mode = mode;
    switch (mode) {
    case ReplacementMode::code: rule.replacement = std::u16string(text::trim(replacement)); break;
    case ReplacementMode::tag: rule.replacement = tagLabel(replacement); break;
    case ReplacementMode::mask: rule.replacement.clear(); break;
    }
    rule.isEnabled = isEnabled;
    return rule;
}

std::u16string GlossaryDraft::tagLabel(std::u16string_view text)
{
    return ruleTagLabel(text);
}

// Gives an example even for a draft that cannot be saved yet: a blank code name falls back to the
// redaction text, and a tag text without a usable label, such as "--", to the fallback label.
std::u16string preview(ReplacementMode mode, std::u16string_view replacement)
{
    switch (mode) {
    case ReplacementMode::code: {
        const std::u16string_view code = text::trim(replacement);
        return code.empty() ? kRedacted : std::u16string(code);
    }
    case ReplacementMode::tag: {
        std::u16string label = GlossaryDraft::tagLabel(replacement);
        if (label.empty()) label = kFallbackTagLabel;
        return u"[" + label + u"_1]";
    }
    case ReplacementMode::mask: return kRedacted;
    }
    return kRedacted;
}

std::u16string_view modeTitle(ReplacementMode mode)
{
    switch (mode) {
    case ReplacementMode::code: return u"Code Name";
    case ReplacementMode::tag: return u"Numbered Tag";
    case ReplacementMode::mask: return u"Permanent Mask";
    }
    return u"Code Name";
}

} // namespace hushmark
