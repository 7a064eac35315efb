// The joining of page texts, apart from PdfImport's reading so that the reader
// process's own PDF path (src/reader) joins pages without linking Qt.
#include "core/documents/PdfImport.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentTextEncoding.h"
#include "core/engine/Unicode.h"

namespace hushmark::PdfImport {

void PageTextJoiner::add(std::u16string_view pageText)
{
    if (text::trim(pageText).empty()) return;
    const std::u16string_view separator = text_.empty() ? u"" : u"\n\n";
    const std::size_t added = separator.size() + DocumentTextEncoding::utf8Length(pageText);
    if (utf8Bytes_ + added > maximumTextBytes) throw DocumentReadError(DocumentReadError::Kind::tooMuchText);
    text_ += separator;
    text_ += pageText;
    utf8Bytes_ += added;
}

} // namespace hushmark::PdfImport
