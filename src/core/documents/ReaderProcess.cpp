/*
 * Runs one child process through QProcess and cuts its standard output into frames. The
 * constructor starts it under resource limits and sets the deadline; send() queues input, and
 * next() and finish() wait in short slices, checking cancellation and then the deadline. Output
 * gathers in buffer_, which next() empties frame by frame. finish() demands an empty buffer, so
 * expected frames have to be taken with next() first.
 */
#include "core/documents/ReaderProcess.h"

#include "core/documents/ReaderFrame.h"
#include "core/engine/UserError.h"

#include <QFile>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace hushmark {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizerBuild = true;
#else
constexpr bool kSanitizerBuild = false;
#endif
#else
constexpr bool kSanitizerBuild = false;
#endif

constexpr int kPollMs = 50;

// Runs in the child between fork and exec: only async-signal-safe calls.
void applyLimits(const IsolatedReader::Limits& limits)
{
    const rlim_t seconds = rlim_t(limits.processorTime.count());
    // SIGXCPU at the soft limit ends the reader; the hard limit's SIGKILL backs it up.
    const rlimit cpu{seconds, seconds + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    // AddressSanitizer reserves far more address space than a usual limit allows, so its builds
    // skip this one. Zero means no limit.
    if (!kSanitizerBuild && limits.addressSpaceBytes > 0) {
        const rlimit memory{rlim_t(limits.addressSpaceBytes), rlim_t(limits.addressSpaceBytes)};
        setrlimit(RLIMIT_AS, &memory);
    }
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
    // Ends with the thread that started it, should the application die first.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

} // namespace

ReaderProcess::ReaderProcess(const std::filesystem::path& reader, const QStringList& arguments,
                             const IsolatedReader::Limits& limits)
{
    if (reader.empty()) throw UserError(IsolatedReader::missingReader);
    process_.setProgram(QFile::decodeName(QByteArray::fromStdString(reader.native())));
    process_.setArguments(arguments);
    process_.setStandardErrorFile(QProcess::nullDevice());
    // Has to be set before start(), which forks. The limits are captured by copy.
    process_.setChildProcessModifier([limits] { applyLimits(limits); });
    process_.start(QIODevice::ReadWrite);
    if (!process_.waitForStarted(-1)) throw UserError(IsolatedReader::missingReader);
    // Counted from a successful start, so launching does not use up wall time.
    deadline_ = std::chrono::steady_clock::now() + limits.wallTime;
}

ReaderProcess::~ReaderProcess()
{
    if (process_.state() != QProcess::NotRunning) kill();
}

void ReaderProcess::kill()
{
    process_.kill();
    // Waiting reaps the process, so its state is NotRunning afterwards and the destructor does not
    // kill it again.
    process_.waitForFinished(-1);
}

void ReaderProcess::send(ByteView bytes)
{
    // Only queues the bytes; they go out during later waits, such as those in poll().
    process_.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

void ReaderProcess::closeInput()
{
    process_.closeWriteChannel();
}

// Waits a little for the process to read, write or end, and takes what it wrote.
void ReaderProcess::poll()
{
    if (process_.bytesToWrite() > 0)
        process_.waitForBytesWritten(kPollMs);
    else
        process_.waitForReadyRead(kPollMs);
    buffer_ += process_.readAllStandardOutput();
}

void ReaderProcess::checkCancelled(const CancellationToken& cancel)
{
    if (!cancel.isCancelled()) return;
    kill();
    throw Cancelled();
}

std::optional<Bytes> ReaderProcess::next(const CancellationToken& cancel, std::size_t maximumBytes)
{
    for (;;) {
        checkCancelled(cancel);
        // A view into buffer_, valid only until that changes, so the frame is copied out before
        // remove().
        const ByteView buffered(reinterpret_cast<const std::uint8_t*>(buffer_.constData()), std::size_t(buffer_.size()));
        if (const std::optional<std::size_t> length = ReaderFrame::payloadLength(buffered)) {
            // Judged from the header alone, before the payload is buffered. With a maximum of 100,
            // a payload of 91 passes and 92 kills the process. The first test keeps the unsigned
            // subtraction from wrapping.
            if (maximumBytes < ReaderFrame::headerBytes || *length > maximumBytes - ReaderFrame::headerBytes) {
                kill();
                return std::nullopt;
            }
            const std::size_t size = ReaderFrame::headerBytes + *length;
            if (buffered.size() >= size) {
                Bytes frame(buffered.begin(), buffered.begin() + std::ptrdiff_t(size));
                buffer_.remove(0, qsizetype(size));
                return frame;
            }
        }
        if (process_.state() == QProcess::NotRunning) {
            // A process that has ended may leave unread output, so this is added and parsed again.
            // Once nothing new comes, a partial frame counts as none.
            const QByteArray rest = process_.readAllStandardOutput();
            if (rest.isEmpty()) return std::nullopt;
            buffer_ += rest;
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline_) {
            kill();
            return std::nullopt;
        }
        poll();
    }
}

bool ReaderProcess::finish(const CancellationToken& cancel)
{
    while (process_.state() != QProcess::NotRunning) {
        checkCancelled(cancel);
        if (std::chrono::steady_clock::now() > deadline_) {
            kill();
            return false;
        }
        process_.waitForFinished(kPollMs);
        buffer_ += process_.readAllStandardOutput();
    }
    buffer_ += process_.readAllStandardOutput();
    // Bytes that next() buffered beyond its last frame also make this false.
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0 && buffer_.isEmpty();
}

} // namespace hushmark
