// A private folder beside a file that is being written: the copy takes shape there,
// out of sight under a hidden name, and is moved to its final name only when complete.
// The folder and whatever is left in it are removed when the object goes away.
//
// A folder in use is locked (an advisory lock on the folder itself), so one that an
// export killed midway left behind is told apart from one another export is filling:
// the next export into the same place removes the unlocked ones. It removes only what
// it can prove an export made: a folder of the user's with a staging name, mode 0700,
// holding the marker file written when the folder was made. Anything else that looks
// alike, a user's ".Hushmark-backup" for one, is left alone.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace hushmark {

class StagingFolder final {
public:
    // ".Hushmark-" and a random UUID in its upper-case form.
    static constexpr std::string_view namePrefix = ".Hushmark-";
    // The marker inside each staging folder, and what it holds after the folder's name.
    static constexpr std::string_view markerName = ".hushmark-staging";
    static constexpr std::string_view markerText = "Hushmark export staging folder ";

    // Removes the stale staging folders in `parent`, then creates a new one there (mode
    // 0700, never reusing a name), never in the shared temporary folder: another user
    // could read a copy there, and a move from it may cross file systems. Throws
    // std::system_error (FileSystem::fileError) naming the parent.
    explicit StagingFolder(const std::filesystem::path& parent);
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    const std::filesystem::path& path() const { return path_; }

    // Whether `name` is a staging folder's name.
    static bool isStagingName(std::string_view name);

private:
    // Removes the folder with what it holds and closes both descriptors.
    void release();

    std::filesystem::path path_;
    std::string name_;
    int parent_ = -1;  // the folder is removed relative to this descriptor, never by path
    int folder_ = -1;  // holds the lock while the object lives
};

} // namespace hushmark
