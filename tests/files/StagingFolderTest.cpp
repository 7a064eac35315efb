/*
 * Exercises the life of a StagingFolder on the real file system: made private and marked, then
 * removed with its content by its destructor. If the process died before that, the next
 * StagingFolder made in the same parent removes it. One helper forges look-alike folders by hand,
 * and another gets a real leftover from a forked child that ends without cleaning up. The tests
 * then check that the sweep takes the real leftover and spares the forged folders, the links and a
 * folder still in use.
 */
#include "core/files/StagingFolder.h"

#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace hushmark::testing {
namespace {

namespace fs = std::filesystem;

// Upper-case UUIDs in the 8-4-4-4-12 form that a staging name needs after its prefix. They differ
// so that several forged folders can stand side by side in one parent.
const std::string uuidA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string uuidB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
const std::string uuidC = "16FD2706-8BAF-433B-82EB-8C7FADA847DA";
const std::string uuidD = "886313E1-3B8A-4372-9B90-0C9AEE199E5D";
const std::string uuidE = "6BA7B810-9DAD-41D1-80B4-00C04FD430C8";

// The text a marker must hold for a folder of this name. Because it includes the name, a marker
// copied from another folder doesn't match.
std::string marker(const std::string& folderName)
{
    return std::string(StagingFolder::markerText) + folderName + "\n";
}

// A folder as an export would leave it, with the marker for `markedAs`.
fs::path forge(const fs::path& parent, const std::string& name, std::optional<std::string> markedAs, mode_t mode = 0700)
{
    const fs::path folder = parent / name;
    // The mode is set last, by chmod, so the umask can't alter it and the files are written before
    // the folder's permissions change.
    fs::create_directory(folder);
    writeFile(folder / "keep.txt", "keep");
    // Without a name in `markedAs` the folder gets no marker at all; with another folder's name it
    // gets one that contradicts its own.
    if (markedAs) writeFile(folder / std::string(StagingFolder::markerName), marker(*markedAs));
    ::chmod(folder.c_str(), mode);
    return folder;
}

// A staging folder of an export that was killed: made in a child that ends without
// running any destructor.
fs::path leftByAKilledExport(const fs::path& parent, const fs::path& outside)
{
    // The child chooses the folder's name, so it sends it back through this pipe.
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // The _exit below ends the child without running this object's destructor, so the folder
        // stays behind as after a kill.
        const auto staging = std::make_unique<StagingFolder>(parent);
        writeFile(staging->path() / "Protected.txt", "half");
        fs::create_directory(staging->path() / "inner");
        writeFile(staging->path() / "inner" / "part", "x");
        // Links to a file and to a folder outside: a removal that followed them would delete what
        // the test expects to survive.
        fs::create_symlink(outside, staging->path() / "link");
        fs::create_directory_symlink(outside.parent_path(), staging->path() / "folder-link");
        const std::string name = staging->path().filename().string();
        (void)!::write(channel[1], name.data(), name.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    char name[128] = {};
    // The parent has closed its own write end, so a child that dies early gives a read of 0 bytes
    // here and not an endless wait. The length comes from `got`, as the name is sent without a
    // terminator.
    const ssize_t got = ::read(channel[0], name, sizeof name - 1);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An empty path means that the child reported no folder; the caller has to check for it.
    return got > 0 ? parent / std::string(name, std::size_t(got)) : fs::path();
}

TEST(StagingFolderTest, MakesAPrivateMarkedFolderAndRemovesItWithItsContent)
{
    TemporaryFolder root;
    fs::path made;
    {
        const StagingFolder staging(root.path());
        made = staging.path();
        EXPECT_EQ(made.parent_path(), root.path());
        EXPECT_TRUE(StagingFolder::isStagingName(made.filename().string())) << made;
        EXPECT_EQ(permissionsOf(made), 0700u);
        EXPECT_EQ(readFile(made / std::string(StagingFolder::markerName)), marker(made.filename().string()));
        // A file and a folder with content of its own, so the destructor must remove a tree and
        // not just the marker.
        writeFile(made / "Protected.txt", "copy");
        fs::create_directory(made / "inner");
        writeFile(made / "inner" / "redacted.pdf", "x");
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST(StagingFolderTest, ReportsAFolderThatCannotHoldIt)
{
    TemporaryFolder root;
    writeFile(root / "file", "not a folder");
    // A file as the parent and a missing parent: the constructor must throw a system_error with
    // one of the two codes below.
    for (const fs::path& where : {root / "file", root / "missing"}) {
        try {
            const StagingFolder folder(where);
            ADD_FAILURE() << where;
        } catch (const std::system_error& e) {
            EXPECT_TRUE(e.code() == std::errc::not_a_directory || e.code() == std::errc::no_such_file_or_directory);
        }
    }
}

TEST(StagingFolderTest, RemovesOnlyWhatAKilledExportProvablyLeft)
{
    TemporaryFolder root;
    const fs::path destination = root / "D";
    fs::create_directory(destination);
    fs::create_directory(root / "outside");
    writeFile(root / "outside" / "keep.txt", "keep");
    // Made while the destination is still empty, so its marker exists when a link to it is needed
    // further down.
    const fs::path stale = leftByAKilledExport(destination, root / "outside" / "keep.txt");
    ASSERT_FALSE(stale.empty());
    ASSERT_TRUE(fs::exists(stale / "Protected.txt"));

    const std::string upper = std::string(StagingFolder::namePrefix);
    // Each of these lacks at least one thing a leftover must have: a name with an upper-case UUID,
    // a marker naming that very folder, or mode 0700. The third has a correct marker under a wrong
    // name, so a marker alone isn't enough.
    const fs::path kept[] = {
        forge(destination, ".Hushmark-backup", std::nullopt),
        forge(destination, ".Hushmark-ab12CD", std::nullopt),
        forge(destination, ".Hushmark-backup-marked", ".Hushmark-backup-marked"),
        forge(destination, upper + uuidA, std::nullopt),                             // no marker
        forge(destination, ".Hushmark-7c9e6679-7425-40de-944b-e07fc1f90ae7",
              ".Hushmark-7c9e6679-7425-40de-944b-e07fc1f90ae7"),                   // lower case
        forge(destination, upper + uuidC, upper + uuidA),                            // another folder's marker
        forge(destination, upper + uuidD, upper + uuidD, 0755),                      // not private
    };
    // The marker as a link to a genuine one, and a link named like a staging folder to one.
    const fs::path linkedMarker = forge(destination, upper + uuidE, std::nullopt);
    fs::create_symlink(stale / std::string(StagingFolder::markerName), linkedMarker / std::string(StagingFolder::markerName));
    // The target is private and marked with its own name, and the link in the destination bears
    // the same name. Only its being a link tells it from a real leftover.
    const fs::path target = forge(root.path(), upper + uuidB, upper + uuidB);
    fs::create_directory_symlink(target, destination / (upper + uuidB));
    // A folder another export is filling.
    const auto busy = std::make_unique<StagingFolder>(destination);
    writeFile(busy->path() / "Protected.txt", "in progress");

    // Constructing another staging folder in the same parent sweeps it while `busy` is still
    // alive.
    const StagingFolder next(destination);

    EXPECT_FALSE(fs::exists(stale)) << "the killed export's folder goes, with everything in it";
    EXPECT_EQ(readFile(root / "outside" / "keep.txt"), "keep") << "links inside it are removed, never followed";
    for (const fs::path& folder : kept) EXPECT_EQ(readFile(folder / "keep.txt"), "keep") << folder.filename();
    EXPECT_EQ(readFile(linkedMarker / "keep.txt"), "keep");
    EXPECT_EQ(readFile(target / "keep.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(destination / (upper + uuidB)));
    EXPECT_EQ(readFile(busy->path() / "Protected.txt"), "in progress");
}

TEST(StagingFolderTest, RecognisesOnlyThePrefixAndAnUpperCaseUuid)
{
    const std::string prefix(StagingFolder::namePrefix);
    EXPECT_TRUE(StagingFolder::isStagingName(prefix + uuidA));
    // Near misses: one character too many, one too few, an underscore for a hyphen, a G that is no
    // hex digit. The X makes up for the missing dot, so that name has the right length and only
    // its start is wrong.
    const std::string refused[] = {
        ".Hushmark-backup", ".Hushmark-ab12CD", prefix + "0f8fad5b-d9cb-469f-a165-70867728950e",
        prefix + uuidA + "0", prefix + uuidA.substr(1), prefix + "0F8FAD5B_D9CB-469F-A165-70867728950E",
        "Hushmark-" + uuidA + "X", ".hushmark-" + uuidA, prefix + "0F8FAD5B-D9CB-469F-A165-70867728950G",
    };
    for (const std::string& name : refused) EXPECT_FALSE(StagingFolder::isStagingName(name)) << name;
}

} // namespace
} // namespace hushmark::testing
