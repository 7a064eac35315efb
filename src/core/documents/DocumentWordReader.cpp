#include "core/documents/DocumentWordReader.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/ImportLimits.h"
#include "core/documents/WordXml.h"
#include "core/engine/Unicode.h"
#include "core/files/XmlParser.h"
#include "core/files/ZipArchive.h"
#include "core/files/ZipError.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace hushmark::DocumentWordReader {
namespace {

using Kind = DocumentReadError::Kind;

[[noreturn]] void damaged() { throw DocumentReadError(Kind::invalidDOCX); }

using WordXml::namespaceSeparator;
using WordXml::wordLocalName;

// The part as UTF-8 for a parser forced to UTF-8 (WordXml.h); every refusal is damage.
std::string_view normalizedXML(ByteView part, std::string& storage)
{
    const std::optional<std::string_view> xml = WordXml::decoded(part, storage);
    if (!xml) damaged();
    const std::optional<std::string_view> body = WordXml::withoutDeclaration(*xml);
    if (!body) damaged();
    return *body;
}

// Streams the part once, keeping only counters and the depths of the open runs, so an
// element nesting costs no recursion. The parser itself keeps every open element
// (some hundred bytes each), so a part of nothing but unclosed elements would cost
// fifty times its size: nesting deeper than any document is refused as damaged.
class BodyTextCollector {
public:
    explicit BodyTextCollector(XML_Parser parser) : parser_(parser) {}

    std::string text;  // UTF-8
    bool exceededTextLimit = false;
    bool sawBody = false;

    void start(const XML_Char* qualified)
    {
        if (++depth_ > maximumElementDepth) {
            refuse();
            return;
        }
        const std::optional<std::string_view> name = wordLocalName(qualified);
        if (!name) return;
        if (depth_ == 1 && *name == "document") hasDocumentRoot_ = true;
        if (depth_ == 2 && *name == "body" && hasDocumentRoot_) {
            bodyDepth_ = depth_;
            sawBody = true;
        }
        if (!bodyDepth_) return;
        if (*name == "r") {
            runDepths_.push_back(depth_);
            return;
        }
        // Only direct children of the innermost open run carry its text.
        if (runDepths_.empty() || depth_ != runDepths_.back() + 1) return;
        if (*name == "t")
            textDepth_ = depth_;
        else if (*name == "tab" || *name == "ptab")
            append("\t");
        else if (*name == "br" || *name == "cr")
            append("\n");
        else if (*name == "noBreakHyphen")
            append("\u2011");
        else if (*name == "softHyphen")
            append("\u00AD");
    }

    void end(const XML_Char* qualified)
    {
        if (depth_ > maximumElementDepth) return;  // the parse is being stopped
        if (textDepth_ == depth_) textDepth_.reset();
        if (!runDepths_.empty() && runDepths_.back() == depth_) runDepths_.pop_back();
        if (bodyDepth_) {
            if (*bodyDepth_ == depth_) {
                bodyDepth_.reset();
            } else {
                const std::optional<std::string_view> name = wordLocalName(qualified);
                if (name && *name == "p") append("\n");
            }
        }
        --depth_;
    }

    void characters(std::string_view chunk)
    {
        if (textDepth_ && *textDepth_ == depth_) append(chunk);
    }

    void refuse() { XML_StopParser(parser_, XML_FALSE); }

private:
    // The chunk that passes the limit stops the parse and is not kept.
    void append(std::string_view piece)
    {
        textBytes_ += piece.size();
        if (textBytes_ > ImportLimits::maximumTextBytes) {
            exceededTextLimit = true;
            XML_StopParser(parser_, XML_FALSE);
            return;
        }
        text.append(piece);
    }

    XML_Parser parser_;
    bool hasDocumentRoot_ = false;
    long depth_ = 0;
    std::optional<long> bodyDepth_;
    std::optional<long> textDepth_;
    std::vector<long> runDepths_;
    std::size_t textBytes_ = 0;
};

} // namespace

std::u16string bodyText(ByteView documentPart)
{
    std::string storage;
    const std::string_view xml = normalizedXML(documentPart, storage);

    const Xml::Parser parser = Xml::makeParser(namespaceSeparator);
    if (!parser) damaged();
    XML_Parser p = parser.get();
    BodyTextCollector collector(p);
    // The entity refusal is never reached while a document type declaration is refused
    // above; kept so that no entity can ever be declared, whatever reaches the parser.
    Xml::attach(p, collector, Xml::DocumentType::allowed);
    XML_SetElementHandler(
        p,
        [](void* data, const XML_Char* name, const XML_Char**) { static_cast<BodyTextCollector*>(data)->start(name); },
        [](void* data, const XML_Char* name) { static_cast<BodyTextCollector*>(data)->end(name); });
    XML_SetCharacterDataHandler(p, [](void* data, const XML_Char* s, int length) {
        static_cast<BodyTextCollector*>(data)->characters(std::string_view(s, size_t(length)));
    });

    const XML_Status status = XML_Parse(p, xml.data(), int(xml.size()), XML_TRUE);
    if (collector.exceededTextLimit) throw DocumentReadError(Kind::tooMuchText);
    if (status != XML_STATUS_OK) damaged();
    if (!collector.sawBody) damaged();

    return text::fromUtf8(collector.text);  // expat reports well-formed UTF-8 only
}

Bytes mainPart(ByteView package)
{
    try {
        return ZipArchive(package).extract("word/document.xml", maximumBodyBytes);
    } catch (const ZipError& e) {
        throw DocumentReadError(e.kind() == ZipError::Kind::memberTooLarge ? Kind::wordBodyTooLarge
                                                                          : Kind::invalidDOCX);
    }
}

std::u16string read(ByteView package)
{
    return bodyText(mainPart(package));
}

} // namespace hushmark::DocumentWordReader
