// The Word export's failures and their sentences, apart from the exporter so that the
// application, which only passes them on from the reader process, links no parser.
#include "core/documents/WordExport.h"

namespace hushmark::WordExport {

const char* FailureCases::sentence(Kind kind)
{
    switch (kind) {
    case Kind::noSupportedText: return "The Word document has no supported body text.";
    case Kind::unsafeXML: return "The Word document could not be safely rebuilt.";
    case Kind::invalidProtection: return "The protected text could not be applied to the Word document.";
    }
    return "";
}

} // namespace hushmark::WordExport
