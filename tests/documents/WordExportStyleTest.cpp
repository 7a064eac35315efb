/*
 * Checks the allowlist that decides which formatting attributes of a Word element survive an
 * export. The first test asks accepted about single values, where the verdict depends on element,
 * attribute and value together. The other two pass whole nodes to attributes, which filters them
 * by the same kind of rule and returns the survivors in name order, one per local name. The nodes
 * are filled in by hand, so no XML parsing is involved.
 */
#include "core/documents/WordExportStyle.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

// One question to the allowlist and its expected answer. Names are local names, without the w:
// prefix.
struct AttributeCase {
    const char* element;
    const char* attribute;
    const char* value;
    bool kept;
};

TEST(WordExportStyle, KeepsOnlyAttributesWhoseValueFitsTheirGrammar)
{
    // Numbers must lie within -50000 to 100000, both ends included. Length counts as well:
    // 00000024 is refused although its value is 24, while 0024 passes. Enumerations belong to
    // their element: u takes dash but not dashed, and insideH takes dashed but not dash. A
    // well-formed value does not help an attribute outside the element's rule, as ind val="360"
    // shows.
    const AttributeCase cases[] = {
        // toggles: exact, case-sensitive words
        {"b", "val", "0", true},
        {"b", "val", "FALSE", false},
        {"i", "val", "on", true},
        {"noWrap", "val", "true", true},
        // colours
        {"color", "val", "FF0000", true},
        {"color", "val", "ff0000", true},
        {"color", "val", "auto", true},
        {"color", "val", "#FF0000", false},
        {"color", "val", "red", false},
        {"color", "val", "FF00000", false},
        {"color", "val", "GG0000", false},
        {"shd", "fill", "00ff00", true},
        {"u", "color", "auto", true},
        // numbers
        {"sz", "val", "24", true},
        {"sz", "val", "24.5", false},
        {"sz", "val", "+24", false},
        {"sz", "val", " 24", false},
        {"sz", "val", "00000024", false},
        {"sz", "val", "0024", true},
        {"sz", "val", "-50000", true},
        {"sz", "val", "100000", true},
        {"sz", "val", "-50001", false},
        {"sz", "val", "100001", false},
        {"sz", "val", "-", false},
        {"sz", "val", "1-2", false},
        {"sz", "val", "", false},
        {"pgMar", "gutter", "0", true},
        {"ind", "hanging", "360", true},
        {"ind", "val", "360", false},
        // border and cell-margin sides: only their six attributes
        {"top", "val", "single", true},
        {"top", "sz", "4", true},
        {"top", "space", "0", true},
        {"top", "color", "auto", true},
        {"left", "w", "108", true},
        {"left", "type", "dxa", true},
        {"insideH", "val", "dashed", true},
        {"insideH", "val", "dash", false},
        {"top", "shadow", "0", false},
        {"top", "frame", "1", false},
        // enumerations
        {"u", "val", "dash", true},
        {"u", "val", "dashed", false},
        {"jc", "val", "both", true},
        {"jc", "val", "justify", false},
        {"jc", "val", "Center", false},
        {"highlight", "val", "darkYellow", true},
        {"vMerge", "val", "restart", true},
        {"br", "type", "page", true},
        {"br", "clear", "all", false},
        {"tblW", "type", "pct", true},
        {"tblW", "type", "inch", false},
        {"tcW", "w", "4679", true},
        // elements and attributes in no rule
        {"pStyle", "val", "Heading1", false},
        {"rFonts", "ascii", "Arial", false},
        {"t", "space", "preserve", false},
        {"p", "rsidR", "00AB12CD", false},
    };
    // accepted takes value, attribute, element, the reverse of the struct's order. All three are
    // plain strings here, so a swapped call would still compile.
    for (const AttributeCase& c : cases)
        EXPECT_EQ(WordExportStyle::accepted(c.value, c.attribute, c.element), c.kept)
            << c.element << " " << c.attribute << "=\"" << c.value << "\"";
}

TEST(WordExportStyle, ReturnsAcceptedAttributesSortedByLocalName)
{
    XmlTree::Node margins;
    margins.localName = "pgMar";
    // The names are deliberately out of order, and mirror is in no rule for pgMar, so one
    // comparison covers both sorting and filtering.
    margins.attributes = {{"top", "1440"}, {"right", "1440"}, {"bottom", "1440"}, {"left", "1440"}, {"mirror", "1"}};
    const WordExportStyle::Attributes kept = WordExportStyle::attributes(margins, "pgMar");
    const WordExportStyle::Attributes expected = {{"bottom", "1440"}, {"left", "1440"}, {"right", "1440"}, {"top", "1440"}};
    EXPECT_EQ(kept, expected);
}

TEST(WordExportStyle, ALaterAcceptedValueOfTheSameLocalNameWinsAndARejectedOneRemovesNothing)
{
    XmlTree::Node size;
    size.localName = "sz";
    // Attributes with different prefixes can share a local name in XML, so a node may hold val
    // twice.
    size.attributes = {{"val", "20"}, {"val", "22"}};
    EXPECT_EQ(WordExportStyle::attributes(size, "sz"), (WordExportStyle::Attributes{{"val", "22"}}));
    // The rejected "huge" is skipped before it can replace anything, so the earlier 20 stays.
    size.attributes = {{"val", "20"}, {"val", "huge"}};
    EXPECT_EQ(WordExportStyle::attributes(size, "sz"), (WordExportStyle::Attributes{{"val", "20"}}));
}

} // namespace
} // namespace hushmark
