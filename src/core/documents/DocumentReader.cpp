/*
 * Routes a file through one fixed sequence: type from the name, bytes from disk, text from the
 * matching helper, then the shared text check. Failures leave as exceptions, so a returned text
 * has passed every step.
 */
#include "core/documents/DocumentReader.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentTextEncoding.h"
#include "core/documents/DocumentWordReader.h"
#include "core/documents/ImageDecoding.h"
#include "core/documents/PdfImport.h"
#include "core/documents/TextRecognition.h"

#include <optional>

namespace hushmark::DocumentReader {
namespace {

using Kind = DocumentReadError::Kind;

std::u16string readPlainText(ByteView bytes)
{
    std::optional<std::u16string> text = DocumentTextEncoding::decode(bytes);
    // A NUL is valid in every encoding, so decode lets it through. Unmarked UTF-16 such as 41 00
    // would otherwise pass as UTF-8 "A" plus NUL.
    if (!text || text->find(u'\0') != std::u16string::npos) throw DocumentReadError(Kind::invalidTextEncoding);
    return std::move(*text);
}

std::u16string readImage(ByteView bytes)
{
    return ImageText::recognize(ImageText::decode(bytes)).text;
}

std::u16string readPDF(ByteView bytes)
{
    return PdfImport::readText(bytes);
}

} // namespace

std::u16string read(const std::filesystem::path& file)
{
    const std::optional<FileType> type = fileType(file);
    if (!type) throw DocumentReadError(Kind::unsupportedType);

    const Bytes bytes = loadFile(file);
    std::u16string text;
    switch (*type) {
    case FileType::text: text = readPlainText(bytes); break;
    case FileType::image: text = readImage(bytes); break;
    case FileType::pdf: text = readPDF(bytes); break;
    case FileType::word: text = DocumentWordReader::read(bytes); break;
    }

    // Runs after the switch so that no type can skip it; an empty text file decodes successfully
    // and is refused only here.
    checkText(text);
    return text;
}

} // namespace hushmark::DocumentReader
