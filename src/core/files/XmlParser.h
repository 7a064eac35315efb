// Expat set up once for XML that comes from outside (update feeds, Word parts): the
// readers add their own handlers and limits on top of it.
#pragma once

#include <expat.h>

#include <memory>

namespace hushmark::Xml {

struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
using Parser = std::unique_ptr<XML_ParserStruct, ParserFree>;

// A UTF-8 parser that never reads an external subset or parameter entity; names reach
// the handlers as namespace, separator, local name, or as written when the separator
// is 0. Null when expat is out of memory.
Parser makeParser(XML_Char namespaceSeparator = 0);

// A document type without entities may be harmless (a Word part screened elsewhere);
// a feed has no use for one.
enum class DocumentType { refused, allowed };

// Makes `reader` the parser's user data and calls its refuse() (which is to stop the
// parse) on every entity declaration, so nothing declared can expand (no billion
// laughs) and nothing outside the input is fetched; and on a document type, unless
// allowed.
template <class Reader>
void attach(XML_Parser parser, Reader& reader, DocumentType documentType)
{
    XML_SetUserData(parser, &reader);
    XML_SetEntityDeclHandler(parser, [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                        const XML_Char*, const XML_Char*, const XML_Char*) {
        static_cast<Reader*>(data)->refuse();
    });
    if (documentType == DocumentType::refused)
        XML_SetStartDoctypeDeclHandler(parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            static_cast<Reader*>(data)->refuse();
        });
}

} // namespace hushmark::Xml
