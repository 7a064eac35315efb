// What Word import and Word export share about a main document part: the two Word
// namespaces, how expat reports a qualified name, and the checks and conversion that
// turn the part's bytes into UTF-8 for a parser forced to UTF-8.
#pragma once

#include "core/files/Bytes.h"

#include <optional>
#include <string>
#include <string_view>

namespace hushmark::WordXml {

// Expat joins a namespace name and a local name with this byte. A local name cannot hold
// it, and expat refuses a namespace name that does.
inline constexpr char namespaceSeparator = '\n';

inline constexpr std::string_view transitionalNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view strictNamespace = "http://purl.oclc.org/ooxml/wordprocessingml/main";

bool isWordNamespace(std::string_view namespaceName);

// A qualified name as expat reports it, split into namespace name (empty when there is
// none) and local name.
struct QualifiedName {
    std::string_view namespaceName;
    std::string_view localName;
};
QualifiedName split(const char* qualified);

// The local name of an element in one of the two Word namespaces; none for any other.
std::optional<std::string_view> wordLocalName(const char* qualified);

// The part decoded by its byte-order mark as UTF-8; none when it does not decode, holds
// U+0000 or a document type declaration. Without a document type declaration no entity
// can be declared, so nothing can expand or load. A UTF-8 part is only validated and
// viewed in place; other encodings are converted into `storage`.
std::optional<std::string_view> decoded(ByteView part, std::string& storage);

// The XML without its declaration when it begins with one ("<?xml" and white space): the
// byte-order mark decided the encoding, and a declared encoding would contradict the
// UTF-8 the parser is given. None when the declaration is not closed.
std::optional<std::string_view> withoutDeclaration(std::string_view xml);

} // namespace hushmark::WordXml
