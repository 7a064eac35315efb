#include "documents/IsolatedReader.h"

#include "documents/DocumentReadError.h"
#include "documents/DocumentReader.h"
#include "documents/ReaderFrame.h"
#include "engine/Text.h"
#include "engine/UserError.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace hushmark::IsolatedReader {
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

constexpr const char* kReaderName = "hushmark-reader";
constexpr int kPollMs = 50;
// A path longer than any the system accepts is not sent.
constexpr std::size_t kMaximumPathBytes = 4096;
// The largest text frame: 8 MiB of UTF-8 is at most 8 Mi UTF-16 units of 2 bytes.
constexpr std::size_t kMaximumFrameBytes = ReaderFrame::headerBytes + 2 * DocumentReader::maximumTextBytes;

// The failure a read that gave no answer ends with: the one that says this type of
// file could not be read.
[[noreturn]] void unreadable(const std::filesystem::path& file)
{
    const std::string extension = text::toUtf8(text::lower(text::fromUtf8(file.extension().string())));
    if (extension == ".pdf") throw DocumentReadError(DocumentReadError::Kind::invalidPDF);
    if (extension == ".docx") throw DocumentReadError(DocumentReadError::Kind::invalidDOCX);
    throw DocumentReadError(DocumentReadError::Kind::unreadableFile);
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(-1);
}

// Runs in the child between fork and exec: only async-signal-safe calls.
void applyLimits(const Limits& limits)
{
    const rlim_t seconds = rlim_t(limits.processorTime.count());
    // SIGXCPU at the soft limit ends the reader; the hard limit's SIGKILL backs it up.
    const rlimit cpu{seconds, seconds + 5};
    setrlimit(RLIMIT_CPU, &cpu);
    if (!kSanitizerBuild && limits.addressSpaceBytes > 0) {
        const rlimit memory{rlim_t(limits.addressSpaceBytes), rlim_t(limits.addressSpaceBytes)};
        setrlimit(RLIMIT_AS, &memory);
    }
    const rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
    // Ends with the thread that started it, should the application die first.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

const char* const missingReader = "Hushmark’s document reader is missing or cannot start. Reinstall Hushmark.";

std::filesystem::path locate(const std::filesystem::path& applicationFolder)
{
    for (const std::filesystem::path& candidate :
         {applicationFolder / kReaderName, applicationFolder / ".." / "lib" / "hushmark" / kReaderName}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate.lexically_normal();
    }
    return {};
}

std::u16string read(const std::filesystem::path& reader, const std::filesystem::path& file,
                    const CancellationToken& cancel, const Limits& limits)
{
    const std::string& path = file.native();
    if (path.size() > kMaximumPathBytes) throw DocumentReadError(DocumentReadError::Kind::unreadableFile);
    if (reader.empty()) throw UserError(missingReader);

    QProcess process;
    process.setProgram(QFile::decodeName(QByteArray::fromStdString(reader.native())));
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([limits] { applyLimits(limits); });
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) throw UserError(missingReader);
    process.write(path.data(), qint64(path.size()));
    process.closeWriteChannel();

    const auto deadline = std::chrono::steady_clock::now() + limits.wallTime;
    QByteArray answer;
    for (;;) {
        const bool finished = process.waitForFinished(kPollMs) || process.state() == QProcess::NotRunning;
        answer += process.readAllStandardOutput();
        if (cancel.isCancelled()) {
            stop(process);
            throw Cancelled();
        }
        if (std::size_t(answer.size()) > kMaximumFrameBytes || (!finished && std::chrono::steady_clock::now() > deadline)) {
            stop(process);
            unreadable(file);
        }
        if (finished) break;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) unreadable(file);
    try {
        return ReaderFrame::open(ByteView(reinterpret_cast<const std::uint8_t*>(answer.constData()), answer.size()));
    } catch (const std::invalid_argument&) {
        unreadable(file);
    }
}

int serve(int input, int output)
{
    std::string path;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(input, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        path.append(chunk, std::size_t(n));
        if (path.size() > kMaximumPathBytes) return 2;
    }
    Bytes frame;
    try {
        frame = ReaderFrame::text(DocumentReader::read(std::filesystem::path(path)));
    } catch (const std::bad_alloc&) {
        return 3;  // the memory limit: the application reports the file as unreadable
    } catch (const std::exception& error) {
        frame = ReaderFrame::failure(error);
    }
    return writeAll(output, frame.data(), frame.size()) ? 0 : 4;
}

} // namespace hushmark::IsolatedReader
