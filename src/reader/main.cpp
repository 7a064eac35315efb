// hushmark-reader: reads or exports one document for the application, in a process of
// its own. Without arguments it reads: standard input holds the file's path, standard
// output receives the text or the failure (ReaderFrame). With --export it writes a
// protected copy, asking the application on standard output for every protection it
// needs and taking the answers from standard input. The application starts it for
// every document under limits on processor time and memory, and kills it when the
// work is no longer wanted.
#include "core/documents/IsolatedReader.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Text recognition on one thread: OpenMP's spinning helpers would only spend the
    // processor-time limit faster.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    // The messages keep a descriptor of their own; whatever a library prints on
    // standard output goes where its complaints go.
    const int messages = ::dup(STDOUT_FILENO);
    if (messages < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 6;
    if (argc == 2 && std::strcmp(argv[1], hushmark::IsolatedReader::exportArgument) == 0)
        return hushmark::IsolatedReader::serveExport(STDIN_FILENO, messages);
    if (argc != 1) return 2;
    return hushmark::IsolatedReader::serve(STDIN_FILENO, messages);
}
