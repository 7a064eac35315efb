/*
 * Turns the bytes of a Word document part into UTF-8 XML text for expat, and takes apart the
 * qualified names expat hands back. The text goes through decoded() and then withoutDeclaration().
 * Both return views, into the part or into the caller's storage, so these must outlive the text.
 */
#include "core/documents/WordXml.h"

#include "core/documents/DocumentTextEncoding.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

namespace hushmark::WordXml {

bool isWordNamespace(std::string_view namespaceName)
{
    return namespaceName == transitionalNamespace || namespaceName == strictNamespace;
}

QualifiedName split(const char* qualified)
{
    const char* separator = std::strchr(qualified, namespaceSeparator);
    if (!separator) return {{}, std::string_view(qualified)};
    return {std::string_view(qualified, std::size_t(separator - qualified)), std::string_view(separator + 1)};
}

std::optional<std::string_view> wordLocalName(const char* qualified)
{
    const QualifiedName name = split(qualified);
    if (!isWordNamespace(name.namespaceName)) return std::nullopt;
    return name.localName;
}

std::optional<std::string_view> decoded(ByteView part, std::string& storage)
{
    std::string_view xml;
    const DocumentTextEncoding::Detected detected = DocumentTextEncoding::detect(part);
    if (detected.encoding == DocumentTextEncoding::Encoding::utf8) {
        const ByteView rest = part.subspan(detected.markBytes);
        if (!DocumentTextEncoding::isUtf8(rest)) return std::nullopt;
        xml = std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size());
    } else {
        const std::optional<std::u16string> text = DocumentTextEncoding::decode(part);
        if (!text) return std::nullopt;
        storage = text::toUtf8(*text);
        xml = storage;
    }
    if (xml.find('\0') != std::string_view::npos) return std::nullopt;
    // The search runs on the converted text, so it finds a declaration in a part of another
    // encoding too; the same characters inside a comment also refuse the part.
    if (xml.find("<!DOCTYPE") != std::string_view::npos) return std::nullopt;
    return xml;
}

std::optional<std::string_view> withoutDeclaration(std::string_view xml)
{
    if (!xml.starts_with("<?xml") || xml.size() <= 5) return xml;
    UChar32 next;
    int32_t at = 5;
    // A single code point is needed; capping the length keeps the cast to int32_t in range. In
    // "<?xml-stylesheet" it reads "-", so that instruction is left in place.
    U8_NEXT(xml.data(), at, int32_t(std::min<std::size_t>(xml.size(), 16)), next);
    if (!u_isUWhiteSpace(next)) return xml;
    const std::size_t close = xml.find("?>");
    if (close == std::string_view::npos) return std::nullopt;
    return xml.substr(close + 2);
}

} // namespace hushmark::WordXml
