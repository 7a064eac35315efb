/*
 * Reads regular files within a byte limit, makes folders private or durable, and words file names
 * for messages. Both public readers go through readInto(), which judges the path, opens it, judges
 * the descriptor again and then loops over read(2). Reading reports failure by throwing
 * ReadFailure, while the folder helpers return an errno value, with 0 for success. FileDescriptor
 * closes what was opened on each way out, exceptions included.
 */
#include "core/files/FileSystem.h"

#include "core/engine/Unicode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace hushmark::FileSystem {

FileDescriptor::~FileDescriptor()
{
    if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::close()
{
    // The descriptor is given up even when close(2) fails, so the destructor cannot close a number
    // that another open may have been handed since.
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
}

namespace {

void checkRegular(const struct stat& info, std::size_t maximumBytes)
{
    if (S_ISDIR(info.st_mode)) throw ReadFailure(ReadFailure::Kind::notRegular, EISDIR);
    if (!S_ISREG(info.st_mode)) throw ReadFailure(ReadFailure::Kind::notRegular, EINVAL);
    if (std::uint64_t(info.st_size) > maximumBytes) throw ReadFailure(ReadFailure::Kind::tooLarge, EFBIG);
}

[[noreturn]] void failSystem(int error)
{
    throw ReadFailure(ReadFailure::Kind::system, error);
}

template <class Buffer>
Buffer readInto(const std::filesystem::path& file, std::size_t maximumBytes, std::size_t chunkBytes,
                const AfterRead& afterRead)
{
    struct stat before {};
    if (::stat(file.c_str(), &before) != 0) failSystem(errno);
    checkRegular(before, maximumBytes);

    // Non-blocking, so a FIFO swapped in after the check cannot hang the open.
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) failSystem(errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) failSystem(errno);
    checkRegular(opened, maximumBytes);

    // The one byte above the limit is what reveals a file that grew: with a limit of 10 the
    // ceiling is 11, and an eleventh byte makes the check after the insert throw. Adding 1 to
    // unlimited would wrap to 0.
    const std::size_t ceiling = maximumBytes == unlimited ? unlimited : maximumBytes + 1;
    Buffer bytes;
    bytes.reserve(std::size_t(opened.st_size));
    Buffer chunk(chunkBytes, 0);
    for (;;) {
        // Never 0 because of the ceiling, since bytes.size() is at most maximumBytes here; a
        // zero-length read would pass for the end of the file. For the same reason chunkBytes must
        // be at least 1.
        const std::size_t want = std::min(chunkBytes, ceiling - bytes.size());
        const ssize_t got = ::read(fd.get(), chunk.data(), want);
        if (got < 0) {
            if (errno == EINTR) continue;
            failSystem(errno);
        }
        if (got == 0) break;
        if (afterRead) afterRead();
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
        if (bytes.size() > maximumBytes) throw ReadFailure(ReadFailure::Kind::tooLarge, EFBIG);
    }
    return bytes;
}

} // namespace

std::string readRegularFile(const std::filesystem::path& file, std::size_t maximumBytes, std::size_t chunkBytes,
                            const AfterRead& afterRead)
{
    return readInto<std::string>(file, maximumBytes, chunkBytes, afterRead);
}

std::vector<std::uint8_t> readRegularFileBytes(const std::filesystem::path& file, std::size_t maximumBytes,
                                               std::size_t chunkBytes, const AfterRead& afterRead)
{
    return readInto<std::vector<std::uint8_t>>(file, maximumBytes, chunkBytes, afterRead);
}

int syncFolder(const std::filesystem::path& folder)
{
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return errno;
    return ::fsync(fd.get()) == 0 ? 0 : errno;
}

int makePrivateFolder(const std::filesystem::path& folder)
{
    const bool created = ::mkdir(folder.c_str(), 0700) == 0;
    if (!created && errno != EEXIST) return errno;
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // With these flags a link or a plain file fails to open with ELOOP or ENOTDIR; both become
    // EEXIST, the answer for a name that is taken by something unsuitable.
    if (!fd.valid()) return errno == ELOOP || errno == ENOTDIR ? EEXIST : errno;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return EEXIST;
    if (!created) return (info.st_mode & 0777) == 0700 ? 0 : EEXIST;
    return ::fchmod(fd.get(), 0700) == 0 ? 0 : errno;
}

std::u16string lowerExtension(const std::filesystem::path& file)
{
    const std::string extension = file.filename().extension().string();
    // "Report.DOCX" gives ".DOCX" and so "docx"; a name ending in a full stop gives just ".",
    // which counts as no extension.
    if (extension.size() < 2) return {};
    return text::lower(text::fromUtf8(std::string_view(extension).substr(1)));
}

std::string fileSentence(const std::filesystem::path& file, const std::string& failed)
{
    std::filesystem::path name = file.filename();
    if (name.empty() || name == "." || name == "..") {
        std::error_code ignored;
        // The normalized absolute path ends in a slash in these cases, so the name sits in its
        // parent path: "Reports/" in /home/x becomes /home/x/Reports/, then "Reports".
        name = std::filesystem::absolute(file, ignored).lexically_normal().parent_path().filename();
    }
    // Names are bytes; the sentence is UTF-8, as the file manager would show the name.
    return "\u201C" + text::toUtf8(text::fromUtf8(name.string())) + "\u201D " + failed;
}

std::system_error fileError(int error, const std::filesystem::path& file, const std::string& failed)
{
    return std::system_error(error, std::generic_category(), fileSentence(file, failed));
}

} // namespace hushmark::FileSystem
