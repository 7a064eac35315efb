/*
 * Maps each batch failure to the fixed sentence shown for it.
 */
#include "core/documents/BatchExportFailure.h"

namespace hushmark::BatchExport {

const char* FailureCases::sentence(Kind kind)
{
    // Without a default, compilers can warn when a new kind has no sentence.
    switch (kind) {
    // The limits in these sentences are typed out; change them together with maximumFiles,
    // maximumEntries and textLimit.
    case Kind::tooManyFiles: return "Choose up to 250 supported files at a time.";
    case Kind::tooManyEntries: return "Choose a smaller folder with at most 20,000 items.";
    case Kind::invalidFolder: return "Choose a readable folder for this batch.";
    case Kind::unsupportedFile: return "Choose a supported document or image.";
    case Kind::oversizedText: return "The document exceeds the 150,000-unit text limit.";
    case Kind::writeFailed: return "The selected folder could not save the protected file.";
    case Kind::modelUnavailable: return "The selected local model was unavailable. Export skipped for this file.";
    }
    return "";
}

} // namespace hushmark::BatchExport
