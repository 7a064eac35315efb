/*
 * Converts a glossary rule to editable text and back. The constructor joins the aliases with line
 * breaks, and aliases() splits the edited text again for both validationIssue and makeRule.
 * makeRule doesn't validate, so a caller that needs a valid rule must ask validationIssue first.
 * The preview derives tag labels through the same function as makeRule, so both follow the same
 * label rules.
 */
#include "app/GlossaryDraft.h"

#include "engine/Text.h"

#include <unicode/unorm.h>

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

// Case-insensitive, canonical forms equal, accents significant.
bool sameAlias(std::u16string_view a, std::u16string_view b)
{
    UErrorCode status = U_ZERO_ERROR;
    // Both sides go in with explicit lengths, since a view needn't end in a null. A failed
    // comparison counts as different.
    const int32_t order = unorm_compare(a.data(), int32_t(a.size()), b.data(), int32_t(b.size()),
                                        U_COMPARE_IGNORE_CASE, &status);
    return U_SUCCESS(status) && order == 0;
}

std::u16string quoted(std::u16string_view text)
{
    std::u16string out = u"“";
    out += text;
    out += u"”";
    return out;
}

} // namespace

GlossaryDraft::GlossaryDraft(const GlossaryRule* rule)
{
    // Without a rule the draft keeps its default values and no ruleID, which later marks it as
    // new.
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
    // Runs one step past the end so that the last piece is closed too: "a, b" gives "a" at index 1
    // and "b" at index 4. Blank pieces, as between two commas, are dropped.
    for (size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && !isAliasSeparator(all[i])) continue;
        const std::u16string_view piece = text::trim(all.substr(start, i - start));
        if (!piece.empty()) out.emplace_back(piece);
        start = i + 1;
    }
    return out;
}

std::optional<GlossaryDraft::ValidationIssue> GlossaryDraft::validationIssue(const std::vector<GlossaryRule>& rules) const
{
    const std::vector<std::u16string> own = aliases();
    using Kind = ValidationIssue::Kind;
    if (own.empty()) return ValidationIssue{Kind::emptyAliasList, {}, {}};
    // Returns the first issue found, going alias by alias. Each is compared with the earlier ones
    // in the draft, so a repeat is reported at its second appearance, and then with the other
    // rules, disabled ones included.
    for (size_t i = 0; i < own.size(); ++i) {
        const std::u16string& alias = own[i];
        for (size_t j = 0; j < i; ++j)
            if (sameAlias(own[j], alias)) return ValidationIssue{Kind::duplicateAlias, alias, {}};
        for (const GlossaryRule& other : rules) {
            // A rule being edited must not collide with its own stored aliases.
            if (ruleID && other.id == *ruleID) continue;
            for (const std::u16string& stored : other.aliases) {
                if (!sameAlias(text::trim(stored), alias)) continue;
                // The other rule is named by its first alias, which may differ from the one that
                // collided.
                return ValidationIssue{Kind::aliasAlreadyUsed, alias, other.aliases.empty() ? alias : other.aliases.front()};
            }
        }
    }
    // Blank text is caught first, so invalidTag means that something was typed but no label could
    // be made from it. A mask needs no replacement.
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
    // These two have no sentence; the caller gets the issue's kind alone.
    case Kind::emptyAliasList:
    case Kind::emptyReplacement: return std::nullopt;
    }
    return std::nullopt;
}

GlossaryRule GlossaryDraft::makeRule(bool isEnabled) const
{
    GlossaryRule rule;
    // Keeping the id lets an edited rule be matched to its stored one; only a new draft gets a
    // fresh id.
    rule.id = ruleID ? *ruleID : Uuid::random();
    rule.aliases = aliases();
    rule.mode = mode;
    switch (mode) {
    case ReplacementMode::code: rule.replacement = std::u16string(text::trim(replacement)); break;
    case ReplacementMode::tag: rule.replacement = tagLabel(replacement); break;
    // Text left over from another mode isn't stored with a mask.
    case ReplacementMode::mask: rule.replacement.clear(); break;
    }
    rule.isEnabled = isEnabled;
    return rule;
}

std::u16string GlossaryDraft::tagLabel(std::u16string_view text)
{
    return ruleTagLabel(text);
}

std::u16string preview(ReplacementMode mode, std::u16string_view replacement)
{
    switch (mode) {
    case ReplacementMode::code: {
        const std::u16string_view code = text::trim(replacement);
        return code.empty() ? kRedacted : std::u16string(code);
    }
    case ReplacementMode::tag: {
        // Unlike validation, the preview accepts an unfinished draft and shows the fallback label.
        // A label CLIENT appears as [CLIENT_1].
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
