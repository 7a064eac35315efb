// The text of a PDF every page of which carries its own text, read with Poppler's core
// alone, so the reader process answers such a PDF without loading Qt. It gives exactly
// what DocumentReader::read gives for the file (the same word lists, the same breaks,
// pages joined and checked by the same rules), or none whenever it cannot be sure:
// the reader then reads the file the full way (DocumentsModule.h), which also finds
// every error.
#pragma once

#include "core/files/Bytes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace hushmark::PdfTextLayer {

// The text of the PDF in `bytes`: each page's own text, pages joined by a blank line.
// None when the document can't be opened, has too few or too many pages, a page
// without text or a character Poppler-Qt might give otherwise, or too much text.
std::optional<std::u16string> read(ByteView bytes);

// The text DocumentReader::read(file) gives, for a file it reads as a PDF; none for
// any other file and whenever read(bytes) gives none or the file can't be loaded.
std::optional<std::u16string> readFile(const std::filesystem::path& file);

} // namespace hushmark::PdfTextLayer
