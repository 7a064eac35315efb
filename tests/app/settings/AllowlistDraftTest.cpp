// Which typed exceptions the Allowlist tab accepts, and what "Remove" deletes.
#include "app/settings/AllowlistDraft.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

std::u16string repeat(std::u16string_view piece, int times)
{
    std::u16string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(AllowlistDraftTest, EntryIsTheTrimmedDraftWhenValid)
{
    // Entries are compared by letter case but not by Unicode form. "acme support" is therefore
    // new, while "Cafe" with a combining accent equals the stored "Café".
    const std::vector<std::u16string> entries = {u"Acme Support", u"Caf\u00E9"};
    // The limit counts whole characters, not code units: 256 flags are 1,024 code units and still
    // pass, while 257 plain letters do not.
    const std::u16string flag = u"\U0001F1E9\U0001F1EA";  // one character, four code units
    struct Row {
        const char* name;
        std::u16string draft;
        std::optional<std::u16string> entry;
    } rows[] = {
        {"spaces only", u"  \t ", std::nullopt},
        {"spaces around a phrase", u"  Help Desk \n", u"Help Desk"},
        {"a line break inside", u"Help\nDesk", std::nullopt},
        {"a line separator inside", u"Help\u2028Desk", std::nullopt},
        {"an existing entry", u"Acme Support", std::nullopt},
        {"another letter case is new", u"acme support", u"acme support"},
        {"a decomposed form of an entry", u"Cafe\u0301", std::nullopt},
        {"256 characters", repeat(u"a", 256), repeat(u"a", 256)},
        {"257 characters", repeat(u"a", 257), std::nullopt},
        {"256 flags", repeat(flag, 256), repeat(flag, 256)},
        {"257 flags", repeat(flag, 257), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Line breaks around the phrase are trimmed away, but one inside it makes the whole draft
        // invalid.
        EXPECT_EQ(AllowlistDraft::entry(row.draft, entries), row.entry);
    }
}

TEST(AllowlistDraftTest, RemovingDeletesEveryEqualEntry)
{
    // Both "Acme" entries go, "acme" stays because letter case counts, and the rest keep their
    // order.
    EXPECT_EQ(AllowlistDraft::removing({u"Acme", u"Beta", u"Acme", u"acme"}, u"Acme"), (std::vector<std::u16string>{u"Beta", u"acme"}));
}

} // namespace
} // namespace hushmark
