/*
 * Turns a failure kind into the sentence shown to the user and keeps the kind and page number
 * beside it. The sentence is built once, during construction, and handed to UserError.
 */
#include "core/documents/VisualExportError.h"

namespace hushmark {

std::string VisualExportError::sentence(Kind kind, int pageNumber)
{
    switch (kind) {
    // The only case that uses the page number: 3 gives "Some detected text on page 3 could not be
    // located safely."
    case Kind::unmappedText:
        return "Some detected text on page " + std::to_string(pageNumber)
               + " could not be located safely. No file was exported.";
    case Kind::unsupportedType: return "Visual export accepts PDF, PNG, JPEG, and HEIC files.";
    case Kind::invalidDestination: return "Choose a new PDF filename for a PDF, or a new PNG filename for an image.";
    case Kind::tooManyPages:
        // Taken from the constant writePDF() checks, so message and limit stay in step.
        return "Visual export accepts up to " + std::to_string(VisualExport::maximumPDFPages)
               + " PDF pages. Export a smaller section.";
    case Kind::tooMuchText: return "The document exceeds the visual export text limit. Export a smaller section.";
    case Kind::noRecognizableText:
        return "No text could be read for visual redaction. Try a clearer image or a searchable PDF.";
    case Kind::invalidRanges: return "The detector did not return valid source positions. No file was exported.";
    case Kind::cannotRender: return "The image or PDF page could not be rendered.";
    case Kind::cannotWrite: return "The flattened file could not be written.";
    }
    // Reached only by a value that no case names.
    return "";
}

VisualExportError::VisualExportError(Kind kind, int pageNumber)
    : UserError(sentence(kind, pageNumber)), kind_(kind), pageNumber_(pageNumber)
{
}

// Page 0 means no page, as the export counts pages from 1.
VisualExportError::VisualExportError(Kind kind) : VisualExportError(kind, 0) {}

VisualExportError VisualExportError::unmappedText(int pageNumber)
{
    return VisualExportError(Kind::unmappedText, pageNumber);
}

} // namespace hushmark
