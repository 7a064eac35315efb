// Listing the input files of a batch: chosen files as they are, chosen folders walked
// one folder at a time (a single descriptor open at once, however deep the tree).
#include "core/documents/BatchExport.h"
#include "core/documents/BatchExportTypes.h"
#include "core/engine/Unicode.h"
#include "core/files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

namespace hushmark::BatchExport {

namespace fs = std::filesystem;

namespace {

using Kind = Failure::Kind;

// Absolute, without "." and ".." components and without a trailing separator.
fs::path standardized(const fs::path& item)
{
    std::error_code ignored;
    fs::path out = fs::absolute(item, ignored).lexically_normal();
    if (out.filename().empty() && out.has_relative_path()) out = out.parent_path();
    return out;
}

// Two paths that reach the same file through links share this key.
std::string identity(const fs::path& file)
{
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved)) return fs::path(resolved).lexically_normal().native();
    return file.native();
}

// Paths in the order of their text: canonically composed, compared by code point,
// case-sensitive and without a locale. Names that are no valid UTF-8 still sort
// the same way every time through their bytes.
void sortByPath(std::vector<fs::path>& paths)
{
    std::vector<std::pair<std::u16string, fs::path>> keyed;
    keyed.reserve(paths.size());
    for (fs::path& path : paths) keyed.emplace_back(text::nfc(text::fromUtf8(path.native())), std::move(path));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return text::codePointLess(a.first, b.first);
        return a.second.native() < b.second.native();
    });
    paths.clear();
    for (auto& entry : keyed) paths.push_back(std::move(entry.second));
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

class Listing {
public:
    Listing(const CancellationToken& cancel, OpenFolder open) : cancel_(cancel), open_(open) {}

    void addFile(const fs::path& file)
    {
        if (!seen_.insert(identity(file)).second) return;
        result_.push_back(file);
        if (result_.size() > maximumFiles) throw Failure(Kind::tooManyFiles);
    }

    void addFolder(const fs::path& root)
    {
        std::vector<fs::path> found;
        std::vector<fs::path> pending{root};
        while (!pending.empty()) {
            const fs::path folder = std::move(pending.back());
            pending.pop_back();
            readFolder(folder, found, pending);
        }
        sortByPath(found);
        for (fs::path& file : found) result_.push_back(std::move(file));
    }

    std::vector<fs::path> take() { return std::move(result_); }

private:
    // Every entry of one folder: subfolders go to `pending`, exportable files to `found`.
    void readFolder(const fs::path& folder, std::vector<fs::path>& found, std::vector<fs::path>& pending)
    {
        const int fd = open_(folder.c_str());
        if (fd < 0) throw Failure(Kind::invalidFolder);
        std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
        if (!dir) {
            ::close(fd);
            throw Failure(Kind::invalidFolder);
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir.get());
            if (!entry) {
                if (errno != 0) throw Failure(Kind::invalidFolder);
                return;
            }
            const std::string name = entry->d_name;
            if (name.front() == '.') continue;  // hidden, and the folder's own "." and ".."
            cancel_.check();
            if (++entries_ > maximumEntries) throw Failure(Kind::tooManyEntries);
            const fs::path item = folder / name;
            struct stat info{};
            if (::fstatat(::dirfd(dir.get()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                const int error = errno;
                throw FileSystem::fileError(error, item, "couldn\u2019t be read");
            }
            if (S_ISDIR(info.st_mode)) {
                pending.push_back(item);
            } else if (S_ISREG(info.st_mode) && isExported(item) && seen_.insert(identity(item)).second) {
                found.push_back(item);
                if (result_.size() + found.size() > maximumFiles) throw Failure(Kind::tooManyFiles);
            }
            // Links are neither listed nor followed; sockets, pipes and devices are no documents.
        }
    }

    const CancellationToken& cancel_;
    OpenFolder open_;
    std::unordered_set<std::string> seen_;
    std::vector<fs::path> result_;
    std::size_t entries_ = 0;
};

} // namespace

int openFolder(const char* path)
{
    return ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::vector<fs::path> files(const std::vector<fs::path>& items, const CancellationToken& cancel, OpenFolder open)
{
    Listing listing(cancel, open);
    for (const fs::path& chosen : items) {
        if (chosen.empty()) continue;
        cancel.check();
        const fs::path item = standardized(chosen);
        struct stat info{};
        // A chosen link, even to a folder, stays a single file; so does an item whose
        // kind cannot be read.
        if (::lstat(item.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            listing.addFolder(item);
        else
            listing.addFile(item);
    }
    return listing.take();
}

} // namespace hushmark::BatchExport
