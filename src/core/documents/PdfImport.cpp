/*
 * Turns PDF bytes into one text, page by page, recognising only the pages without visible text of
 * their own and passing both sorts through the same joiner.
 */
#include "core/documents/PdfImport.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/PdfDocument.h"
#include "core/documents/TextRecognition.h"

namespace hushmark::PdfImport {

std::u16string readText(ByteView bytes, const CancellationToken& cancel)
{
    const PdfDocument document = PdfDocument::open(bytes);
    PageTextJoiner joined;
    int recognizedPages = 0;
    for (int index = 0; index < document.pageCount(); ++index) {
        cancel.check();
        // Each page's word list, bitmap and recognition results are released before the
        // next page is read.
        PdfPageText own = document.pageText(index);
        if (own.hasVisibleText()) {
            joined.add(own.text);
            continue;
        }
        // Frees the word list and its boxes before the page's bitmap is made.
        own = PdfPageText();
        // Counted before rendering: the 100th page without text is still recognised, the 101st
        // throws undrawn.
        if (++recognizedPages > maximumRecognizedPages)
            throw DocumentReadError(DocumentReadError::Kind::tooManyScannedPages);
        const VisualPDFPage page = document.page(index);
        joined.add(ImageText::recognize(page.render().image, page.resolution()).text);
    }
    if (joined.text().empty()) throw DocumentReadError(DocumentReadError::Kind::noPDFText);
    return joined.take();
}

} // namespace hushmark::PdfImport
