// The custom format editor's logic: what may be added, the hint and the preview.
#include "app/settings/FormatDraft.h"

#include <gtest/gtest.h>

#include <QString>

namespace hushmark {
namespace {

using Kind = CustomFormat::Kind;

std::string utf8(std::u16string_view s)
{
    return QString::fromStdU16String(std::u16string(s)).toStdString();
}

// Alternates the categories: P0- is an identifier, P1- a secret, and so on. 64 formats are 32 of
// each, so the limit is met only if both categories are counted together.
std::vector<CustomFormat> manyFormats(size_t count)
{
    std::vector<CustomFormat> formats;
    for (size_t i = 0; i < count; ++i)
        formats.push_back({Kind::prefix, i % 2 ? Category::secret : Category::identifier,
                           u"P" + QString::number(qulonglong(i)).toStdU16String() + u"-"});
    return formats;
}

TEST(FormatDraftTest, HintAndAddFollowTheFirstRuleThatApplies)
{
    // One format of each kind. The rows reuse "CASE-" in other letter case and in the other
    // category to show what counts as a duplicate.
    const std::vector<CustomFormat> saved = {{Kind::prefix, Category::identifier, u"CASE-"},
                                             {Kind::field, Category::secret, u"Vault code"}};
    // The opening shared by both kinds. A prefix adds the rule about its ending, a field the
    // permission to use spaces.
    const std::u16string invalid = u"Start with a letter. Use 2–40 characters including letters, digits, dots, hyphens or underscores.";
    struct Row {
        const char* name;
        FormatDraft draft;
        std::vector<CustomFormat> formats;
        // Kept apart from the hint, because an empty input cannot be added and yet shows the same
        // neutral hint as a valid one.
        bool canAdd;
        std::u16string hint;
    } rows[] = {
        {"empty prefix", {Kind::prefix, Category::identifier, u""}, saved, false, u"End with - or _. The whole token is replaced."},
        {"empty field", {Kind::field, Category::identifier, u""}, saved, false,
         u"The value after : or = is replaced. Use quotes for values with spaces."},
        {"valid prefix", {Kind::prefix, Category::identifier, u"  TICKET_\t"}, saved, true, u"End with - or _. The whole token is replaced."},
        {"duplicate in another case", {Kind::prefix, Category::identifier, u"case-"}, saved, false, u"This format is already saved."},
        {"the same term in the other category is new", {Kind::prefix, Category::secret, u"case-"}, saved, true,
         u"End with - or _. The whole token is replaced."},
        {"prefix without its ending", {Kind::prefix, Category::identifier, u"CASE"}, saved, false, invalid + u" End with - or _."},
        {"field starting with a digit", {Kind::field, Category::secret, u"1 code"}, saved, false, invalid + u" Spaces are allowed."},
        {"field with inner spaces", {Kind::field, Category::identifier, u" Staff ID "}, saved, true,
         u"The value after : or = is replaced. Use quotes for values with spaces."},
        {"a line break is not trimmed", {Kind::field, Category::identifier, u"Staff ID\n"}, saved, false, invalid + u" Spaces are allowed."},
        {"the limit, whatever is typed", {Kind::prefix, Category::identifier, u"NEW-"}, manyFormats(64), false,
         u"The limit is 64 custom formats across both categories."},
        {"the limit with an empty input", {Kind::field, Category::secret, u""}, manyFormats(64), false,
         u"The limit is 64 custom formats across both categories."},
        {"one below the limit", {Kind::prefix, Category::identifier, u"NEW-"}, manyFormats(63), true,
         u"End with - or _. The whole token is replaced."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.draft.canAdd(row.formats), row.canAdd);
        // The limit is reported before anything else, even for an empty input. Below it, an empty
        // input gets the neutral hint and not the sentence about invalid terms. Spaces and tabs
        // around a term are trimmed, but a line break is not, so "Staff ID" followed by one is
        // invalid.
        EXPECT_EQ(row.draft.hint(row.formats), row.hint) << utf8(row.draft.hint(row.formats));
    }
}

TEST(FormatDraftTest, PreviewShowsTheTrimmedTermOrTheExample)
{
    struct Row {
        FormatDraft draft;
        std::u16string preview;
    } rows[] = {
        {{Kind::prefix, Category::identifier, u""}, u"CASE-7842  →  [ID_1]"},
        {{Kind::prefix, Category::secret, u"bad"}, u"demo_key_7842  →  [SECRET]"},
        {{Kind::field, Category::identifier, u""}, u"Staff ID = 7842  →  Staff ID = [ID_1]"},
        {{Kind::field, Category::secret, u" Vault pin "}, u"Vault pin = 7842  →  Vault pin = [SECRET]"},
        {{Kind::prefix, Category::identifier, u" TKT-"}, u"TKT-7842  →  [ID_1]"},
    };
    // An empty or invalid term such as "bad" falls back to the example for its kind and category.
    // A prefix preview replaces the whole token, while a field keeps its name and replaces only
    // the value: "Vault pin = 7842" becomes "Vault pin = [SECRET]".
    for (const Row& row : rows) EXPECT_EQ(row.draft.preview(), row.preview) << utf8(row.draft.preview());
}

TEST(FormatDraftTest, RemovingDropsEveryEqualFormatAndNothingElse)
{
    const CustomFormat a{Kind::prefix, Category::identifier, u"CASE-"};
    // Adding this next to the first would be refused as a duplicate, since that check ignores
    // letter case. Removing compares exactly, so it survives.
    const CustomFormat aOtherCase{Kind::prefix, Category::identifier, u"case-"};
    const CustomFormat aSecret{Kind::prefix, Category::secret, u"CASE-"};
    const CustomFormat b{Kind::field, Category::identifier, u"Staff ID"};
    // Both copies of the first format go. Kind, category and exact term must all match, which
    // spares the secret with the same term, and the others keep their order.
    EXPECT_EQ(FormatDraft::removing({a, b, aOtherCase, a, aSecret}, a), (std::vector<CustomFormat>{b, aOtherCase, aSecret}));
    // Filters by category alone, so prefixes and fields come back together in their saved order.
    EXPECT_EQ(FormatDraft::entries({a, aSecret, b}, Category::identifier), (std::vector<CustomFormat>{a, b}));
}

} // namespace
} // namespace hushmark
