/*
 * These tests feed small pieces of WordprocessingML body markup through WordExport::rebuild with
 * text left as it is, and compare the result with the exact markup expected. Most go through
 * rebuiltBody and a table of cases, so a new rule usually needs only a new row. The first two
 * tests cover which elements and properties survive, the third which input makes the rebuild
 * throw. The last skips parsing and renders a hand-made WordExportNode, because its text could not
 * arrive in well-formed XML. Comparison is by string, so attribute order and the short form of
 * empty elements count as behaviour.
 */
#include "core/documents/WordExport.h"
#include "core/documents/WordExportNode.h"

#include "WordExportSupport.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::bodyOf;
using testing::partBytes;
using testing::unchanged;

// Takes and returns only the markup inside the body, so the cases need not spell out the document
// around it. Exceptions from the rebuild pass through, which the refusal test relies on.
std::string rebuiltBody(std::string_view body)
{
    return bodyOf(WordExport::rebuild(partBytes(body), unchanged));
}

// Repeats open and close as whole strings, so one level here may be several elements: with sdtOpen
// and sdtClose, 64 levels make 128 nested elements. Zero levels return inner alone.
std::string nested(const std::string& open, const std::string& close, int levels, const std::string& inner)
{
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

// One rebuild with its exact result. The text in what is printed on a mismatch and is the only
// thing that tells the rows apart in the output.
struct TreeCase {
    const char* what;
    std::string source;
    std::string rebuilt;
};

const std::string run = "<w:r><w:t>x</w:t></w:r>";
// What run looks like after a rebuild. The t element comes back with xml:space="preserve" even for
// text without outer spaces, so sources use run and expected results use this.
const std::string keptRun = "<w:r><w:t xml:space=\"preserve\">x</w:t></w:r>";

TEST(WordExportTree, KeepsTheWhitelistUnwrapsContainersAndRepairsTables)
{
    // Expected attributes stand in alphabetical order whatever the source order: w:w, w:h,
    // w:orient comes back as w:h, w:orient, w:w. A new row must follow that order or it fails
    // although the right values were kept. Removing all properties does not remove their holder:
    // the run with vanish set to false keeps an empty rPr.
    const TreeCase cases[] = {
        {"a run in a hyperlink becomes a run of the paragraph",
         "<w:p><w:hyperlink r:id=\"rId5\" xmlns:r=\"urn:r\" w:history=\"1\">" + run + "</w:hyperlink></w:p>",
         "<w:p>" + keptRun + "</w:p>"},
        {"inserted runs stay, deleted runs go",
         "<w:p><w:ins w:id=\"1\">" + run + "</w:ins><w:del w:id=\"2\"><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>",
         "<w:p>" + keptRun + "</w:p>"},
        {"a block content control leaves its paragraphs in the body",
         "<w:sdt><w:sdtPr><w:alias w:val=\"Secret\"/></w:sdtPr><w:sdtContent><w:p>" + run + "</w:p><w:p>" + run +
             "</w:p></w:sdtContent></w:sdt>",
         "<w:p>" + keptRun + "</w:p><w:p>" + keptRun + "</w:p>"},
        {"a cell holding only a table gains a paragraph; an empty cell gains one",
         "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p>" + run + "</w:p></w:tc></w:tr></w:tbl></w:tc><w:tc/></w:tr></w:tbl>",
         "<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p>" + keptRun +
             "</w:p></w:tc></w:tr></w:tbl><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>"},
        {"a row without cells and a table without rows are dropped",
         "<w:tbl><w:tr><w:trPr><w:cantSplit/></w:trPr></w:tr></w:tbl><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr><w:tr/></w:tbl>"
         "<w:p>" + run + "</w:p>",
         "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p>" + keptRun + "</w:p>"},
        {"hidden runs are dropped unless the property is switched off",
         "<w:p><w:r><w:rPr><w:vanish/></w:rPr><w:t>a</w:t></w:r><w:r><w:rPr><w:vanish w:val=\"1\"/></w:rPr><w:t>b</w:t>"
         "</w:r><w:r><w:rPr><w:webHidden w:val=\"true\"/></w:rPr><w:t>c</w:t></w:r><w:r><w:rPr><w:specVanish/></w:rPr>"
         "<w:t>d</w:t></w:r><w:r><w:rPr><w:vanish w:val=\"false\"/></w:rPr><w:t>e</w:t></w:r>" + run + "</w:p>",
         "<w:p><w:r><w:rPr/><w:t xml:space=\"preserve\">e</w:t></w:r>" + keptRun + "</w:p>"},
        {"character data and CDATA make one text; the t element's attributes go",
         "<w:p><w:r><w:t xml:space=\"preserve\">a &amp; <![CDATA[<b>]]> c</w:t></w:r></w:p>",
         "<w:p><w:r><w:t xml:space=\"preserve\">a &amp; &lt;b&gt; c</w:t></w:r></w:p>"},
        {"accepted formatting stays, empty elements in the short form; styles, fonts and numbering go",
         "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/><w:numPr><w:numId w:val=\"1\"/></w:numPr><w:jc w:val=\"center\"/>"
         "<w:spacing w:after=\"120\" w:before=\"x\"/></w:pPr><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/><w:b/>"
         "<w:sz w:val=\"28\"/><w:color w:val=\"#123456\"/></w:rPr><w:t>x</w:t><w:tab/><w:br w:type=\"page\"/>"
         "<w:noBreakHyphen/><w:softHyphen/><w:cr/><w:sym w:char=\"F04A\"/><w:drawing/></w:r></w:p>",
         "<w:p><w:pPr><w:jc w:val=\"center\"/><w:spacing w:after=\"120\"/></w:pPr><w:r><w:rPr><w:b/><w:sz w:val=\"28\"/>"
         "</w:rPr><w:t xml:space=\"preserve\">x</w:t><w:tab/><w:br w:type=\"page\"/><w:noBreakHyphen/>"
         "<w:softHyphen/><w:cr/></w:r></w:p>"},
        {"a paragraph with properties and no runs keeps its properties",
         "<w:p><w:pPr><w:keepNext/><w:ind w:left=\"720\" w:firstLine=\"-5\"/></w:pPr></w:p>" "<w:p>" + run + "</w:p>",
         "<w:p><w:pPr><w:keepNext/><w:ind w:firstLine=\"-5\" w:left=\"720\"/></w:pPr></w:p><w:p>" + keptRun + "</w:p>"},
        {"elements of other namespaces, comments and fields leave no trace",
         "<w:p xmlns:x=\"urn:other\"><x:r><w:t>hidden</w:t></x:r><!-- note --><?pi x?><w:bookmarkStart w:id=\"0\"/>"
         "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>HYPERLINK</w:instrText></w:r>"
         "<w:fldSimple w:instr=\"DATE\">" + run + "</w:fldSimple></w:p>",
         "<w:p><w:r/><w:r/>" + keptRun + "</w:p>"},
        {"the section keeps page size, margins and columns only",
         "<w:p>" + run + "</w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\" xmlns:r=\"urn:r\"/>"
         "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:orient=\"portrait\"/><w:cols w:num=\"2\" w:space=\"720\"/></w:sectPr>",
         "<w:p>" + keptRun + "</w:p><w:sectPr><w:pgSz w:h=\"16838\" w:orient=\"portrait\" w:w=\"11906\"/>"
         "<w:cols w:num=\"2\" w:space=\"720\"/></w:sectPr>"},
    };
    // EXPECT_EQ lets the later rows run after a mismatch, but an exception from the rebuild ends
    // the whole test.
    for (const TreeCase& c : cases) EXPECT_EQ(rebuiltBody(c.source), c.rebuilt) << c.what;
}

// A property that lost the value deciding what it does, or lacks one it needs, is left
// out: kept bare it would switch formatting on or make the part invalid.
TEST(WordExportTree, LeavesOutPropertiesThatLostTheValueTheyNeed)
{
    struct PropertyCase {
        const char* what;
        std::string properties;  // of a run, a paragraph, a cell or a section
        // Spelled in output order. An empty string means that every property goes while the holder
        // itself stays as an empty element.
        std::string kept;
    };
    // Values are matched by exact spelling: "false" and "0" are accepted, "FALSE" and "no" are
    // not. A bare toggle such as caps means on, so it may stay, whereas a bare color or sz says
    // nothing and goes.
    const PropertyCase runCases[] = {
        {"a toggle whose val is rejected is not switched on", "<w:i w:val=\"FALSE\"/><w:b w:val=\"no\"/>", ""},
        {"a toggle switched off or bare stays as it was", "<w:i w:val=\"false\"/><w:b w:val=\"0\"/><w:caps/>",
         "<w:i w:val=\"false\"/><w:b w:val=\"0\"/><w:caps/>"},
        {"a colour or size without a valid val goes",
         "<w:color/><w:color w:val=\"red\"/><w:sz/><w:sz w:val=\"24.5\"/><w:szCs w:val=\"\"/><w:highlight/>", ""},
        {"an underline whose style is rejected goes; one without a style keeps its colour",
         "<w:u w:val=\"dashLong\"/><w:u w:color=\"FF0000\"/>", "<w:u w:color=\"FF0000\"/>"},
        {"a run's spacing without its value goes", "<w:spacing w:val=\"1.5\"/>", ""},
        {"a colour and size with their values stay", "<w:color w:val=\"FF0000\"/><w:sz w:val=\"24\"/>",
         "<w:color w:val=\"FF0000\"/><w:sz w:val=\"24\"/>"},
    };
    // An empty holder is written in the short form, so the expected string needs its own branch
    // for an empty kept.
    for (const PropertyCase& c : runCases)
        EXPECT_EQ(rebuiltBody("<w:p><w:r><w:rPr>" + c.properties + "</w:rPr><w:t>x</w:t></w:r></w:p>"),
                  "<w:p><w:r>" + (c.kept.empty() ? "<w:rPr/>" : "<w:rPr>" + c.kept + "</w:rPr>") +
                      "<w:t xml:space=\"preserve\">x</w:t></w:r></w:p>")
            << c.what;

    // Border sides are judged one by one: top has a style that is not accepted and left has none,
    // so both go, while bottom stays with its attributes reordered.
    const PropertyCase paragraphCases[] = {
        {"an alignment without a valid val goes", "<w:jc/><w:jc w:val=\"justify\"/><w:keepNext w:val=\"On\"/>", ""},
        {"a border side without a valid val goes, its valid siblings stay",
         "<w:pBdr><w:top w:val=\"dashDot\" w:sz=\"4\"/><w:left w:sz=\"4\"/><w:bottom w:val=\"single\" w:sz=\"4\"/></w:pBdr>",
         "<w:pBdr><w:bottom w:sz=\"4\" w:val=\"single\"/></w:pBdr>"},
    };
    for (const PropertyCase& c : paragraphCases)
        EXPECT_EQ(rebuiltBody("<w:p><w:pPr>" + c.properties + "</w:pPr>" + run + "</w:p>"),
                  "<w:p>" + (c.kept.empty() ? "<w:pPr/>" : "<w:pPr>" + c.kept + "</w:pPr>") + keptRun + "</w:p>")
            << c.what;

    // The same element name follows different rules under different parents: top needs a val
    // inside tcBorders but not inside tcMar. Losing its only side leaves tcBorders empty rather
    // than removed.
    const PropertyCase cellCases[] = {
        {"a vertical merge whose val is rejected goes; a bare one continues a merge",
         "<w:vMerge w:val=\"Restart\"/><w:vMerge/>", "<w:vMerge/>"},
        {"cell margin sides need no val, cell border sides do",
         "<w:tcBorders><w:top w:sz=\"4\"/></w:tcBorders><w:tcMar><w:top w:w=\"108\" w:type=\"dxa\"/></w:tcMar>",
         "<w:tcBorders/><w:tcMar><w:top w:type=\"dxa\" w:w=\"108\"/></w:tcMar>"},
        {"a column span without a number goes", "<w:gridSpan w:val=\"two\"/><w:vAlign/>", ""},
    };
    // The cell holds a paragraph of its own, since an otherwise empty cell would gain one and blur
    // what the properties did.
    for (const PropertyCase& c : cellCases)
        EXPECT_EQ(rebuiltBody("<w:tbl><w:tr><w:tc><w:tcPr>" + c.properties + "</w:tcPr><w:p>" + run +
                              "</w:p></w:tc></w:tr></w:tbl>"),
                  "<w:tbl><w:tr><w:tc>" + (c.kept.empty() ? "<w:tcPr/>" : "<w:tcPr>" + c.kept + "</w:tcPr>") + "<w:p>" +
                      keptRun + "</w:p></w:tc></w:tr></w:tbl>")
            << c.what;

    // Holds six of the seven attributes that page margins need. The gutter is left out so that
    // each case can omit it, give it a bad value or complete the set.
    const std::string margins = "w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"708\" "
                                "w:footer=\"708\"";
    const std::string keptMargins = "<w:pgMar w:bottom=\"1440\" w:footer=\"708\" w:gutter=\"0\" w:header=\"708\" "
                                    "w:left=\"1440\" w:right=\"1440\" w:top=\"1440\"/>";
    // Page margins stand or fall as a whole: a gutter of 200000 drops the entire pgMar. Paragraph
    // spacing in the first test differs, losing only its bad "before" and keeping "after".
    const PropertyCase sectionCases[] = {
        {"page margins missing a side go", "<w:pgMar " + margins + "/>", ""},
        {"page margins with a side out of range go", "<w:pgMar " + margins + " w:gutter=\"200000\"/>", ""},
        {"complete page margins stay", "<w:pgMar " + margins + " w:gutter=\"0\"/>", keptMargins},
    };
    for (const PropertyCase& c : sectionCases)
        EXPECT_EQ(rebuiltBody("<w:p>" + run + "</w:p><w:sectPr>" + c.properties + "</w:sectPr>"),
                  "<w:p>" + keptRun + "</w:p>" + (c.kept.empty() ? "<w:sectPr/>" : "<w:sectPr>" + c.kept + "</w:sectPr>"))
            << c.what;
}

TEST(WordExportTree, RefusesNonTextInsideTextAndNestingPastTheLimit)
{
    // Each pair adds two levels, sdt and sdtContent, although neither appears in the output. The
    // limit therefore counts source depth, not the depth of the rebuilt tree.
    const std::string sdtOpen = "<w:sdt><w:sdtContent>", sdtClose = "</w:sdtContent></w:sdt>";
    // The first four rows put a comment, a processing instruction or an element inside a t
    // element. Between runs the same things are dropped silently, as the first test shows; within
    // text they must stop the export.
    const std::string refused[] = {
        "<w:p><w:r><w:t>a<!-- c -->b</w:t></w:r></w:p>",
        "<w:p><w:r><w:t>a<?pi data?></w:t></w:r></w:p>",
        "<w:p><w:r><w:t>a<w:b/></w:t></w:r></w:p>",
        "<w:p><w:r><w:t>a<x:y xmlns:x=\"urn:x\"/></w:t></w:r></w:p>",
        // 64 content controls fill 128 levels below the body; their paragraph is one more
        "<w:p>" + run + "</w:p>" + nested(sdtOpen, sdtClose, 64, "<w:p/>"),
    };
    for (const std::string& body : refused) {
        try {
            // The result is of no interest; coming back at all is the failure.
            rebuiltBody(body);
            ADD_FAILURE() << body.substr(0, 120);
        } catch (const WordExport::Failure& failure) {
            // The kind is checked too, so a refusal for some other reason does not pass. The body
            // is cut to 120 characters because the nested one runs to thousands.
            EXPECT_EQ(failure.kind(), WordExport::Failure::Kind::unsafeXML) << body.substr(0, 120);
        }
    }
    // A run at exactly 128 levels is kept, and deep nesting inside a dropped element is
    // never walked.
    EXPECT_EQ(rebuiltBody("<w:p>" + run + "</w:p>" + nested(sdtOpen, sdtClose, 63, "<w:p><w:r/></w:p>")),
              "<w:p>" + keptRun + "</w:p><w:p><w:r/></w:p>");
    // The 90,000 levels lie far past the limit of 128, yet the rebuild succeeds, because the outer
    // del is dropped without descending into it. Walking dropped content would turn this into a
    // refusal.
    EXPECT_EQ(rebuiltBody("<w:p>" + run + "<w:del>" + nested("<w:del>", "</w:del>", 90'000, "") + "</w:del></w:p>"),
              "<w:p>" + keptRun + "</w:p>");
}

TEST(WordExportTree, RefusesToRenderTextThatXmlCannotHold)
{
    // Built by hand because XML 1.0 cannot express a character such as U+0001, not even as a
    // character reference, so no well-formed source could deliver it.
    WordExportNode text;
    // The name carries no prefix; rendering adds the w: seen in the expected output.
    text.name = "t";
    std::string out;
    for (const std::u16string& bad : {std::u16string(u"a\u0001b"), std::u16string(u"\uFFFE"), std::u16string(1, u'\xD800')}) {
        text.text = bad;
        EXPECT_THROW(text.render(out), WordExport::Failure);
    }
    text.text = u"tab\there \U0001F600 & <x>\r";
    text.render(out);
    // The same out went through the three refused renders, so comparing all of it also shows that
    // they left nothing behind. The surrogate pair for U+1F600 becomes one four-byte UTF-8
    // sequence, not two separate three-byte ones.
    EXPECT_EQ(out, "<w:t xml:space=\"preserve\">tab\there \xF0\x9F\x98\x80 &amp; &lt;x&gt;\r</w:t>");
}

} // namespace
} // namespace hushmark
