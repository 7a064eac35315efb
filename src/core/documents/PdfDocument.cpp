/*
 * Opens PDF bytes through Poppler and hands out single pages of the result. Documents start in
 * open(), so the lock and page-count checks have passed and pageCount_ is set before a page can be
 * asked for. page() and pageText() both fetch through popplerPage(), which turns a bad index or a
 * page Poppler cannot load into invalidPDF.
 */
#include "core/documents/PdfDocument.h"

#include "core/documents/DocumentReadError.h"

#include <QByteArray>
#include <poppler-qt6.h>

#include <mutex>

namespace hushmark {

namespace {

[[noreturn]] void fail(DocumentReadError::Kind kind)
{
    throw DocumentReadError(kind);
}

void silencePoppler()
{
    // Poppler reports every damaged object on stderr; the application keeps no log and
    // damaged input already ends in the reader's own sentence.
    static std::once_flag once;
    // The handler is shared by the whole process, so it is set once even when several threads open
    // documents together.
    std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });
}

} // namespace

PdfDocument::PdfDocument(std::unique_ptr<Poppler::Document> document) : document_(std::move(document)) {}
// Defaulted here because the header only forward-declares Poppler::Document, and unique_ptr needs
// the full type to delete it.
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

PdfDocument PdfDocument::open(ByteView bytes)
{
    silencePoppler();
    const QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    auto document = Poppler::Document::loadFromData(data);
    if (!document) fail(DocumentReadError::Kind::invalidPDF);
    // Poppler has already tried the empty user password, so a locked document needs one.
    if (document->isLocked()) fail(DocumentReadError::Kind::lockedPDF);
    const int pages = document->numPages();
    if (pages < 1) fail(DocumentReadError::Kind::invalidPDF);
    if (pages > maximumPages) fail(DocumentReadError::Kind::tooManyPDFPages);
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    PdfDocument out(std::move(document));
    out.pageCount_ = pages;
    return out;
}

std::unique_ptr<Poppler::Page> PdfDocument::popplerPage(int index) const
{
    // With 3 pages, indexes 0 to 2 pass; -1 and 3 fail before Poppler is asked.
    if (index < 0 || index >= pageCount_) fail(DocumentReadError::Kind::invalidPDF);
    auto page = document_->page(index);
    if (!page) fail(DocumentReadError::Kind::invalidPDF);
    return page;
}

VisualPDFPage PdfDocument::page(int index) const
{
    return VisualPDFPage(popplerPage(index));
}

PdfPageText PdfDocument::pageText(int index) const
{
    // The temporary page lives until read() has returned, and the result keeps no pointer into it.
    return PdfPageText::read(*popplerPage(index));
}

} // namespace hushmark
