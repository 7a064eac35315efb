// Fuzzes opening a PDF within the import limits and reading the own text of its first
// pages with a box per code unit, and laying those pages out for rendering.
#include "core/documents/DocumentReadError.h"
#include "core/documents/PdfDocument.h"
#include "core/documents/VisualExportError.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const hushmark::PdfDocument document = hushmark::PdfDocument::open(hushmark::ByteView(data, size));
        for (int i = 0; i < std::min(document.pageCount(), 3); ++i) {
            const hushmark::PdfPageText text = document.pageText(i);
            if (text.boxes.size() != text.text.size() || text.lines.size() != text.text.size()) std::abort();
            try {
                const hushmark::VisualPDFPage page = document.page(i);
                if (page.pixelWidth() > 4000 || page.pixelHeight() > 4000) std::abort();
            } catch (const hushmark::VisualExportError&) {
            }
        }
    } catch (const hushmark::DocumentReadError&) {
    }
    return 0;
}
