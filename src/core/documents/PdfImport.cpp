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

void PageTextJoiner::add(std::u16string_view pageText)
{
    if (isBlank(pageText)) return;
    const std::u16string_view separator = text_.empty() ? u"" : u"\n\n";
    const int64_t added = int64_t(separator.size()) + utf8Length(pageText);
    if (utf8Bytes_ + added > maximumTextBytes) throw DocumentReadError(DocumentReadError::Kind::tooMuchText);
    text_ += separator;
    text_ += pageText;
    utf8Bytes_ += added;
}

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
        own = PdfPageText();
        if (++recognizedPages > maximumRecognizedPages)
            throw DocumentReadError(DocumentReadError::Kind::tooManyScannedPages);
        const VisualPDFPage page = document.page(index);
        joined.add(ImageText::recognize(page.render().image, page.resolution()).text);
    }
    if (joined.text().empty()) throw DocumentReadError(DocumentReadError::Kind::noPDFText);
    return joined.take();
}

} // namespace hushmark::PdfImport
