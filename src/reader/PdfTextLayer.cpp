#include "reader/PdfTextLayer.h"

#include "core/documents/DocumentReader.h"
#include "core/documents/ImportLimits.h"
#include "core/documents/PdfImport.h"
#include "core/documents/PdfPageTextRules.h"

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>

#include <unicode/utf.h>
#include <unicode/utf16.h>

#include <exception>
#include <memory>

namespace hushmark::PdfTextLayer {
namespace {

// Poppler's settings, present while a document is read here and dropped afterwards, so
// a read the full way starts as it would alone. Settings someone else set up are theirs.
class PopplerSettings final {
public:
    PopplerSettings()
    {
        if (globalParams) return;
        globalParams = std::make_unique<GlobalParams>();
        owned_ = true;
        // Damaged objects are reported on stderr; any trouble sends the file the full way.
        setErrorCallback([](ErrorCategory, Goffset, const char*) {});
    }
    ~PopplerSettings()
    {
        if (owned_) globalParams.reset();
    }
    PopplerSettings(const PopplerSettings&) = delete;
    PopplerSettings& operator=(const PopplerSettings&) = delete;

private:
    bool owned_ = false;
};

// Appends the code point in UTF-16; false for what is no Unicode scalar value or is
// NUL, which Poppler-Qt's conversion might turn into something else.
bool append(std::u16string& out, Unicode c)
{
    if (c == 0 || c > 0x10FFFF || U_IS_SURROGATE(c)) return false;
    char16_t units[U16_MAX_LENGTH];
    int32_t length = 0;
    U16_APPEND_UNSAFE(units, length, UChar32(c));
    out.append(units, size_t(length));
    return true;
}

// The page's text from its word list in reading order, laid out as Poppler-Qt's word
// list is for PdfPageText: the page at 72 dpi, unrotated, cut to its crop box.
std::optional<std::u16string> pageText(PDFDoc& document, int number)
{
    TextOutputDev device(static_cast<const char*>(nullptr), false, 0, false, false);
    if (!device.isOk()) return std::nullopt;
    document.displayPageSlice(&device, number, 72, 72, 0, false, true, false, -1, -1, -1, -1);
    const std::unique_ptr<TextWordList> words = device.makeWordList();
    if (!words) return std::nullopt;
    std::u16string text;
    for (int i = 0; i < words->getLength(); ++i) {
        const TextWord* word = words->get(i);
        for (int c = 0; c < word->getLength(); ++c)
            if (!append(text, *word->getChar(c))) return std::nullopt;
        if (const char16_t separator = PdfPageTextRules::after(!word->nextWord(), word->hasSpaceAfter()))
            text.push_back(separator);
    }
    if (!text.empty() && text.back() == u'\n') text.pop_back();
    return text;
}

} // namespace

std::optional<std::u16string> read(ByteView bytes)
{
    const PopplerSettings settings;
    // The document reads the bytes in place and owns the stream over them.
    PDFDoc document(new MemStream(reinterpret_cast<const char*>(bytes.data()), 0, Goffset(bytes.size()), Object(objNull)));
    if (!document.isOk()) return std::nullopt;
    const int pages = document.getNumPages();
    if (pages < 1 || pages > ImportLimits::maximumPdfPages) return std::nullopt;
    PdfImport::PageTextJoiner joined;
    for (int number = 1; number <= pages; ++number) {
        if (!document.getPage(number)) return std::nullopt;
        const std::optional<std::u16string> text = pageText(document, number);
        if (!text || !PdfPageTextRules::carriesText(*text)) return std::nullopt;
        joined.add(*text);
    }
    return joined.take();
}

std::optional<std::u16string> readFile(const std::filesystem::path& file)
{
    if (DocumentReader::fileType(file) != DocumentReader::FileType::pdf) return std::nullopt;
    try {
        std::optional<std::u16string> text = read(DocumentReader::loadFile(file));
        if (text) DocumentReader::checkText(*text);
        return text;
    } catch (const std::exception&) {
        // Too much text, a file that can't be loaded, or memory running short: the full
        // way meets it again and answers as it always has.
        return std::nullopt;
    }
}

} // namespace hushmark::PdfTextLayer
