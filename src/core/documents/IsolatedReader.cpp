// Reading a document in the reader process, the application's side; exports are in
// IsolatedExport.cpp and the reader's side in IsolatedReaderServe.cpp.
#include "core/documents/IsolatedReader.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/IsolatedReaderSupport.h"
#include "core/documents/ReaderFrame.h"
#include "core/documents/ReaderProcess.h"
#include "core/engine/Unicode.h"

#include <unistd.h>

#include <stdexcept>

namespace hushmark::IsolatedReader {
namespace {

constexpr const char* kReaderName = "hushmark-reader";
// The largest text frame: 8 MiB of UTF-8 is at most 8 Mi UTF-16 units of 2 bytes.
constexpr std::size_t kMaximumFrameBytes = ReaderFrame::headerBytes + 2 * DocumentReader::maximumTextBytes;

} // namespace

const char* const missingReader = "Hushmark’s document reader is missing or cannot start. Reinstall Hushmark.";

void unreadable(const std::filesystem::path& file)
{
    // Only the extension decides which error is thrown, the contents are not looked at;
    // lower-casing makes "A.PDF" fail like "a.pdf".
    const std::string extension = text::toUtf8(text::lower(text::fromUtf8(file.extension().string())));
    if (extension == ".pdf") throw DocumentReadError(DocumentReadError::Kind::invalidPDF);
    if (extension == ".docx") throw DocumentReadError(DocumentReadError::Kind::invalidDOCX);
    throw DocumentReadError(DocumentReadError::Kind::unreadableFile);
}

std::filesystem::path locate(const std::filesystem::path& executableFolder)
{
    // From /opt/app/bin this gives /opt/app/lib/hushmark/hushmark-reader. The ".." is removed from
    // the text of the path alone, without asking the file system.
    const std::filesystem::path candidate = (executableFolder / ".." / "lib" / "hushmark" / kReaderName).lexically_normal();
    std::error_code error;
    // With the error_code overload a folder that can't be examined gives an empty path, like a
    // missing reader, instead of an exception.
    if (std::filesystem::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

std::filesystem::path installed()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return locate(executable.parent_path());
}

std::u16string read(const std::filesystem::path& reader, const std::filesystem::path& file,
                    const CancellationToken& cancel, const Limits& limits)
{
    const std::string& path = file.native();
    // Tested before the process is started, so an overlong path costs no launch.
    if (path.size() > maximumPathBytes) throw DocumentReadError(DocumentReadError::Kind::unreadableFile);

    ReaderProcess process(reader, {}, limits);
    process.send(ByteView(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
    // The reader takes everything up to the end of its input as the path, so without this it would
    // go on waiting for more.
    process.closeInput();
    const std::optional<Bytes> answer = process.next(cancel, kMaximumFrameBytes);
    // An answer alone is not enough: when the process doesn't finish properly after sending it,
    // the frame is dropped and the read fails.
    if (!answer || !process.finish(cancel)) unreadable(file);
    try {
        // Only std::invalid_argument, a frame that doesn't parse, becomes the unreadable error
        // below; any other exception from open() reaches the caller unchanged.
        return ReaderFrame::open(*answer);
    } catch (const std::invalid_argument&) {
        unreadable(file);
    }
}

} // namespace hushmark::IsolatedReader
