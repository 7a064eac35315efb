// The expat setup every reader of outside XML shares: whatever a reader's handlers, a
// declared entity never expands and nothing outside the input is read.
#include "core/files/XmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace hushmark {
namespace {

// The state behind the handlers, with the parser and the refuse method that Xml::attach needs to
// stop a parse. `parser` is set before attaching, because refuse uses it.
struct Reader {
    XML_Parser parser = nullptr;
    bool refused = false;
    std::string text;

    void refuse()
    {
        // XML_FALSE makes the stop final: the parse can't be resumed and XML_Parse reports an
        // error.
        refused = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

// Whether the whole input parsed without a refusal, and the text it reported.
std::pair<bool, std::string> parse(std::string_view xml, Xml::DocumentType documentType)
{
    const Xml::Parser parser = Xml::makeParser();
    Reader reader{parser.get()};
    Xml::attach(parser.get(), reader, documentType);
    // Expat may report one run of text in several calls, and `s` has no terminator, so each piece
    // is appended by its length.
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* s, int length) {
        static_cast<Reader*>(data)->text.append(s, std::size_t(length));
    });
    // XML_TRUE marks this as the last piece, so a document that ends too early is an error as
    // well.
    const bool ok = XML_Parse(parser.get(), xml.data(), int(xml.size()), XML_TRUE) == XML_STATUS_OK;
    return {ok && !reader.refused, reader.text};
}

TEST(XmlParser, RefusesDeclarationsAndDocumentTypesAsAsked)
{
    using enum Xml::DocumentType;
    // Expanded, &m; would give eight times "ha", 16 characters of text.
    const std::string laughs = "<!DOCTYPE a [<!ENTITY l \"ha\"><!ENTITY m \"&l;&l;&l;&l;&l;&l;&l;&l;\">]><a>&m;</a>";
    const struct {
        const char* what;
        std::string xml;
        Xml::DocumentType documentType;
        bool accepted;
    } cases[] = {
        {"plain, predefined entities expand", "<a>&lt;x&gt;</a>", refused, true},
        {"a document type, refused", "<!DOCTYPE a><a/>", refused, false},
        {"a document type without entities, allowed", "<!DOCTYPE a><a/>", allowed, true},
        {"nested entities", laughs, allowed, false},
        {"an external entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>", allowed, false},
        {"an external parameter entity", "<!DOCTYPE a [<!ENTITY % x SYSTEM \"file:///etc/passwd\"> %x;]><a/>", allowed,
         false},
        {"an external subset, never read", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", allowed, true},
    };
    for (const auto& c : cases) {
        const auto [accepted, text] = parse(c.xml, c.documentType);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // Checked for refused input too: text reported before the stop must not hold any of the
        // expansion.
        EXPECT_EQ(text.find("ha"), std::string::npos) << c.what;
    }
    // The loop checks only that this input is accepted; here the predefined entities must also
    // come out as characters.
    EXPECT_EQ(parse("<a>&lt;x&gt;</a>", refused).second, "<x>");
}

} // namespace
} // namespace hushmark
