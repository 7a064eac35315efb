#include "core/files/StagingFolder.h"

#include "core/files/FileSystem.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace hushmark {
namespace {

constexpr std::string_view namePrefix = ".Hushmark-";
constexpr std::size_t randomLength = 6;  // mkdtemp's XXXXXX

// The folder's lock, or -1 when another export holds it or it can't be opened.
int lockFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Staging folders of ours that no export holds: left by an export that was killed.
void removeStale(const std::filesystem::path& parent)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(parent, error);
    if (error) return;  // mkdtemp reports an unusable parent
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() != namePrefix.size() + randomLength || !name.starts_with(namePrefix)) continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) continue;
        const int lock = lockFolder(entry.path());
        if (lock < 0) continue;
        std::error_code ignored;  // what can't be removed now is tried at the next export
        std::filesystem::remove_all(entry.path(), ignored);
        ::close(lock);
    }
}

} // namespace

StagingFolder::StagingFolder(const std::filesystem::path& parent)
{
    const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    removeStale(folder);
    std::string name = (folder / namePrefix).string() + std::string(randomLength, 'X');
    // mkdtemp creates the folder with mode 0700 and never reuses an existing name.
    if (!::mkdtemp(name.data())) {
        const int error = errno;
        throw FileSystem::fileError(error, folder, "couldn\u2019t be written");
    }
    path_ = name;
    lock_ = lockFolder(path_);
}

StagingFolder::~StagingFolder()
{
    std::error_code ignored;  // nothing useful can be done about a folder that stays
    std::filesystem::remove_all(path_, ignored);
    if (lock_ >= 0) ::close(lock_);
}

} // namespace hushmark
