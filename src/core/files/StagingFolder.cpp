#include "core/files/StagingFolder.h"

#include "core/files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace hushmark {
namespace {

using FileSystem::FileDescriptor;

constexpr std::size_t uuidLength = 36;
// Staging folders hold the staged file and what a writer puts beside it; nothing nests
// deeper, and what does is left for the user rather than walked without end.
constexpr int maximumDepth = 16;

std::string markerContent(std::string_view folderName)
{
    return std::string(StagingFolder::markerText) + std::string(folderName) + "\n";
}

// A random (version 4) UUID in its upper-case text form; empty when no randomness is
// available.
std::string randomUuid()
{
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        filled += std::size_t(got);
    }
    bytes[6] = std::uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = std::uint8_t((bytes[8] & 0x3F) | 0x80);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

bool ownPrivateFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// The names in an open folder, read through a duplicate so `folder` stays usable.
std::vector<std::string> entryNames(int folder)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return names;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(listing);
    return names;
}

// Removes what `folder` holds, relative to its descriptor: links are removed, never
// followed, so nothing outside the folder is touched. What can't be removed stays.
void removeContents(int folder, int depth)
{
    for (const std::string& name : entryNames(folder)) {
        struct stat info{};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(info.st_mode)) {
            ::unlinkat(folder, name.c_str(), 0);
            continue;
        }
        if (depth >= maximumDepth) continue;
        const FileDescriptor inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.valid()) continue;
        removeContents(inner.get(), depth + 1);
        ::unlinkat(folder, name.c_str(), AT_REMOVEDIR);
    }
}

// Whether the open folder holds the marker an export wrote into it: a regular file of
// the user's, not a link, with exactly the expected text.
bool holdsMarker(int folder, std::string_view folderName)
{
    const std::string expected = markerContent(folderName);
    const FileDescriptor marker(
        ::openat(folder, std::string(StagingFolder::markerName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!marker.valid()) return false;
    struct stat info{};
    if (::fstat(marker.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_size != off_t(expected.size()))
        return false;
    std::string content(expected.size(), '\0');
    std::size_t read = 0;
    while (read < content.size()) {
        const ssize_t got = ::read(marker.get(), content.data() + read, content.size() - read);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        read += std::size_t(got);
    }
    return content == expected;
}

// Staging folders that no export holds: left by an export that was killed. Each one is
// opened without following links, proven ours (owner, mode, marker) and locked before
// anything in it is removed.
void removeStale(int parent)
{
    for (const std::string& name : entryNames(parent)) {
        if (!StagingFolder::isStagingName(name)) continue;
        const FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) continue;
        struct stat info{};
        if (::fstat(folder.get(), &info) != 0 || !ownPrivateFolder(info)) continue;
        if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) continue;  // an export is filling it
        if (!holdsMarker(folder.get(), name)) continue;
        removeContents(folder.get(), 0);
        // Removes an empty folder only: should the name now stand for another folder,
        // that one is left as it is.
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);
    }
}

// Creates the marker in a new folder; false on failure, with errno set.
bool writeMarker(int folder, std::string_view folderName)
{
    const std::string content = markerContent(folderName);
    FileDescriptor marker(::openat(folder, std::string(StagingFolder::markerName).c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!marker.valid()) return false;
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t put = ::write(marker.get(), content.data() + written, content.size() - written);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        written += std::size_t(put);
    }
    return marker.close() == 0;
}

} // namespace

bool StagingFolder::isStagingName(std::string_view name)
{
    if (name.size() != namePrefix.size() + uuidLength || !name.starts_with(namePrefix)) return false;
    const std::string_view uuid = name.substr(namePrefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

StagingFolder::StagingFolder(const std::filesystem::path& parent)
{
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    const auto fail = [&](int error) { return FileSystem::fileError(error, folder, "couldn\u2019t be written"); };
    // Followed: a link to a folder is a fine destination.
    parent_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_ < 0) throw fail(errno);
    removeStale(parent_);

    for (int attempt = 0; name_.empty(); ++attempt) {
        const std::string uuid = randomUuid();
        if (uuid.empty()) {
            const int error = errno;
            ::close(parent_);
            throw fail(error);
        }
        const std::string name = std::string(namePrefix) + uuid;
        if (::mkdirat(parent_, name.c_str(), 0700) == 0) {
            name_ = name;
            break;
        }
        const int error = errno;
        if (error != EEXIST || attempt >= 3) {
            ::close(parent_);
            throw fail(error);
        }
    }
    path_ = folder / name_;
    // Locked before the marker exists, so a folder with a marker and no lock is one whose
    // export is gone. The lock can wait only on another export judging the new folder.
    folder_ = ::openat(parent_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // mkdir's mode is narrowed by the umask; the marker's proof needs exactly 0700.
    if (folder_ < 0 || ::fchmod(folder_, 0700) != 0 || ::flock(folder_, LOCK_EX) != 0 || !writeMarker(folder_, name_)) {
        const int error = errno;
        release();
        throw fail(error);
    }
}

StagingFolder::~StagingFolder()
{
    release();
}

void StagingFolder::release()
{
    // Nothing useful can be done about what stays.
    if (folder_ >= 0) {
        removeContents(folder_, 0);
        ::close(folder_);
        folder_ = -1;
    }
    if (!name_.empty()) ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
    if (parent_ >= 0) ::close(parent_);
    parent_ = -1;
}

} // namespace hushmark
