// One run of the document reader process, seen from the application: started under its
// limits, fed and read in short polls so a cancellation is seen at once, and killed
// when cancelled, over its wall-clock time, or when it says more than it may. Internal
// to IsolatedReader.
#pragma once

#include "core/documents/IsolatedReader.h"
#include "core/engine/Cancellation.h"
#include "core/files/Bytes.h"

#include <QProcess>
#include <QStringList>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>

namespace hushmark {

class ReaderProcess final {
public:
    // Throws UserError(IsolatedReader::missingReader) when the process can't be started.
    ReaderProcess(const std::filesystem::path& reader, const QStringList& arguments,
                  const IsolatedReader::Limits& limits);
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;
    // Kills a process that is still running.
    ~ReaderProcess();

    void send(ByteView bytes);
    // No more input: the process sees the end of its standard input.
    void closeInput();

    // The next complete frame the process sends, at most `maximumBytes` long; none when
    // it ends without one, runs over its wall-clock time or sends a longer one (then it
    // is killed). Throws Cancelled, with the process killed, once the token is cancelled.
    std::optional<Bytes> next(const CancellationToken& cancel, std::size_t maximumBytes);

    // Waits for the process to end: whether it exited normally with status 0 and sent
    // nothing more. Throws Cancelled like next().
    bool finish(const CancellationToken& cancel);

    // Time the process spent waiting for the application does not count against it.
    void extendDeadline(std::chrono::steady_clock::duration waited) { deadline_ += waited; }

private:
    void kill();
    void poll();
    void checkCancelled(const CancellationToken& cancel);

    QProcess process_;
    QByteArray buffer_;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace hushmark
