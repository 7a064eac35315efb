/*
 * Exercises Publish::protectedCopy, which moves a staged file into a destination folder under a
 * free numbered name. The tests build a scratch destination, occupy some names, stage a file with
 * stage() or by hand, and then check the returned path or the error, and what is left in both
 * folders. Two fake move functions that fail with a chosen errno can be passed as the last
 * argument, which steers what happens after a failed move.
 */
#include "core/documents/BatchExport.h"
#include "core/documents/Publish.h"
#include "core/files/StagingFolder.h"

#include "VisualExportSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::readAll;
using testing::ScratchFolder;

// A staged copy inside a staging folder of the destination, as an export leaves it.
fs::path stage(const StagingFolder& staging, const std::string& content)
{
    // The staged name is fixed, so a staging folder holds one such file at a time. Its extension
    // need not match the published one, which comes from the argument to protectedCopy.
    const fs::path file = staging.path() / "Protected.pdf";
    std::ofstream(file) << content;
    return file;
}

TEST(Publish, TakesTheFirstFreeNameAndNeverReplacesAFile)
{
    ScratchFolder destination;
    destination.write("Protected-2.pdf", "older");
    ::symlink("/nonexistent", (destination / "Protected-3.pdf").c_str());  // a planted link is taken too
    std::vector<fs::path> published;
    for (const char* content : {"one", "two", "three"}) {
        // Made anew in each round and destroyed at its end, so no staging folder is left when the
        // entries are counted below.
        const StagingFolder staging(destination.path());
        published.push_back(Publish::protectedCopy(stage(staging, content), destination.path(), "pdf", {}));
    }
    // "one" takes the plain name. "two" finds the plain name, 2 and the link at 3 taken and lands
    // on 4; "three" lands on 5.
    EXPECT_EQ(published, (std::vector<fs::path>{destination / "Protected.pdf", destination / "Protected-4.pdf",
                                                destination / "Protected-5.pdf"}));
    EXPECT_EQ(readAll(destination / "Protected.pdf"), "one");
    EXPECT_EQ(readAll(destination / "Protected-2.pdf"), "older");
    EXPECT_TRUE(fs::is_symlink(destination / "Protected-3.pdf"));
    EXPECT_EQ(readAll(destination / "Protected-5.pdf"), "three");
    // Two names occupied beforehand plus three published copies. entries() lists hidden names too,
    // so a leftover staging folder would make this fail.
    EXPECT_EQ(destination.entries().size(), 5u);
}

TEST(Publish, FailsWhenEveryNameIsTakenAndLeavesTheFolderAlone)
{
    ScratchFolder destination;
    // Occupies the whole range of candidates, from 1 to lastNumber inclusive, with empty files.
    for (int number = 1; number <= Publish::lastNumber; ++number)
        std::ofstream(destination / Publish::candidateName(number, "txt"));
    EXPECT_EQ(Publish::candidateName(10'000, "txt"), "Protected-10000.txt");
    {
        const StagingFolder staging(destination.path());
        const fs::path staged = staging.path() / "Protected.txt";
        std::ofstream(staged) << "copy";
        try {
            Publish::protectedCopy(staged, destination.path(), "txt", {});
            FAIL() << "published";
        } catch (const BatchExport::Failure& e) {
            EXPECT_EQ(e.kind(), BatchExport::Failure::Kind::writeFailed);
        }
        // A failed publish leaves the staged file where it was.
        EXPECT_TRUE(fs::exists(staged));
    }
    // Counted after the inner block, when the staging folder is gone.
    EXPECT_EQ(destination.entries().size(), size_t(Publish::lastNumber));
    // Still zero bytes, so the four bytes of "copy" did not end up in the last candidate.
    EXPECT_EQ(fs::file_size(destination / "Protected-10000.txt"), 0u);
}

// Fails as a rename does when the file system does not support the no-replace flag: -1 with errno
// EINVAL.
int refusingTheFlag(const char*, const char*)
{
    errno = EINVAL;
    return -1;
}

// Fails with an error that says nothing about the flag, so it must be reported and not lead to the
// fallback.
int failingWithEio(const char*, const char*)
{
    errno = EIO;
    return -1;
}

TEST(Publish, FallsBackToALinkWhereTheFileSystemRefusesTheNoReplaceMove)
{
    ScratchFolder destination;
    destination.write("Protected.png", "older");
    const StagingFolder staging(destination.path());
    const fs::path staged = stage(staging, "new");
    // The fallback must respect taken names as well: Protected.png exists, so the copy becomes
    // number 2.
    EXPECT_EQ(Publish::protectedCopy(staged, destination.path(), "png", {}, refusingTheFlag),
              destination / "Protected-2.png");
    EXPECT_EQ(readAll(destination / "Protected.png"), "older");
    EXPECT_EQ(readAll(destination / "Protected-2.png"), "new");
    // A hard link leaves the old name in place, so this checks that the staged name is gone as
    // well.
    EXPECT_FALSE(fs::exists(staged));

    const fs::path another = stage(staging, "again");
    try {
        Publish::protectedCopy(another, destination.path(), "png", {}, failingWithEio);
        FAIL() << "published";
    } catch (const BatchExport::Failure& e) {
        EXPECT_EQ(e.kind(), BatchExport::Failure::Kind::writeFailed);
    }
}

TEST(Publish, StopsAtATakenNameOnceCancelled)
{
    ScratchFolder destination;
    const StagingFolder staging(destination.path());
    const fs::path staged = stage(staging, "copy");
    CancellationToken cancel;
    cancel.cancel();
    // A free first name is taken even so: cancellation is checked between names.
    EXPECT_EQ(Publish::protectedCopy(staged, destination.path(), "pdf", cancel), destination / "Protected.pdf");
    // The first call took Protected.pdf, so this one meets a taken name and reaches the
    // cancellation check before it tries number 2.
    const fs::path second = stage(staging, "copy");
    EXPECT_THROW(Publish::protectedCopy(second, destination.path(), "pdf", cancel), Cancelled);
    EXPECT_TRUE(fs::exists(second));
}

} // namespace
} // namespace hushmark
