/*
 * Builds an expat parser whose fixed UTF-8 overrides the encoding a document declares; a failed
 * creation returns null, unconfigured.
 */
#include "core/files/XmlParser.h"

namespace hushmark::Xml {

Parser makeParser(XML_Char namespaceSeparator)
{
    Parser parser(namespaceSeparator ? XML_ParserCreateNS("UTF-8", namespaceSeparator) : XML_ParserCreate("UTF-8"));
    if (parser) XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    return parser;
}

} // namespace hushmark::Xml
