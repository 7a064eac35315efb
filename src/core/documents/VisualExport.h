// Protected copies of PDFs and images as pictures only: every page (or the image) is
// rendered, every recognised line that holds a match and every match in a page's own
// text is painted over black, and the result is written as an image-only PDF or a PNG
// with nothing else of the source in it. Batch export calls it for PDF and image input.
#pragma once

#include "core/documents/VisualExportError.h"
#include "core/engine/Cancellation.h"
#include "core/engine/Protection.h"

#include <filesystem>

namespace hushmark::VisualExport {

// Writes the protected copy of `source` (pdf, png, jpg, jpeg, heic) to `destination`
// (.pdf for a PDF, .png for an image, in any letter case), replacing a file that is
// there only once the copy is complete. The copy takes shape in a hidden staging folder
// beside the destination and gets mode 0600. The protector runs twice for a PDF (page
// texts, then recognised texts) and once for an image.
// Throws VisualExportError, DocumentReadError (loading, opening, decoding,
// recognising), std::system_error (staging folder, final move) and Cancelled.
void write(const std::filesystem::path& source, const std::filesystem::path& destination, const Protector& protect,
           const CancellationToken& cancel = CancellationToken());

} // namespace hushmark::VisualExport
