#include "documents/PdfImport.h"

#include "documents/DocumentReadError.h"
#include "documents/PdfDocument.h"
#include "documents/TextRecognition.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace hushmark::PdfImport {

namespace {

int64_t utf8Length(std::u16string_view text)
{
    int64_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

bool isBlank(std::u16string_view text)
{
    for (size_t i = 0; i < text.size();) {
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        if (!u_isUWhiteSpace(c)) return false;
    }
    return true;
}

} // namespace

std::u16string readText(ByteView bytes, const CancellationToken& cancel)
{
    const PdfDocument document = PdfDocument::open(bytes);
    std::u16string collected;
    int64_t collectedBytes = 0;
    int recognizedPages = 0;
    for (int index = 0; index < document.pageCount(); ++index) {
        cancel.check();
        std::u16string pageText;
        {
            PdfPageText own = document.pageText(index);
            if (own.hasVisibleText()) {
                pageText = std::move(own.text);
            } else {
                if (++recognizedPages > maximumRecognizedPages)
                    throw DocumentReadError(DocumentReadError::Kind::tooManyScannedPages);
                const VisualPDFPage page = document.page(index);
                const VisualRaster raster = page.render();
                pageText = ImageText::recognize(raster.image, page.resolution()).text;
            }
        }
        if (isBlank(pageText)) continue;
        const std::u16string_view separator = collected.empty() ? u"" : u"\n\n";
        const int64_t pageBytes = utf8Length(pageText) + int64_t(separator.size());
        if (collectedBytes + pageBytes > maximumTextBytes)
            throw DocumentReadError(DocumentReadError::Kind::tooMuchText);
        collected += separator;
        collected += pageText;
        collectedBytes += pageBytes;
    }
    if (collected.empty()) throw DocumentReadError(DocumentReadError::Kind::noPDFText);
    return collected;
}

} // namespace hushmark::PdfImport
