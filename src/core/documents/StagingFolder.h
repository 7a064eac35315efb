// A private folder beside a file that is being written: the copy takes shape there,
// out of sight under a hidden name, and is moved to its final name only when complete.
// The folder and whatever is left in it are removed when the object goes away.
#pragma once

#include <filesystem>

namespace hushmark {

class StagingFolder final {
public:
    // Creates a new folder ".Hushmark-XXXXXX" (random suffix, mode 0700) inside
    // `parent`, never in the shared temporary folder: another user could read a copy
    // there, and a move from it may cross file systems. Throws std::system_error
    // (FileSystem::fileError) naming the parent folder.
    explicit StagingFolder(const std::filesystem::path& parent);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace hushmark
