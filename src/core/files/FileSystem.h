// Small file-system helpers shared by the settings, rule files and document import
// and export: reading a regular file within a size limit, owning a descriptor, making
// a folder's entries durable, the lower-cased extension, and file failures worded for
// the user ("“Reports” couldn’t be saved: Read-only file system").
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace hushmark::FileSystem {

// Owns an open descriptor and closes it at the end of its scope; a close failure there
// is ignored, since nothing that was read can be lost by it.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now and reports close(2)'s result, for writers that must know the data
    // reached the file.
    int close();

private:
    int fd_;
};

// Why readRegularFile() refused or failed; `error` is the errno of a system failure
// (EISDIR or EINVAL for a folder or other special file).
class ReadFailure final : public std::exception {
public:
    enum class Kind { system, notRegular, tooLarge };
    ReadFailure(Kind kind, int error) : kind_(kind), error_(error) {}
    Kind kind() const { return kind_; }
    int error() const { return error_; }
    const char* what() const noexcept override { return "file read failed"; }

private:
    Kind kind_;
    int error_;
};

inline constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// Every byte of a regular file (symbolic links followed). The type and size are judged
// before opening, so a FIFO or device is never opened and an oversized file is refused
// unread, and again on the open descriptor, which is what is read. Reads pieces of at
// most chunkBytes and never more than maximumBytes + 1 bytes in all, so a file that
// grows while it is read is still cut off. Throws ReadFailure, or whatever afterRead,
// called after every piece read, throws (a cancellation).
using AfterRead = std::function<void()>;
std::string readRegularFile(const std::filesystem::path& file, std::size_t maximumBytes,
                            std::size_t chunkBytes = 65536, const AfterRead& afterRead = {});
std::vector<std::uint8_t> readRegularFileBytes(const std::filesystem::path& file, std::size_t maximumBytes,
                                               std::size_t chunkBytes = 65536, const AfterRead& afterRead = {});

// fsync(2) of a folder, so a rename or new entry in it survives a crash. Returns 0 or
// the errno; some file systems cannot sync a folder (EINVAL).
int syncFolder(const std::filesystem::path& folder);

// Makes `folder` (its parent must exist) readable by the user alone: created with mode
// 0700, then checked and set again through a descriptor that does not follow links, so
// neither the umask nor a link swapped in after mkdir(2) can widen it. A folder already
// there is accepted, untouched, when it is a real folder of this user with mode 0700;
// anything else in its place (a link, a file, someone else's or a wider folder) is
// refused with EEXIST. Returns 0 or the errno.
int makePrivateFolder(const std::filesystem::path& folder);

// The extension after the name's last full stop, lower-cased by Unicode's rules; empty
// when there is none (a name that starts with its only full stop, ".txt", has none).
std::u16string lowerExtension(const std::filesystem::path& file);

// The file's name in curly quotes followed by `failed`, e.g. "“a.json” couldn’t be
// read". A folder given as "." or with a trailing slash is named by its own name; a
// name that is not UTF-8 shows U+FFFD for its stray bytes.
std::string fileSentence(const std::filesystem::path& file, const std::string& failed);

// The same sentence as a system error, whose what() adds ": " and the system's reason.
std::system_error fileError(int error, const std::filesystem::path& file, const std::string& failed);

} // namespace hushmark::FileSystem
