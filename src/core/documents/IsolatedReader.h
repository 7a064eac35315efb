// Reads a document in a separate process: the parsers of PDF, Word and image files
// meet untrusted input, and a file can be made to keep them busy for minutes, to use
// gigabytes, or to crash them. The reader process ("hushmark-reader", installed beside
// the application) runs one read under limits on processor time and memory and sends
// back the text or the failure; a read that runs over its limits, crashes or is
// cancelled is killed, and the application and the user's text are never affected.
#pragma once

#include "engine/Cancellation.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace hushmark::IsolatedReader {

struct Limits {
    // Processor time of the whole read. Generous enough for 100 pages of text
    // recognition; a read that needs more is refused like a damaged file.
    std::chrono::seconds processorTime{300};
    // Address space of the reader process (not applied in sanitizer builds, whose
    // shadow memory alone exceeds any such limit).
    std::uint64_t addressSpaceBytes = std::uint64_t(4) << 30;
    // Wall-clock time, for a reader that waits instead of computing.
    std::chrono::seconds wallTime{600};
};

// The sentence when the reader process is missing or can't be started.
extern const char* const missingReader;

// The reader process beside the application: in its folder (a build tree) or in
// ../lib/hushmark/ (an installation). Empty when there is none.
std::filesystem::path locate(const std::filesystem::path& applicationFolder);

// What DocumentReader::read(file) gives, read by the process at `reader`: the text, or
// the same DocumentReadError (or VisualExportError). A read that exceeds its limits
// or ends without an answer fails with the error of its type that says the file could
// not be read. Throws Cancelled soon after the token is cancelled, with the process
// killed; UserError(missingReader) when the process can't be started.
std::u16string read(const std::filesystem::path& reader, const std::filesystem::path& file,
                    const CancellationToken& cancel = CancellationToken(), const Limits& limits = Limits());

// The reader process's side: reads the file's path (raw bytes) from `input` until its
// end and writes one ReaderFrame to `output`. Returns the process's exit status.
int serve(int input, int output);

} // namespace hushmark::IsolatedReader
