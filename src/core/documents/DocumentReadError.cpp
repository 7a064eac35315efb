/*
 * Maps each import failure kind to one fixed English sentence through a single switch. The strings
 * are literals, so the returned pointer stays valid for the life of the program and the caller
 * must not free it.
 */
#include "core/documents/DocumentReadError.h"

namespace hushmark {

const char* DocumentReadErrorCases::sentence(Kind kind)
{
    // Limits such as 64 MB or 2,000 pages are written out in the sentences, not computed from the
    // constants that enforce them, so changing a limit means editing its sentence too.
    switch (kind) {
    case Kind::unsupportedType: return "Choose an image, PDF, Word (.docx), JSON, or text file.";
    case Kind::unreadableFile: return "The selected file could not be opened.";
    case Kind::fileTooLarge: return "The selected file exceeds the 64 MB import limit.";
    case Kind::tooMuchText: return "The document exceeds the 8 MB text import limit. Try importing a smaller section.";
    case Kind::emptyText: return "The selected file contains no text.";
    case Kind::invalidTextEncoding: return "Save the file as UTF-8 or as UTF-16 or UTF-32 with a byte order mark.";
    case Kind::invalidPDF: return "The selected file could not be read as a PDF.";
    case Kind::lockedPDF: return "Unlock the PDF before importing it.";
    case Kind::tooManyPDFPages: return "The PDF exceeds the 2,000-page import limit.";
    case Kind::tooManyScannedPages:
        return "The PDF has more than 100 pages that require text recognition. Import a smaller section.";
    case Kind::noPDFText: return "No text could be read from this PDF.";
    case Kind::textRecognitionFailed:
        return "This computer could not complete local text recognition. Try a searchable PDF or a clearer image.";
    case Kind::invalidDOCX: return "The Word document could not be read. Try saving a fresh .docx copy.";
    case Kind::wordBodyTooLarge: return "The Word document exceeds the 16 MB document body import limit.";
    }
    // Reached only by a value outside the enumerators; callers then get an empty string, not a
    // null pointer.
    return "";
}

} // namespace hushmark
