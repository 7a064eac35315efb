/*
 * Exercises batch export on real files: listing the chosen items, writing one protected copy per
 * input, and the sentence each failure carries. Tests that need files build a ScratchFolder, fill
 * it, call the export, and then check the result or error together with what is left on disk.
 * Failures of the export's own type are compared by kind through failureOf, while cancellation,
 * reading errors and system errors are expected as exceptions of their own types. A tagging
 * protector takes the place of the model and swaps given names for tags such as [CLIENT_1], so the
 * written bytes can be compared exactly.
 */
#include "core/documents/BatchExport.h"
#include "core/documents/DocumentReadError.h"
#include "core/documents/Publish.h"

#include "VisualExportSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::contentPdf;
using testing::readAll;
using testing::ScratchFolder;
using testing::taggingProtector;
using testing::textLines;
using Kind = BatchExport::Failure::Kind;

// Nullopt means that f returned normally, so an export that wrongly succeeds shows up as a
// mismatch. Exceptions of unrelated types are not caught here and fail the test by themselves.
std::optional<Kind> failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const BatchExport::Failure& e) {
        return e.kind();
    }
    return std::nullopt;
}

// Parent folders are created first because an ofstream does not create them. The stream is a
// temporary, closed at the end of its statement, so the content is in the file when this returns.
// An existing file is overwritten.
void touch(const fs::path& file, const std::string& content = "")
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// Strips the scratch folder's path, so expected lists don't depend on where it lies.
// lexically_relative works on the path's text alone and resolves no links: alias/a.txt stays
// alias/a.txt, which the tests on links rely on.
std::vector<std::string> relative(const std::vector<fs::path>& files, const ScratchFolder& base)
{
    std::vector<std::string> out;
    for (const fs::path& file : files) out.push_back(file.lexically_relative(base.path()).string());
    return out;
}

// Keeps the permission, set-id and sticky bits and drops the file type. A file that can't be
// examined gives 0, which can't pass for the 0600 that the caller expects.
mode_t modeOf(const fs::path& file)
{
    struct stat info{};
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(BatchExportFailure, EachCaseCarriesItsSentence)
{
    const std::vector<std::pair<Kind, std::string>> cases = {
        {Kind::tooManyFiles, "Choose up to 250 supported files at a time."},
        {Kind::tooManyEntries, "Choose a smaller folder with at most 20,000 items."},
        {Kind::invalidFolder, "Choose a readable folder for this batch."},
        {Kind::unsupportedFile, "Choose a supported document or image."},
        {Kind::oversizedText, "The document exceeds the 150,000-unit text limit."},
        {Kind::writeFailed, "The selected folder could not save the protected file."},
        {Kind::modelUnavailable, "The selected local model was unavailable. Export skipped for this file."},
    };
    // The sentence is a std::string, so the text is compared and not a pointer.
    for (const auto& [kind, sentence] : cases) EXPECT_EQ(BatchExport::Failure(kind).what(), sentence);
}

TEST(BatchExportFiles, ListsChosenItemsInOrderAndEachFolderByPath)
{
    ScratchFolder root;
    const fs::path folder = root / "folder";
    // Composed and decomposed "é" sort alike, after every ASCII name; upper case first.
    for (const char* name : {"b.txt", "B.txt", "a.txt", "sub/c.PDF", "e\xCC\x81.txt", "f.docx", "notes", "x.zip",
                             "sub/deeper/d.heic"})
        touch(folder / name);
    touch(root / "single.log");
    touch(root / "later.md");

    // The "." in the last choice would survive lexically_relative, so the plain "later.md"
    // expected below also shows that paths come back normalized.
    const std::vector<fs::path> listed =
        BatchExport::files({root / "single.log", folder, root / "." / "later.md"});
    // Choices keep their given order, so single.log stays ahead of the folder although it sorts
    // later. Inside the folder the sort runs over paths, which puts sub/c.PDF between f.docx and
    // the accented name. c.PDF is accepted despite its case; notes and x.zip are dropped for lack
    // of a supported extension.
    EXPECT_EQ(relative(listed, root),
              (std::vector<std::string>{"single.log", "folder/B.txt", "folder/a.txt", "folder/b.txt", "folder/f.docx",
                                        "folder/sub/c.PDF", "folder/sub/deeper/d.heic", "folder/e\xCC\x81.txt",
                                        "later.md"}));
}

TEST(BatchExportFiles, ListsEveryFileOnceWhereItFirstAppears)
{
    ScratchFolder root;
    touch(root / "real" / "a.txt");
    touch(root / "real" / "b.txt");
    // Gives each file a second path, so that comparing path text alone would list it twice.
    fs::create_directory_symlink(root / "real", root / "alias");

    // The file chosen on its own stays first; the folder adds only what is new, and a
    // path through a link names the same file.
    EXPECT_EQ(relative(BatchExport::files({root / "real" / "b.txt", root / "real", root / "alias" / "a.txt",
                                           root / "real" / "b.txt"}),
                       root),
              (std::vector<std::string>{"real/b.txt", "real/a.txt"}));
    // Now the path through the link comes first, so it is the one kept, as it was chosen and not
    // resolved; the folder then adds only b.txt.
    EXPECT_EQ(relative(BatchExport::files({root / "alias" / "a.txt", root / "real"}), root),
              (std::vector<std::string>{"alias/a.txt", "real/b.txt"}));
}

TEST(BatchExportFiles, LeavesOutHiddenNamesAndLinksInsideFolders)
{
    ScratchFolder root;
    touch(root / "folder" / "kept.txt");
    touch(root / "folder" / ".hidden.txt");
    // The inner name is not hidden, so it is left out only if the walk does not enter hidden
    // folders.
    touch(root / "folder" / ".cache" / "inside.txt");
    touch(root / "elsewhere" / "target.txt");
    // Both links lead to a supported file, so nothing but their being links can keep them out of
    // the list.
    fs::create_symlink(root / "elsewhere" / "target.txt", root / "folder" / "link.txt");
    fs::create_directory_symlink(root / "elsewhere", root / "folder" / "linked-folder");

    EXPECT_EQ(relative(BatchExport::files({root / "folder"}), root), (std::vector<std::string>{"folder/kept.txt"}));
    // Chosen directly, a hidden file and a link (even one to a folder) are listed;
    // writing them is what decides.
    EXPECT_EQ(relative(BatchExport::files({root / "folder" / ".hidden.txt", root / "folder" / "link.txt",
                                           root / "folder" / "linked-folder"}),
                       root),
              (std::vector<std::string>{"folder/.hidden.txt", "folder/link.txt", "folder/linked-folder"}));
}

TEST(BatchExportFiles, CountsSupportedFilesAcrossAllChoices)
{
    ScratchFolder root;
    // 249 files here and one.txt make exactly 250, which is still allowed. ignored.bin must not
    // count, or that first call would already be at 251.
    for (int i = 0; i < 249; ++i) touch(root / "folder" / ("f" + std::to_string(i) + ".txt"));
    touch(root / "folder" / "ignored.bin");
    touch(root / "one.txt");
    touch(root / "two.txt");

    EXPECT_EQ(BatchExport::files({root / "folder", root / "one.txt"}).size(), 250u);
    // The limit is crossed in two ways: here inside the folder walk, with two single files listed
    // before its 249, and below by a single file chosen after the folder, when 250 are already
    // listed.
    EXPECT_EQ(failureOf([&] { BatchExport::files({root / "one.txt", root / "two.txt", root / "folder"}); }),
              Kind::tooManyFiles);
    EXPECT_EQ(failureOf([&] { BatchExport::files({root / "folder", root / "one.txt", root / "two.txt"}); }),
              Kind::tooManyFiles);
}

TEST(BatchExportFiles, CountsEveryVisibleEntryOfEveryFolder)
{
    ScratchFolder root;
    // 19,999 unsupported files and one subfolder: 20,000 entries; hidden ones are free.
    for (int i = 0; i < 19'999; ++i) touch(root / "big" / (std::to_string(i) + ".bin"));
    // The subfolder is the 20,000th entry although it is empty. The files are of an unsupported
    // type so that the limit of 250 supported files does not end the walk first.
    fs::create_directory(root / "big" / "sub");
    for (int i = 0; i < 10; ++i) touch(root / "big" / (".hidden" + std::to_string(i)));
    touch(root / "small" / "one.bin");

    // Exactly at the limit, so this succeeds with an empty list. If the ten hidden files counted,
    // it would throw.
    EXPECT_TRUE(BatchExport::files({root / "big"}).empty());
    // The one entry of the second folder brings the total to 20,001: the count runs on across the
    // chosen folders and does not restart.
    EXPECT_EQ(failureOf([&] { BatchExport::files({root / "big", root / "small"}); }), Kind::tooManyEntries);
}

// Takes the place of the call that opens a folder. It reports failure as open does, with -1 and
// errno set, for a path containing "locked", and passes other paths on to the real call. Unlike a
// folder's mode bits, this also works when the tests run as root.
int refuseLocked(const char* path)
{
    if (std::strstr(path, "locked")) {
        errno = EACCES;
        return -1;
    }
    return BatchExport::openFolder(path);
}

TEST(BatchExportFiles, FailsAsAWholeOnAFolderThatCannotBeRead)
{
    ScratchFolder root;
    touch(root / "folder" / "a.txt");
    touch(root / "folder" / "locked" / "b.txt");
    touch(root / "first.txt");
    // Never cancelled; it is passed only to reach the third parameter.
    const CancellationToken none;
    // The folder that can't be opened is a subfolder, and first.txt and a.txt could both be listed
    // before it. Even so, the call throws and gives no partial list.
    EXPECT_EQ(failureOf([&] { BatchExport::files({root / "first.txt", root / "folder"}, none, refuseLocked); }),
              Kind::invalidFolder);
    // A chosen item that does not exist is no folder: it is listed, and fails when written.
    EXPECT_EQ(BatchExport::files({root / "missing"}).size(), 1u);
}

TEST(BatchExportFiles, StopsWhenCancelled)
{
    ScratchFolder root;
    touch(root / "folder" / "a.txt");
    CancellationToken cancel;
    // Cancelled before the call, so the listing has to look at the token even when there is only
    // one file to find.
    cancel.cancel();
    EXPECT_THROW(BatchExport::files({root / "folder"}, cancel), Cancelled);
}

TEST(BatchExportWrite, NamesTheCopyByTheInputTypeAndKeepsItPrivate)
{
    // Markdown inputs keep .md and logs keep .log; the remaining text types here become .txt,
    // whatever the case of the input's extension.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"report.CSV", "Protected.txt"}, {"notes.markdown", "Protected.md"}, {"readme.md", "Protected.md"},
        {"server.log", "Protected.log"}, {"data.Json", "Protected.txt"},     {"table.tsv", "Protected.txt"},
        {"plain.text", "Protected.txt"},
    };
    for (const auto& [input, copy] : cases) {
        // A new folder for each case keeps the first name free; in a shared one the second .txt
        // case would get a numbered name.
        ScratchFolder root;
        const fs::path source = root.write(input, "Dear Anna Keller,\nsee you.\n");
        fs::create_directory(root / "out");
        const fs::path written = BatchExport::write(source, root / "out", taggingProtector({u"Anna Keller"}));
        EXPECT_EQ(written, root / "out" / copy) << input;
        EXPECT_EQ(readAll(written), "Dear [CLIENT_1],\nsee you.\n") << input;
        // Read and write for the owner, nothing for group or others.
        EXPECT_EQ(modeOf(written), 0600u) << input;
        EXPECT_EQ(readAll(source), "Dear Anna Keller,\nsee you.\n");
        // The copy is the only entry, so no temporary file or folder remains beside it. The {} is
        // the end iterator.
        EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), {}), 1)
            << input;
    }
}

TEST(BatchExportWrite, WritesUtf8WithoutByteOrderMarkWhateverTheInputEncoding)
{
    ScratchFolder root;
    // UTF-16 little-endian with a byte-order mark.
    std::string utf16 = "\xFF\xFE";
    // The braces build a two-character string from the letter and a zero byte, low byte first.
    // Appending a "\0" literal would add nothing, as it ends at the zero.
    for (char c : std::string("Hi Anna")) utf16 += std::string{c, '\0'};
    const fs::path written =
        BatchExport::write(root.write("wide.txt", utf16), root.path(), taggingProtector({u"Anna"}));
    EXPECT_EQ(readAll(written), "Hi [CLIENT_1]");
}

TEST(BatchExportWrite, NeverReplacesAFile)
{
    ScratchFolder root;
    const fs::path source = root.write("a.txt", "Anna");
    fs::create_directory(root / "out");
    touch(root / "out" / "Protected.txt", "keep me");
    // A link to the source under the next name to be tried. Writing through it would change a.txt,
    // which the last check of this test would notice.
    fs::create_symlink(root / "a.txt", root / "out" / "Protected-2.txt");

    // The file and the link occupy the first two names, so the copy gets number 3, and the next
    // export, finding that taken too, gets 4.
    EXPECT_EQ(BatchExport::write(source, root / "out", taggingProtector({u"Anna"})), root / "out" / "Protected-3.txt");
    EXPECT_EQ(BatchExport::write(source, root / "out", taggingProtector({u"Anna"})), root / "out" / "Protected-4.txt");
    EXPECT_EQ(readAll(root / "out" / "Protected.txt"), "keep me");
    EXPECT_EQ(readAll(source), "Anna");
}

// Folders of the user's that merely look like staging folders are no export's to remove.
TEST(BatchExportWrite, LeavesTheUsersOwnFoldersAlone)
{
    ScratchFolder root;
    const fs::path source = root.write("a.txt", "Anna");
    for (const std::string name : {".Hushmark-backup", ".Hushmark-ab12CD"}) touch(root / "D" / name / "keep.txt", "keep");

    EXPECT_EQ(BatchExport::write(source, root / "D", taggingProtector({u"Anna"})), root / "D" / "Protected.txt");
    EXPECT_EQ(readAll(root / "D" / ".Hushmark-backup" / "keep.txt"), "keep");
    EXPECT_EQ(readAll(root / "D" / ".Hushmark-ab12CD" / "keep.txt"), "keep");
    // The two folders and the new copy: nothing was removed and no staging folder remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "D"), {}), 3);
}

TEST(BatchExportWrite, FailsWhenEveryNameIsTaken)
{
    ScratchFolder root;
    const fs::path source = root.write("a.txt", "Anna");
    fs::create_directory(root / "out");
    // Fills each name from 1 to lastNumber, the range the export may try, so none is left for the
    // copy.
    for (int number = 1; number <= Publish::lastNumber; ++number)
        touch(root / "out" / Publish::candidateName(number, "txt"));
    EXPECT_EQ(failureOf([&] { BatchExport::write(source, root / "out", taggingProtector({u"Anna"})); }),
              Kind::writeFailed);
    // The count is unchanged, so the failed export left neither a copy nor a temporary entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), {}), Publish::lastNumber);
}

TEST(BatchExportWrite, BoundsTheTextOfATextInput)
{
    ScratchFolder root;
    // "é" is one UTF-16 unit in two UTF-8 bytes: the limit counts units.
    std::string atLimit;
    // Each round adds two units in three bytes, so textLimit / 2 rounds reach the limit in units
    // while the byte count is half as much again. The literal is split because "\xA9a" would be
    // read as one longer hex escape.
    for (int i = 0; i < BatchExport::textLimit / 2; ++i) atLimit += "\xC3\xA9" "a";
    const fs::path exact = root.write("exact.txt", atLimit);
    const fs::path over = root.write("over.txt", atLimit + "a");
    fs::create_directory(root / "out");
    // The name to be replaced does not occur in the text, so the copy must equal the input.
    const Protector unchanged = taggingProtector({u"nothing here"});

    EXPECT_EQ(readAll(BatchExport::write(exact, root / "out", unchanged)), atLimit);
    EXPECT_EQ(failureOf([&] { BatchExport::write(over, root / "out", unchanged); }), Kind::oversizedText);
    // Only the copy of the accepted file is there; the refused one added nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "out"), {}), 1);
}

TEST(BatchExportWrite, SkipsTheFileWhenTheModelIsUnavailable)
{
    ScratchFolder root;
    fs::create_directory(root / "out");
    const Protector failing = [](std::u16string_view) { return Protection::modelFailure(); };
    const fs::path text = root.write("a.txt", "Anna");
    // The picture export itself succeeds on an empty protection, the Word export fails
    // on it with its own error; either way the file fails for the model.
    const fs::path pdf = root.write(
        "a.pdf", contentPdf({{.width = 200, .height = 100, .content = textLines({"Anna Keller"}, 100, 20)}}));
    const fs::path word = root / "a.docx";
    fs::copy_file(fs::path(HM_SOURCE_DIR) / "tests/documents/fixtures/word/libreoffice-table-list.docx", word);
    for (const fs::path& source : {text, pdf, word})
        EXPECT_EQ(failureOf([&] { BatchExport::write(source, root / "out", failing); }), Kind::modelUnavailable)
            << source;
    EXPECT_TRUE(fs::is_empty(root / "out"));

    // A cancellation pending at the same time wins.
    CancellationToken cancel;
    // Cancels and then reports a model failure, so both conditions hold when the protector
    // returns. The token has to be looked at before the failure is turned into modelUnavailable.
    const Protector cancelling = [&](std::u16string_view) {
        cancel.cancel();
        return Protection::modelFailure();
    };
    EXPECT_THROW(BatchExport::write(text, root / "out", cancelling, cancel), Cancelled);
    EXPECT_TRUE(fs::is_empty(root / "out"));
}

TEST(BatchExportWrite, RefusesWhatItCannotExport)
{
    ScratchFolder root;
    touch(root / "a.txt", "Anna");
    touch(root / "archive.zip");
    touch(root / "notes");
    // folder.txt and link.txt carry a supported extension, so they are refused for what they are.
    // The link even leads to a good file: a source link is not followed, unlike a link to the
    // destination.
    fs::create_directory(root / "folder.txt");
    fs::create_symlink(root / "a.txt", root / "link.txt");
    fs::create_directory(root / "out");
    const Protector protect = taggingProtector({u"Anna"});

    const std::vector<std::pair<fs::path, fs::path>> unsupported = {
        {root / "archive.zip", root / "out"}, {root / "notes", root / "out"}, {root / "folder.txt", root / "out"},
        {root / "link.txt", root / "out"},    {fs::path(), root / "out"},
    };
    for (const auto& [source, destination] : unsupported)
        EXPECT_EQ(failureOf([&] { BatchExport::write(source, destination, protect); }), Kind::unsupportedFile)
            << source;
    // A destination that exists but is no folder, and an empty path, count as an invalid folder.
    // One that does not exist is reported differently, as a system error, just below.
    for (const fs::path& destination : {root / "a.txt", fs::path()})
        EXPECT_EQ(failureOf([&] { BatchExport::write(root / "a.txt", destination, protect); }), Kind::invalidFolder)
            << destination;
    EXPECT_THROW(BatchExport::write(root / "a.txt", root / "missing", protect), std::system_error);
    EXPECT_THROW(BatchExport::write(root / "gone.txt", root / "out", protect), std::system_error);
    // Has to come before the last export, which does write into this folder.
    EXPECT_TRUE(fs::is_empty(root / "out"));

    // A link to the destination folder is followed.
    fs::create_directory_symlink(root / "out", root / "out-link");
    EXPECT_EQ(BatchExport::write(root / "a.txt", root / "out-link", protect), root / "out-link" / "Protected.txt");
}

TEST(BatchExportWrite, LeavesNothingBehindWhenTheExportFails)
{
    ScratchFolder root;
    fs::create_directory(root / "out");
    const Protector protect = taggingProtector({u"Anna"});
    // Each name has a supported extension, and the first three start with their format's
    // signature, so the failure comes from reading the content and not from the choice of type.
    // The reader's own error reaches the caller without being turned into a Failure.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"broken.pdf", "%PDF-1.4\nnot really"},
        {"broken.png", "\x89PNG\r\n\x1A\n garbage"},
        {"broken.docx", "PK\x03\x04 not a package"},
        {"blank.txt", "  \n"}};
    for (const auto& [name, bytes] : damaged)
        EXPECT_THROW(BatchExport::write(root.write(name, bytes), root / "out", protect), DocumentReadError) << name;
    EXPECT_TRUE(fs::is_empty(root / "out"));
}

TEST(BatchExportWrite, StopsAtEachCancellationPointWithoutLeavingAnything)
{
    ScratchFolder root;
    fs::create_directory(root / "out");
    const fs::path source = root.write("a.txt", "Anna");
    CancellationToken before;
    before.cancel();
    EXPECT_THROW(BatchExport::write(source, root / "out", taggingProtector({u"Anna"}), before), Cancelled);

    // Cancelled while protecting: the finished text is never published.
    CancellationToken during;
    // The wrapper below cancels but still returns a complete protection, so only a check of the
    // token after the protector has returned can stop the export.
    const Protector protect = taggingProtector({u"Anna"});
    EXPECT_THROW(BatchExport::write(source, root / "out",
                                    [&](std::u16string_view text) {
                                        during.cancel();
                                        return protect(text);
                                    },
                                    during),
                 Cancelled);
    EXPECT_TRUE(fs::is_empty(root / "out"));
}

} // namespace
} // namespace hushmark
