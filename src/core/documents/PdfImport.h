// The text of a PDF for protection: each page's own text where it has any, recognised
// text for pages without (at most 100 of them), pages joined by a blank line.
#pragma once

#include "core/documents/ImportLimits.h"
#include "core/engine/Cancellation.h"
#include "core/files/Bytes.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace hushmark::PdfImport {

inline constexpr int maximumRecognizedPages = 100;
inline constexpr std::size_t maximumTextBytes = ImportLimits::maximumTextBytes;

// Collects the page texts of one import: a page that is empty or only white space adds
// nothing, a blank line goes between pages, and the limit is checked before a page is
// added, so the text never grows past it.
class PageTextJoiner final {
public:
    // Throws DocumentReadError tooMuchText.
    void add(std::u16string_view pageText);
    const std::u16string& text() const { return text_; }
    std::u16string take() { return std::move(text_); }

private:
    std::u16string text_;
    std::size_t utf8Bytes_ = 0;
};

// Throws DocumentReadError (invalidPDF, lockedPDF, tooManyPDFPages,
// tooManyScannedPages, tooMuchText, noPDFText, textRecognitionFailed),
// VisualExportError::cannotRender for a page that cannot be drawn, and Cancelled when
// the token is cancelled before a page.
std::u16string readText(ByteView bytes, const CancellationToken& cancel = CancellationToken());

} // namespace hushmark::PdfImport
