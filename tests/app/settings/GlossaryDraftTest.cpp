// The glossary rule draft: alias parsing, validation order and sentences, the stored
// rule and the example output.
#include "app/settings/GlossaryDraft.h"

#include <gtest/gtest.h>

#include <QString>

namespace hushmark {
namespace {

using Issue = GlossaryDraft::ValidationIssue;
using Kind = Issue::Kind;

std::string utf8(std::u16string_view s)
{
    return QString::fromStdU16String(std::u16string(s)).toStdString();
}

// The random id makes each rule distinct from any draft, so validation treats it as another rule.
GlossaryRule rule(std::vector<std::u16string> aliases, bool enabled = true)
{
    GlossaryRule r;
    r.id = Uuid::random();
    r.aliases = std::move(aliases);
    r.replacement = u"X";
    r.isEnabled = enabled;
    return r;
}

// The defaults are valid on their own, so a row that gives only aliases can fail only because of
// them.
GlossaryDraft draft(std::u16string aliasText, ReplacementMode mode = ReplacementMode::code, std::u16string replacement = u"BLUE")
{
    GlossaryDraft d;
    d.aliasText = std::move(aliasText);
    d.mode = mode;
    d.replacement = std::move(replacement);
    return d;
}

TEST(GlossaryDraftTest, AliasesSplitAtCommasAndEveryLineBreakTrimmedInOrder)
{
    // A carriage return with its line feed leaves no empty alias between them, and the empty piece
    // after the last comma is dropped. "Acme" and "ACME" both stay: finding duplicates is left to
    // validation.
    EXPECT_EQ(draft(u" Acme ,Acme Corp\nACME\r\nA.C.\u2028Beta\u0085Gamma\vDelta\fEps\u2029Zeta , ").aliases(),
              (std::vector<std::u16string>{u"Acme", u"Acme Corp", u"ACME", u"A.C.", u"Beta", u"Gamma", u"Delta", u"Eps", u"Zeta"}));
    // A no-break space trims like a space; a tab inside an alias stays.
    EXPECT_EQ(draft(u"\u00A0Jana\tKeller\u3000").aliases(), (std::vector<std::u16string>{u"Jana\tKeller"}));
    // Separators and spaces alone give an empty list, which validation reports as emptyAliasList.
    EXPECT_TRUE(draft(u" , \n,\r\n  ,").aliases().empty());
}

TEST(GlossaryDraftTest, ValidationTakesTheFirstIssueInItsOrder)
{
    // Disabled and stored with spaces, yet it still claims its aliases. They are compared trimmed
    // and without regard to letter case, while the message quotes the first alias exactly as
    // stored.
    const GlossaryRule other = rule({u"  Acme  ", u"Y"}, /*enabled=*/false);
    // A rule without aliases has no first alias to be named by. It stands first in the list, so
    // the search has to get past it.
    const GlossaryRule nameless = rule({});
    const GlossaryRule firstAliasPadded = rule({u" Jana ", u"Keller"});
    const std::vector<GlossaryRule> rules = {nameless, other, firstAliasPadded};
    struct Row {
        const char* name;
        GlossaryDraft draft;
        std::optional<Issue> issue;
        // Empty when the issue has no sentence of its own, as for an empty alias list or
        // replacement.
        std::optional<std::u16string> message;
    } rows[] = {
        {"empty list", draft(u" ,\n , "), Issue{Kind::emptyAliasList, {}, {}}, std::nullopt},
        {"duplicate in another case", draft(u"Acme Ltd, ACME LTD"), Issue{Kind::duplicateAlias, u"ACME LTD", {}},
         u"“ACME LTD” appears more than once in this rule."},
        {"alias of a disabled rule, stored with spaces", draft(u"acme"), Issue{Kind::aliasAlreadyUsed, u"acme", u"  Acme  "},
         u"“acme” is already an alias in “  Acme  ”."},
        {"the other rule is named by its first alias as stored", draft(u"keller"),
         Issue{Kind::aliasAlreadyUsed, u"keller", u" Jana "}, u"“keller” is already an alias in “ Jana ”."},
        {"aliases in order: Y before the repeated X", draft(u"X, Y, x"), Issue{Kind::aliasAlreadyUsed, u"Y", u"  Acme  "},
         u"“Y” is already an alias in “  Acme  ”."},
        {"canonically equivalent forms are the same alias", draft(u"Caf\u00E9, CAFE\u0301"), Issue{Kind::duplicateAlias, u"CAFE\u0301", {}},
         u"“CAFE\u0301” appears more than once in this rule."},
        {"accents are significant", draft(u"Cafe, Caf\u00E9"), std::nullopt, std::nullopt},
        {"code name of spaces", draft(u"Z", ReplacementMode::code, u"  \n"), Issue{Kind::emptyReplacement, {}, {}}, std::nullopt},
        {"tag of spaces is empty, tested first", draft(u"Z", ReplacementMode::tag, u"   "), Issue{Kind::emptyReplacement, {}, {}}, std::nullopt},
        {"tag of hyphens", draft(u"Z", ReplacementMode::tag, u"--"), Issue{Kind::invalidTag, {}, {}},
         u"Enter at least one letter or number for the tag label."},
        {"mask without replacement", draft(u"Z", ReplacementMode::mask, u""), std::nullopt, std::nullopt},
        {"valid code", draft(u"Z", ReplacementMode::code, u" BLUE "), std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Aliases are checked one by one before the replacement. In "X, Y, x" the second alias
        // collides with another rule before the third repeats the first, so the collision is
        // reported.
        const std::optional<Issue> issue = row.draft.validationIssue(rules);
        EXPECT_EQ(issue, row.issue);
        if (issue) {
            EXPECT_EQ(issue->message(), row.message) << utf8(issue->message().value_or(u"(none)"));
        }
    }
}

TEST(GlossaryDraftTest, AnEditedRuleIsNotComparedWithItself)
{
    const GlossaryRule acme = rule({u"Acme", u"ACME Corp"});
    const GlossaryRule beta = rule({u"Beta"});
    // Takes over the rule's id and joins its aliases with line breaks, which alias parsing splits
    // again.
    GlossaryDraft edit(&acme);
    EXPECT_EQ(edit.aliasText, u"Acme\nACME Corp");
    EXPECT_EQ(edit.ruleID, acme.id);
    // The rule with the draft's own id is left out of the comparison. Otherwise an unchanged rule
    // would collide with itself and could not be saved.
    EXPECT_EQ(edit.validationIssue(std::vector<GlossaryRule>{acme, beta}), std::nullopt);
    // A new draft with the same aliases collides with the stored rule.
    GlossaryDraft fresh;
    fresh.aliasText = edit.aliasText;
    fresh.replacement = u"BLUE";
    // This draft was not made from the rule, so the same text is now a collision, reported for the
    // first alias.
    EXPECT_EQ(fresh.validationIssue(std::vector<GlossaryRule>{acme, beta}), (Issue{Kind::aliasAlreadyUsed, u"Acme", u"Acme"}));
}

TEST(GlossaryDraftTest, MakeRuleStoresTheNormalisedReplacement)
{
    struct Row {
        ReplacementMode mode;
        std::u16string typed;
        std::u16string stored;
    } rows[] = {
        {ReplacementMode::code, u"  BLUE \n", u"BLUE"},
        {ReplacementMode::tag, u"client-a", u"CLIENT_A"},
        {ReplacementMode::tag, u"client a", u"CLIENT_A"},
        {ReplacementMode::tag, u"straße", u"STRASSE"},
        {ReplacementMode::mask, u"left over", u""},
    };
    for (const Row& row : rows) {
        GlossaryDraft d = draft(u" Jana , Keller ", row.mode, row.typed);
        // The argument becomes the rule's isEnabled, so false here shows that it is passed on and
        // not just defaulted.
        const GlossaryRule made = d.makeRule(false);
        // A code is only trimmed. A tag is put in capitals with spaces and hyphens turned into
        // underscores, and can grow, as "straße" becomes "STRASSE". A mask drops whatever was
        // typed.
        EXPECT_EQ(made.replacement, row.stored) << utf8(row.typed);
        EXPECT_EQ(made.aliases, (std::vector<std::u16string>{u"Jana", u"Keller"}));
        EXPECT_EQ(made.mode, row.mode);
        EXPECT_FALSE(made.isEnabled);
    }
    // A new rule gets a fresh id each time; an edited one keeps its own.
    EXPECT_NE(draft(u"A").makeRule(true).id, draft(u"A").makeRule(true).id);
    const GlossaryRule existing = rule({u"A"});
    // Keeping the id lets the edited rule take the place of the stored one and not appear as a
    // second rule.
    EXPECT_EQ(GlossaryDraft(&existing).makeRule(true).id, existing.id);
}

TEST(GlossaryDraftTest, PreviewShowsTheExampleOutputOfEachMode)
{
    struct Row {
        ReplacementMode mode;
        std::u16string text;
        std::u16string shown;
    } rows[] = {
        {ReplacementMode::code, u"", u"[REDACTED]"},
        {ReplacementMode::code, u"  ", u"[REDACTED]"},
        {ReplacementMode::code, u" BLUE ", u"BLUE"},
        {ReplacementMode::tag, u"client a", u"[CLIENT_A_1]"},
        {ReplacementMode::tag, u"--", u"[GLOSSARY_1]"},
        {ReplacementMode::mask, u"BLUE", u"[REDACTED]"},
    };
    // A tag goes through its label: "client a" becomes CLIENT_A and is shown as [CLIENT_A_1]. The
    // preview also has to show something for input that validation refuses, so "--" gives
    // [GLOSSARY_1] and a blank code gives [REDACTED]. A mask ignores the typed text.
    for (const Row& row : rows) EXPECT_EQ(preview(row.mode, row.text), row.shown) << utf8(row.text);
    // Hyphens alone leave no label, which is the same input that validation reports as invalidTag.
    EXPECT_EQ(GlossaryDraft::tagLabel(u"--"), u"");
}

} // namespace
} // namespace hushmark
