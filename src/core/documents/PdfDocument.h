// An open PDF within the import limits: not locked, at least one page and at most
// 2,000. PDF import and visual export both open PDFs here and take their pages from it.
#pragma once

#include "core/documents/ImportLimits.h"
#include "core/documents/PageRaster.h"
#include "core/files/Bytes.h"

#include <memory>

namespace Poppler {
class Document;
class Page;
}

namespace hushmark {

class PdfDocument final {
public:
    static constexpr int maximumPages = ImportLimits::maximumPdfPages;

    // Throws DocumentReadError invalidPDF, lockedPDF (whatever the page count) or
    // tooManyPDFPages. The bytes are copied.
    static PdfDocument open(ByteView bytes);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    int pageCount() const { return pageCount_; }
    // The page at index (from 0) laid out for rendering. Throws DocumentReadError
    // invalidPDF when the page is missing, VisualExportError cannotRender when it
    // cannot be laid out.
    VisualPDFPage page(int index) const;
    // The page's own text without laying the page out, for pages that are never drawn.
    // Throws DocumentReadError invalidPDF when the page is missing.
    PdfPageText pageText(int index) const;

private:
    explicit PdfDocument(std::unique_ptr<Poppler::Document> document);
    std::unique_ptr<Poppler::Page> popplerPage(int index) const;

    std::unique_ptr<Poppler::Document> document_;
    int pageCount_ = 0;
};

} // namespace hushmark
