#include "core/files/AtomicFile.h"

#include "core/engine/Uuid.h"
#include "core/files/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace hushmark::AtomicFile {

namespace {

[[noreturn]] void fail(int error, const std::filesystem::path& target)
{
    throw FileSystem::fileError(error, target, "couldn\u2019t be saved");
}

// Removes the temporary file unless the write got as far as renaming it.
class TemporaryFile {
public:
    TemporaryFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!kept_) ::unlink(path_.c_str());
    }

    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }
    int close() { return fd_.close(); }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    FileSystem::FileDescriptor fd_;
    bool kept_ = false;
};

// A temporary file's name: the prefix, a random part of this length, the suffix.
constexpr std::size_t randomLength = 13;
constexpr std::string_view temporarySuffix = ".tmp";

std::string temporaryPrefix(const std::filesystem::path& target)
{
    std::string name = target.filename().string();
    if (name.size() > 200) name.resize(200);  // stay under NAME_MAX with the suffix
    return "." + name + ".";
}

std::filesystem::path temporaryPath(const std::filesystem::path& folder,
                                    const std::filesystem::path& target)
{
    return folder / (temporaryPrefix(target) + Uuid::random().toString().substr(0, randomLength) +
                     std::string(temporarySuffix));
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& target)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno, target);
        }
        bytes.remove_prefix(size_t(n));
    }
}

// The rename is durable only once the folder's entry is on disk too. Some file systems
// cannot sync a folder (EINVAL); the file itself is already in place then.
void syncFolder(const std::filesystem::path& folder, const std::filesystem::path& target)
{
    const int error = FileSystem::syncFolder(folder);
    if (error != 0 && error != EINVAL) fail(error, target);
}

} // namespace

void write(const std::filesystem::path& target, std::string_view bytes, Permissions permissions,
           const BeforeReplace& beforeReplace)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const mode_t createMode = permissions == Permissions::ownerOnly ? 0600 : 0666;

    std::filesystem::path path;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        path = temporaryPath(folder, target);
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (fd < 0 && errno != EEXIST) fail(errno, target);
    }
    if (fd < 0) fail(EEXIST, target);
    TemporaryFile temporary(path, fd);

    // The umask may have taken the owner's own bits away.
    if (permissions == Permissions::ownerOnly && ::fchmod(temporary.fd(), 0600) != 0)
        fail(errno, target);
    writeAll(temporary.fd(), bytes, target);
    if (::fsync(temporary.fd()) != 0) fail(errno, target);
    if (temporary.close() != 0) fail(errno, target);

    if (beforeReplace) beforeReplace(temporary.path());

    if (::rename(temporary.path().c_str(), target.c_str()) != 0) fail(errno, target);
    temporary.keep();
    syncFolder(folder, target);
}

void removeLeftovers(const std::filesystem::path& target)
{
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefix = temporaryPrefix(target);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return;  // no folder yet: nothing left behind
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + randomLength + temporarySuffix.size() || !name.starts_with(prefix) ||
            !name.ends_with(temporarySuffix))
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        ::unlink(entry.path().c_str());  // one that stays is tried again at the next start
    }
}

} // namespace hushmark::AtomicFile
