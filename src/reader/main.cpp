// hushmark-reader: reads one document for the application, in a process of its own.
// Standard input holds the file's path; standard output receives the text or the
// failure (ReaderFrame). The application starts it for every document it reads, under
// limits on processor time and memory, and kills it when the read is no longer wanted.
#include "documents/IsolatedReader.h"

#include <cstdlib>
#include <unistd.h>

int main()
{
    // Text recognition on one thread: OpenMP's spinning helpers would only spend the
    // processor-time limit faster.
    setenv("OMP_THREAD_LIMIT", "1", 1);
    return hushmark::IsolatedReader::serve(STDIN_FILENO, STDOUT_FILENO);
}
