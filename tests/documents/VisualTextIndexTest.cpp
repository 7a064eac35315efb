/*
 * Checks how page texts are joined into one string and how matches found in that string are cut
 * back into ranges per page. The tests build an index with addPage, mostly through indexOf, and
 * hand redactions a stub protector with fixed ranges, so the splitting is tested without real
 * detection. Locations going in count from the start of the joined text; those coming out count
 * from the start of their page.
 */
#include "core/documents/VisualExportError.h"
#include "core/documents/VisualTextIndex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace hushmark {
namespace {

using Kind = VisualExportError::Kind;
using Pages = std::vector<std::vector<TextRange>>;

// A protector that reports the given matches, whatever the text.
Protector reporting(std::vector<TextRange> ranges, std::optional<int32_t> count = std::nullopt, int* calls = nullptr)
{
    // Captures by value, so the lambda keeps its own ranges after reporting returns. The calls
    // pointer is copied too, so its target must outlive the protector. Protection::text stays
    // empty: redactions gets by on ranges and count.
    return [=](std::u16string_view) {
        if (calls) ++*calls;
        Protection p;
        p.sourceRanges = ranges;
        p.count = count.value_or(int32_t(ranges.size()));
        return p;
    };
}

VisualTextIndex indexOf(const std::vector<std::u16string>& pages)
{
    VisualTextIndex index;
    for (const std::u16string& page : pages) index.addPage(page);
    return index;
}

TEST(VisualTextIndex, JoinsNonEmptyPagesByABlankLineAndKeepsEmptyPages)
{
    // The empty page sits at location 1, the end of the text so far, and adds no separator; B then
    // starts at 1 + 2 = 3.
    const VisualTextIndex index = indexOf({u"A", u"", u"B"});
    EXPECT_EQ(index.text(), u"A\n\nB");
    EXPECT_EQ(index.pages(), (std::vector<TextRange>{{0, 1}, {1, 0}, {3, 1}}));
    EXPECT_EQ(index.length(), 4);

    const VisualTextIndex leadingEmpty = indexOf({u"", u"", u"xy"});
    EXPECT_EQ(leadingEmpty.text(), u"xy");
    EXPECT_EQ(leadingEmpty.pages(), (std::vector<TextRange>{{0, 0}, {0, 0}, {0, 2}}));
}

TEST(VisualTextIndex, RefusesAPageThatPassesTheTextLimitAndAddsNothing)
{
    VisualTextIndex index;
    index.addPage(std::u16string(149'998, u'a'));
    // 149,998 + the blank line + 1 passes the limit by one unit.
    try {
        index.addPage(u"b");
        FAIL() << "no error";
    } catch (const VisualExportError& e) {
        EXPECT_EQ(e.kind(), Kind::tooMuchText);
    }
    // A refused page leaves text and page list as they were, so the index stays usable.
    EXPECT_EQ(index.length(), 149'998);
    EXPECT_EQ(index.pages().size(), 1u);
    index.addPage(u"");  // an empty page adds no blank line
    EXPECT_EQ(index.pages().back(), (TextRange{149'998, 0}));

    VisualTextIndex exact;
    // 149,997 + 2 + 1 is exactly 150,000, which is still accepted.
    exact.addPage(std::u16string(149'997, u'a'));
    exact.addPage(u"b");
    EXPECT_EQ(exact.length(), 150'000);
}

TEST(VisualTextIndex, SplitsMatchesPerPageAndDropsTheBlankLineBetweenPages)
{
    // "one two\n\nthree\n\nfour": pages at (0,7), (9,5), (16,4).
    const VisualTextIndex index = indexOf({u"one two", u"three", u"four"});
    struct Case {
        const char* name;
        std::vector<TextRange> matches;
        Pages expected;
    };
    // For {4, 8}, units 4 to 11 are covered: the first page keeps 4 to 6 as {4, 3}, units 7 and 8
    // are the blank line, and the second page, starting at 9, keeps {0, 3}. Overlapping matches
    // are neither merged nor dropped.
    const Case cases[] = {
        {"no matches", {}, {{}, {}, {}}},
        {"one word per page, given out of order", {{16, 4}, {0, 3}, {9, 5}}, {{{0, 3}}, {{0, 5}}, {{0, 4}}}},
        {"last word, the blank line and the first word", {{4, 8}}, {{{4, 3}}, {{0, 3}}, {}}},
        {"the blank line alone", {{7, 2}}, {{}, {}, {}}},
        {"across all pages", {{0, 20}}, {{{0, 7}}, {{0, 5}}, {{0, 4}}}},
        {"equal locations keep their order", {{9, 5}, {9, 2}}, {{}, {{0, 5}, {0, 2}}, {}}},
        {"a long match before a short one", {{0, 12}, {1, 1}, {10, 1}}, {{{0, 7}, {1, 1}}, {{0, 3}, {1, 1}}, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(index.redactions(reporting(c.matches)), c.expected) << c.name;
}

TEST(VisualTextIndex, RefusesRangesThatDoNotFitTheText)
{
    const VisualTextIndex index = indexOf({u"abc", u"de"});  // length 7
    struct Case {
        const char* name;
        std::vector<TextRange> ranges;
        std::optional<int32_t> count;
    };
    // In the last case 6 + INT32_MAX does not fit in 32 bits, so a plain int32_t sum could not be
    // trusted to reveal the bad end.
    const Case cases[] = {
        {"count 2 with one range", {{0, 1}}, 2},
        {"negative location", {{-1, 2}}, {}},
        {"location at the end", {{7, 1}}, {}},
        {"empty", {{2, 0}}, {}},
        {"negative length", {{3, -1}}, {}},
        {"end beyond the text", {{5, 3}}, {}},
        {"overflowing end", {{6, INT32_MAX}}, {}},
    };
    for (const Case& c : cases) {
        try {
            index.redactions(reporting(c.ranges, c.count));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const VisualExportError& e) {
            EXPECT_EQ(e.kind(), Kind::invalidRanges) << c.name;
        }
    }
    // The last unit of the text is still valid: 6 lies one past the second page's start at 5.
    EXPECT_EQ(index.redactions(reporting({{6, 1}})), (Pages{{}, {{1, 1}}}));
}

TEST(VisualTextIndex, CallsTheProtectorOnceAndNeverForAnEmptyText)
{
    int calls = 0;
    // The range {0, 1} would not fit an empty text, so this passes only because the protector is
    // not asked. The result still has one list per page.
    EXPECT_EQ(indexOf({u"", u""}).redactions(reporting({{0, 1}}, std::nullopt, &calls)), (Pages{{}, {}}));
    EXPECT_EQ(calls, 0);
    std::u16string seen;
    indexOf({u"a", u"b"}).redactions([&](std::u16string_view text) {
        ++calls;
        seen = text;
        return Protection{};
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, u"a\n\nb");
}

} // namespace
} // namespace hushmark
