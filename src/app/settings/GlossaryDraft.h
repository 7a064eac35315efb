// A glossary rule while the user edits it: the texts exactly as typed, how the alias
// text splits into aliases, what keeps the draft from being saved (and the sentence
// shown for it), and the rule that saving stores. Pure logic, no widgets: the Glossary
// tab's editor holds one of these and writes the rules only when it is saved.
#pragma once

#include "core/engine/GlossaryRule.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hushmark {

class GlossaryDraft {
public:
    // Why a draft cannot be saved; the alias and the other rule's name where the
    // kind has them.
    struct ValidationIssue {
        enum class Kind {
            duplicateAlias,    // the alias occurs twice in this draft
            aliasAlreadyUsed,  // the alias belongs to another rule, named by ruleName
            emptyAliasList,
            emptyReplacement,  // code or tag mode without a replacement text
            invalidTag,        // tag mode whose replacement yields no label
        };
        Kind kind;
        std::u16string alias;
        std::u16string ruleName;  // the other rule's first alias as stored

        // The sentence shown under the editor; none for the kinds that only disable saving.
        std::optional<std::u16string> message() const;
        friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
    };

    // A new rule (no rule): no id, empty texts, code mode. An existing rule: its id, its
    // aliases one per line, its mode and replacement.
    explicit GlossaryDraft(const GlossaryRule* rule = nullptr);

    std::optional<Uuid> ruleID;
    std::u16string aliasText;
    ReplacementMode mode = ReplacementMode::code;
    std::u16string replacement;

    // The aliases of aliasText: split at commas and line breaks, trimmed, empty pieces
    // dropped, duplicates kept.
    std::vector<std::u16string> aliases() const;

    // The aliases of every rule but the edited one, by a key under which two aliases are
    // equal exactly when they are the same alias (letter case ignored, canonical forms
    // equal, accents significant), each with the first rule in list order that holds it.
    // An editor builds this once and checks every keystroke against it.
    using OtherAliases = std::unordered_map<std::u16string, std::u16string>;
    OtherAliases otherAliases(const std::vector<GlossaryRule>& rules) const;

    // The first reason the draft cannot be saved among these rules; none when it can.
    // Disabled rules count; the rule being edited is not compared with itself.
    std::optional<ValidationIssue> validationIssue(const std::vector<GlossaryRule>& rules) const;
    std::optional<ValidationIssue> validationIssue(const OtherAliases& others) const;
    // The rule to store: a new id for a new rule, the code name trimmed, the tag label
    // normalised, no replacement text for a mask.
    GlossaryRule makeRule(bool isEnabled) const;

    // The tag label of a text; empty when it holds no letter, mark or number.
    static std::u16string tagLabel(std::u16string_view text);

    friend bool operator==(const GlossaryDraft&, const GlossaryDraft&) = default;
};

// The example output of a rule in this mode with this replacement text: the trimmed
// code name (or "[REDACTED]"), "[LABEL_1]" (or "[GLOSSARY_1]"), or "[REDACTED]".
std::u16string preview(ReplacementMode mode, std::u16string_view replacement);

// "Code Name", "Numbered Tag", "Permanent Mask".
std::u16string_view modeTitle(ReplacementMode mode);

} // namespace hushmark
