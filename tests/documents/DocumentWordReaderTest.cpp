#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentTextEncoding.h"
#include "core/documents/DocumentWordReader.h"
#include "core/engine/Unicode.h"

#include "ZipBuilder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace hushmark {
namespace {

using testing::buildZip;
using testing::bytesOf;
using Kind = DocumentReadError::Kind;

const std::string W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string strictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";

const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The document element alone, and with the declaration Word writes before it.
std::string root(const std::string& body)
{
    return "<w:document xmlns:w=\"" + W + "\" xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>" + body +
           "</w:body></w:document>";
}
std::string document(const std::string& body) { return declaration + root(body); }

std::string run(const std::string& inner) { return "<w:r>" + inner + "</w:r>"; }
std::string paragraph(const std::string& text) { return "<w:p>" + run("<w:t>" + text + "</w:t>") + "</w:p>"; }

std::string utf8(const std::u16string& s) { return text::toUtf8(s); }

std::string bodyOf(const std::string& xml) { return utf8(DocumentWordReader::bodyText(bytesOf(xml))); }
std::string bodyOf(const Bytes& xml) { return utf8(DocumentWordReader::bodyText(xml)); }

template <typename Input>
Kind failure(const Input& xml)
{
    try {
        DocumentWordReader::bodyText(ByteView(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
    } catch (const DocumentReadError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "read succeeded";
    return Kind::unsupportedType;
}

struct BodyCase {
    const char* what;
    std::string xml;
    std::string text;
};

TEST(DocumentWordReader, CollectsRunTextBreaksAndParagraphEnds)
{
    const std::vector<BodyCase> cases = {
        {"two paragraphs", document(paragraph("One") + paragraph("Two")), "One\nTwo\n"},
        {"empty paragraph", document("<w:p/>"), "\n"},
        {"paragraph properties only", document("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr></w:p>"), "\n"},
        {"table cells", document("<w:tbl><w:tr><w:tc>" + paragraph("A") + "</w:tc><w:tc>" + paragraph("B") +
                                 "<w:p/></w:tc></w:tr></w:tbl>"),
         "A\nB\n\n"},
        {"runs of one paragraph join", document("<w:p>" + run("<w:t>Jana </w:t>") + run("<w:rPr><w:b/></w:rPr><w:t>Nowak</w:t>") + "</w:p>"),
         "Jana Nowak\n"},
        {"run children", document("<w:p>" + run("<w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:cr/><w:noBreakHyphen/>"
                                                "<w:softHyphen/><w:ptab/><w:sym w:char=\"F04A\"/>") + "</w:p>"),
         "a\tb\n\n\u2011\u00AD\t\n"},
        {"white space kept", document(paragraph("  spaced  ")), "  spaced  \n"},
        {"deleted and inserted runs",
         document("<w:p><w:del>" + run("<w:delText>gone</w:delText>") + "</w:del><w:ins>" + run("<w:t>new</w:t>") +
                  "</w:ins></w:p>"),
         "new\n"},
        {"field instruction", document("<w:p>" + run("<w:instrText>HYPERLINK x</w:instrText>") + run("<w:t>shown</w:t>") + "</w:p>"),
         "shown\n"},
        {"hyperlink runs", document("<w:p><w:hyperlink>" + run("<w:t>link</w:t>") + "</w:hyperlink></w:p>"), "link\n"},
        {"text box inside a run",
         document("<w:p>" + run("<w:t>before</w:t><w:pict><v:shape><w:txbxContent>" + paragraph("box") +
                                "</w:txbxContent></v:shape></w:pict><w:t>after</w:t>") + "</w:p>"),
         "beforebox\nafter\n"},
        {"text not a direct child of the run", document("<w:p>" + run("<w:x><w:t>hidden</w:t></w:x>") + "</w:p>"), "\n"},
        {"text outside a run", document("<w:p><w:t>loose</w:t></w:p>"), "\n"},
        {"text in another namespace", document("<w:p>" + run("<x:t xmlns:x=\"urn:x\">no</x:t>") + "</w:p>"), "\n"},
        {"CDATA and entities", document(paragraph("<![CDATA[a<b]]>&amp;&#x41;&#66;&lt;")), "a<b&AB<\n"},
        {"hidden text", document("<w:p>" + run("<w:rPr><w:vanish/></w:rPr><w:t>secret</w:t>") + "</w:p>"), "secret\n"},
        {"text before and after the body",
         "<w:document xmlns:w=\"" + W + "\"><w:background>" + run("<w:t>bg</w:t>") + "</w:background><w:body>" +
             paragraph("in") + "</w:body><w:p>" + run("<w:t>after</w:t>") + "</w:p></w:document>",
         "in\n"},
        {"strict namespace", "<w:document xmlns:w=\"" + strictW + "\"><w:body>" + paragraph("strict") + "</w:body></w:document>",
         "strict\n"},
        {"default namespace", "<document xmlns=\"" + W + "\"><body><p><r><t>plain</t></r></p></body></document>", "plain\n"},
        {"comments and processing instructions",
         "<?xml version='1.0'?><!-- note --><?mso-application progid=\"Word.Document\"?>" + root(paragraph("x")),
         "x\n"},
        {"empty body", document(""), ""},
    };
    for (const BodyCase& c : cases) EXPECT_EQ(bodyOf(c.xml), c.text) << c.what;
}

TEST(DocumentWordReader, DecodesThePartByItsByteOrderMark)
{
    std::string xml = document(paragraph("Grüße"));
    xml.replace(xml.find("UTF-8"), 5, "UTF-16");
    const std::u16string wide = DocumentTextEncoding::decode(bytesOf(xml)).value();
    Bytes utf16 = {0xFE, 0xFF};
    for (char16_t u : wide) utf16.push_back(std::uint8_t(u >> 8)), utf16.push_back(std::uint8_t(u));
    EXPECT_EQ(bodyOf(utf16), "Grüße\n");

    Bytes withBom = bytesOf("\xEF\xBB\xBF" + document(paragraph("bom")));
    EXPECT_EQ(bodyOf(withBom), "bom\n");

    // A lone surrogate in a UTF-16 part.
    Bytes lone = {0xFF, 0xFE};
    for (char16_t u : wide) lone.push_back(std::uint8_t(u)), lone.push_back(std::uint8_t(u >> 8));
    lone.insert(lone.end() - 30, {0x00, 0xD8});
    EXPECT_EQ(failure(lone), Kind::invalidDOCX);
}

TEST(DocumentWordReader, RefusesDamagedOrForeignParts)
{
    const std::string billionLaughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
        "<w:document xmlns:w=\"" + W + "\"><w:body>" + paragraph("&lol3;") + "</w:body></w:document>";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"billion laughs", billionLaughs},
        {"external entity", "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + root(paragraph("&e;"))},
        {"document type inside a comment", document("<!-- <!DOCTYPE --><w:p/>")},
        {"lower-case document type", "<!doctype x>" + root(paragraph("x"))},
        {"undefined entity", document(paragraph("&unknown;"))},
        {"character reference to NUL", document(paragraph("&#0;"))},
        {"NUL in the part", document(paragraph(std::string("a\0b", 3)))},
        {"invalid UTF-8", document(paragraph("\xC3\x28"))},
        {"overlong UTF-8", document(paragraph("\xC0\xAF"))},
        {"encoded surrogate", document(paragraph("\xED\xA0\x80"))},
        {"declaration without its end", "<?xml version=\"1.0\" <w:document xmlns:w=\"" + W + "\"><w:body/></w:document>"},
        {"not well-formed", declaration + "<w:document xmlns:w=\"" + W + "\"><w:body>" + paragraph("open")},
        {"mismatched tags", document("<w:p><w:r></w:p></w:r>")},
        {"unbound prefix", document("<x:p/>")},
        {"foreign root", "<x:document xmlns:x=\"urn:x\" xmlns:w=\"" + W + "\"><w:body>" + paragraph("x") + "</w:body></x:document>"},
        {"root without namespace", "<document><body/></document>"},
        {"root is the body", "<w:body xmlns:w=\"" + W + "\">" + paragraph("x") + "</w:body>"},
        {"no body", "<w:document xmlns:w=\"" + W + "\">" + paragraph("x") + "</w:document>"},
        {"body below depth 2", "<w:document xmlns:w=\"" + W + "\"><w:x><w:body>" + paragraph("x") + "</w:body></w:x></w:document>"},
        {"empty part", ""},
        {"only a declaration", "<?xml version=\"1.0\"?>"},
    };
    for (const auto& [what, xml] : cases) EXPECT_EQ(failure(xml), Kind::invalidDOCX) << what;
}

// Nesting costs no recursion up to the limit; beyond it the part is refused before the
// parser's stack of open elements can grow with it.
TEST(DocumentWordReader, DeepNestingIsReadUpToTheLimitAndRefusedBeyond)
{
    // document, body and p (and t for the runs) are open around the nested elements.
    auto nested = [](const std::string& open, const std::string& close, long depth) {
        std::string opens, closes;
        for (long i = 0; i < depth; ++i) {
            opens += open;
            closes += close;
        }
        return std::pair{opens, closes};
    };
    const long limit = DocumentWordReader::maximumElementDepth;
    const auto [runs, ends] = nested("<w:r>", "</w:r>", limit - 4);
    EXPECT_EQ(bodyOf(document("<w:p>" + runs + "<w:t>deep</w:t>" + ends + "</w:p>")), "deep\n");
    const auto [foreign, foreignEnds] = nested("<w:x>", "</w:x>", limit - 5);
    EXPECT_EQ(bodyOf(document(foreign + paragraph("inside") + foreignEnds)), "inside\n");

    const auto [deeper, deeperEnds] = nested("<w:x>", "</w:x>", limit - 4);
    EXPECT_EQ(failure(document(deeper + paragraph("inside") + deeperEnds)), Kind::invalidDOCX);
    // A 16 MiB body of elements that never close.
    const auto [unclosed, unused] = nested("<a>", "", long(DocumentWordReader::maximumBodyBytes / 3) - 100);
    EXPECT_EQ(failure(document(unclosed)), Kind::invalidDOCX);
}

TEST(DocumentWordReader, StopsAtTheTextLimit)
{
    constexpr std::size_t limit = 8'388'608;
    // The paragraph's line feed is the last byte within the limit.
    EXPECT_EQ(bodyOf(document(paragraph(std::string(limit - 1, 'a')))).size(), limit);
    EXPECT_EQ(failure(document(paragraph(std::string(limit, 'a')))), Kind::tooMuchText);
    // Counted in UTF-8 bytes, across many runs, and reported even though the rest of the
    // part is not well-formed.
    std::string many;
    for (int i = 0; i < 600'000; ++i) many += paragraph("\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4");
    EXPECT_EQ(failure(declaration + "<w:document xmlns:w=\"" + W + "\"><w:body>" + many + "<broken"), Kind::tooMuchText);
}

TEST(DocumentWordReader, ReadsPackagesAndTheirBodyLimit)
{
    const Bytes xml = bytesOf(document(paragraph("packed")));
    EXPECT_EQ(utf8(DocumentWordReader::read(buildZip({{"word/document.xml", xml, true}}).bytes)), "packed\n");

    try {
        DocumentWordReader::read(buildZip({{"word/document.xml", Bytes(16'777'217, ' '), true}}).bytes);
        ADD_FAILURE() << "read succeeded";
    } catch (const DocumentReadError& e) {
        EXPECT_EQ(e.kind(), Kind::wordBodyTooLarge);
    }
    try {
        DocumentWordReader::read(buildZip({{"word/Document.xml", xml, true}}).bytes);
        ADD_FAILURE() << "read succeeded";
    } catch (const DocumentReadError& e) {
        EXPECT_EQ(e.kind(), Kind::invalidDOCX);
    }
}

Bytes fixture(const std::string& name)
{
    std::ifstream in(std::string(HM_SOURCE_DIR) + "/tests/documents/fixtures/word/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(DocumentWordReader, ReadsDocumentsOfOtherWriters)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"deflated.docx", "First paragraph\nSecond paragraph\n"},
        {"stored.docx", "First paragraph\nSecond paragraph\n"},
        {"data-descriptor.docx", "First paragraph\nSecond paragraph\n"},
        {"comment-with-signature.docx", "First paragraph\nSecond paragraph\n"},
        {"strict-namespace.docx", "Strict body\n"},
        {"utf16-part.docx", "Zweiter Absatz für Jörg\n"},
        // A list, a table and a line break, as LibreOffice writes them.
        {"libreoffice-table-list.docx",
         "Meeting notes for Jana Nowak\n"
         "Call Jana at +49 30 1234567\n"
         "Send the contract to jana.nowak@example.org\n"
         "Name\nIBAN\nJana Nowak\nDE89 3704 0044 0532 0130 00\n"
         "Kind regards,\nTom\n"},
    };
    for (const auto& [name, text] : cases) EXPECT_EQ(utf8(DocumentWordReader::read(fixture(name))), text) << name;
}

} // namespace
} // namespace hushmark
