// Reads and exports documents in a separate process: the parsers of PDF, Word and image
// files meet untrusted input, and a file can be made to keep them busy for minutes, to
// use gigabytes, or to crash them. The reader process ("hushmark-reader", in
// lib/hushmark/ beside the application's bin/) runs one read or one export under limits on processor time
// and memory; a run that goes over its limits, crashes or is cancelled is killed, and
// the application and the user's text are never affected.
#pragma once

#include "core/engine/Cancellation.h"
#include "core/engine/Protection.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hushmark::IsolatedReader {

struct Limits {
    // Processor time of the whole read: twice what the longest honest read needs, 100
    // recognised pages at about 0.6 s each on one thread (a text PDF needs well under a
    // second). A read that needs more is refused like a damaged file.
    std::chrono::seconds processorTime{120};
    // Address space of the reader process (not applied in sanitizer builds, whose
    // shadow memory alone exceeds any such limit).
    std::uint64_t addressSpaceBytes = std::uint64_t(4) << 30;
    // Wall-clock time, for a reader that waits instead of computing or shares a busy
    // machine. The time the application spends protecting a text for an export does
    // not count.
    std::chrono::seconds wallTime{180};
};

// The limits of one export: a visual export renders every page twice and recognises
// each, so it may take twice what a read may.
Limits exportLimits();

// The sentence when the reader process is missing or can't be started.
extern const char* const missingReader;

// The reader process of the executable in `executableFolder`: ../lib/hushmark/ from
// there, where both the build tree and an installation put it. Empty when there is none.
std::filesystem::path locate(const std::filesystem::path& executableFolder);

// The reader process of the running executable (/proc/self/exe), so command-line tools
// find it as the application does, with or without a QCoreApplication.
std::filesystem::path installed();

// What DocumentReader::read(file) gives, read by the process at `reader`: the text, or
// the same DocumentReadError (or VisualExportError). A read that exceeds its limits
// or ends without an answer fails with the error of its type that says the file could
// not be read. Throws Cancelled soon after the token is cancelled, with the process
// killed; UserError(missingReader) when the process can't be started.
std::u16string read(const std::filesystem::path& reader, const std::filesystem::path& file,
                    const CancellationToken& cancel = CancellationToken(), const Limits& limits = Limits());

// What BatchExport::exportCopy(source, staged, protect) does, done by the process at
// `reader`: the copy is written to `staged`, and every text it protects is protected
// here by `protect` (an error it throws ends the export and is thrown again). Fails
// with the readers' and exporters' own errors and file errors as exportCopy does; an
// export that exceeds its limits or ends without an answer fails with
// VisualExportError cannotRender for a picture copy, else the error that says the
// file could not be read. Cancelled and missingReader as for read().
void exportCopy(const std::filesystem::path& reader, const std::filesystem::path& source,
                const std::filesystem::path& staged, const Protector& protect,
                const CancellationToken& cancel = CancellationToken(), const Limits& limits = exportLimits());

// The argument that starts the reader process in export mode.
inline constexpr const char* exportArgument = "--export";

// The reader process's side of a read: the file's path (raw bytes) from `input` until
// its end; none when it is longer than any path the system accepts.
std::optional<std::filesystem::path> readRequest(int input);

// Reads `file` as DocumentReader::read does and writes one ReaderFrame to `output`.
// Returns the exit status.
int serve(const std::filesystem::path& file, int output);

// Writes the frame of a text read without serve() to `output`. Returns the exit status.
int sendText(std::u16string_view text, int output);

// The reader process's side of an export: the request from `input`, a protection
// request on `output` and its answer from `input` for every text protected, then done
// or the failure on `output`. Returns the exit status.
int serveExport(int input, int output);

} // namespace hushmark::IsolatedReader
