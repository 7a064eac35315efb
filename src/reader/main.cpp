// hushmark-reader: reads or exports one document for the application, in a process of
// its own. Without arguments it reads: standard input holds the file's path, standard
// output receives the text or the failure (ReaderFrame). With --export it writes a
// protected copy, asking the application on standard output for every protection it
// needs and taking the answers from standard input. The application starts it for
// every document under limits on processor time and memory, and kills it when the
// work is no longer wanted.
//
// The executable itself reads PDFs that carry their own text (PdfTextLayer) and links
// no Qt, so such a read starts about as fast as a command-line PDF tool; everything
// else is done by the documents module it loads on need (DocumentsModule.h).
#include "core/documents/IsolatedReader.h"
#include "reader/DocumentsModule.h"
#include "reader/PdfTextLayer.h"
#include "reader/SiblingModule.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using hushmark::DocumentsModule::Functions;

// The exit status when the documents module is missing or broken: the application
// reports the file as unreadable.
constexpr int kNoDocumentsModule = 7;

const Functions* documentsModule()
{
    using Entry = const Functions* (*)();
    const auto entry = reinterpret_cast<Entry>(
        hushmark::SiblingModule::entry(hushmark::DocumentsModule::fileName, hushmark::DocumentsModule::entryPoint));
    return entry ? entry() : nullptr;
}

int read(int input, int output)
{
    const std::optional<std::filesystem::path> file = hushmark::IsolatedReader::readRequest(input);
    if (!file) return 2;
    if (const std::optional<std::u16string> text = hushmark::PdfTextLayer::readFile(*file))
        return hushmark::IsolatedReader::sendText(*text, output);
    const Functions* documents = documentsModule();
    if (!documents) return kNoDocumentsModule;
    return documents->read(file->c_str(), file->native().size(), output);
}

} // namespace

int main(int argc, char** argv)
{
    // Text recognition on one thread: OpenMP's spinning helpers would only spend the
    // processor-time limit faster. The OpenMP runtime reads its limit when it is loaded,
    // which is with the documents module, after this.
    if (setenv("OMP_THREAD_LIMIT", "1", 1) != 0) return 6;
    // The messages keep a descriptor of their own; whatever a library prints on
    // standard output goes where its complaints go.
    const int messages = ::dup(STDOUT_FILENO);
    if (messages < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 6;
    if (argc == 2 && std::strcmp(argv[1], hushmark::IsolatedReader::exportArgument) == 0) {
        const Functions* documents = documentsModule();
        return documents ? documents->serveExport(STDIN_FILENO, messages) : kNoDocumentsModule;
    }
    if (argc != 1) return 2;
    return read(STDIN_FILENO, messages);
}
