// The file helpers the settings, rule files and documents share: reading a regular file
// within a limit, making a private folder, and the file name as the user reads it in an
// error.
#include "core/files/FileSystem.h"

#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>

namespace hushmark {
namespace {

using FileSystem::ReadFailure;
using testing::TemporaryFolder;
using testing::writeFile;

// The failure of reading the file with a limit; none when it reads.
std::optional<std::pair<ReadFailure::Kind, int>> readFailure(const std::filesystem::path& file, size_t limit)
{
    try {
        FileSystem::readRegularFile(file, limit, 3);  // tiny pieces: the limit holds across reads
        return std::nullopt;
    } catch (const ReadFailure& failure) {
        return std::pair(failure.kind(), failure.error());
    }
}

TEST(FileSystem, ReadsARegularFileWithinItsLimitOnly)
{
    TemporaryFolder folder;
    writeFile(folder / "ten", "0123456789");
    EXPECT_EQ(FileSystem::readRegularFile(folder / "ten", 10, 3), "0123456789");
    EXPECT_EQ(FileSystem::readRegularFileBytes(folder / "ten", FileSystem::unlimited).size(), 10u);
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);

    using Kind = ReadFailure::Kind;
    const struct {
        const char* what;
        std::filesystem::path file;
        std::pair<Kind, int> failure;
    } cases[] = {
        {"one byte over", folder / "ten", {Kind::tooLarge, EFBIG}},
        {"a folder", folder.path(), {Kind::notRegular, EISDIR}},
        {"a FIFO, never opened", folder / "pipe", {Kind::notRegular, EINVAL}},
        {"missing", folder / "gone", {Kind::system, ENOENT}},
        {"through a file", folder / "ten" / "x", {Kind::system, ENOTDIR}},
    };
    for (const auto& c : cases) EXPECT_EQ(readFailure(c.file, 9), c.failure) << c.what;
}

// The mode of what is at `path`, without following a link; -1 when nothing is there.
int modeOf(const std::filesystem::path& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

TEST(FileSystem, MakePrivateFolderCreatesRefusesAndLeavesAlone)
{
    TemporaryFolder folder;
    // Created 0700 from the start, even under a umask that would open it to everyone
    // or take the owner's own bits.
    for (const mode_t mask : {mode_t(0), mode_t(0200)}) {
        const mode_t previous = ::umask(mask);
        const std::filesystem::path made = folder / ("made" + std::to_string(mask));
        const int error = FileSystem::makePrivateFolder(made);
        ::umask(previous);
        EXPECT_EQ(error, 0) << mask;
        EXPECT_EQ(modeOf(made), 0700) << mask;
    }

    // An existing private folder is accepted and left as it is, contents included.
    ASSERT_EQ(::mkdir((folder / "mine").c_str(), 0700), 0);
    writeFile(folder / "mine" / "kept", "x");
    EXPECT_EQ(FileSystem::makePrivateFolder(folder / "mine"), 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "mine" / "kept"));

    ASSERT_EQ(::mkdir((folder / "target").c_str(), 0700), 0);
    std::filesystem::create_directory_symlink(folder / "target", folder / "link");
    std::filesystem::create_directory_symlink(folder / "nowhere", folder / "dangling");
    ASSERT_EQ(::mkdir((folder / "wide").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((folder / "wide").c_str(), 0755), 0);
    writeFile(folder / "file", "x");
    const struct {
        const char* what;
        std::filesystem::path path;
        int error;
        int modeAfter;
    } refused[] = {
        {"a link to a private folder", folder / "link", EEXIST, 0777},
        {"a dangling link", folder / "dangling", EEXIST, 0777},
        {"a folder others can enter, not narrowed", folder / "wide", EEXIST, 0755},
        {"a file", folder / "file", EEXIST, modeOf(folder / "file")},
        {"a missing parent", folder / "gone" / "x", ENOENT, -1},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(FileSystem::makePrivateFolder(c.path), c.error) << c.what;
        EXPECT_EQ(modeOf(c.path), c.modeAfter) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
}

TEST(FileSystem, FileSentenceNamesWhatTheUserSees)
{
    const struct {
        std::filesystem::path file;
        const char* sentence;
    } cases[] = {
        {"/data/Glossary.json", "\u201CGlossary.json\u201D couldn\u2019t be read"},
        {"/data/Reports/", "\u201CReports\u201D couldn\u2019t be read"},
        {"/data/Reports/.", "\u201CReports\u201D couldn\u2019t be read"},
        {"/data/a\xFF.txt", "\u201Ca\uFFFD.txt\u201D couldn\u2019t be read"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileSystem::fileSentence(c.file, "couldn\u2019t be read"), c.sentence) << c.file;
    EXPECT_STREQ(FileSystem::fileError(ENOENT, "/a/b.json", "couldn\u2019t be saved").what(),
                 "\u201Cb.json\u201D couldn\u2019t be saved: No such file or directory");
}

TEST(FileSystem, LowerExtension)
{
    EXPECT_EQ(FileSystem::lowerExtension("a/Rules.HUSHMARK"), u"hushmark");
    EXPECT_EQ(FileSystem::lowerExtension("\u00C4.\u00C4RGER"), u"\u00E4rger");
    for (const char* none : {"a/.json", "a/file", "a/file.", ""}) EXPECT_EQ(FileSystem::lowerExtension(none), u"") << none;
}

} // namespace
} // namespace hushmark
