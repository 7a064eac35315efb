// The reader's full part (libhushmark-documents.so), loaded when the reader's own text
// PDF path (PdfTextLayer) does not answer: Word documents, text files, images, PDFs
// with a page to recognise or any PDF that path is unsure of, and every export. It
// holds the Qt-based readers and exporters, whose libraries the reader would otherwise
// load at every start. Exceptions do not cross: each call catches its own and gives
// the reader process's exit status.
#pragma once

#include <cstddef>

namespace hushmark::DocumentsModule {

inline constexpr const char* fileName = "libhushmark-documents.so";
inline constexpr const char* entryPoint = "hushmark_documents_module";

struct Functions {
    // IsolatedReader::serve on the path of `size` raw bytes.
    int (*read)(const char* path, std::size_t size, int output);
    // IsolatedReader::serveExport.
    int (*serveExport)(int input, int output);
};

} // namespace hushmark::DocumentsModule
