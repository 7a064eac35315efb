#include "core/documents/BatchExport.h"
#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/IsolatedReader.h"
#include "core/documents/ReaderFrame.h"
#include "core/documents/VisualExportError.h"
#include "core/documents/WordExport.h"
#include "core/engine/Unicode.h"
#include "core/files/FileSystem.h"

#include "VisualExportSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string_view>
#include <typeinfo>
#include <stdexcept>
#include <thread>
#include <vector>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using Kind = DocumentReadError::Kind;
using testing::ScratchFolder;
using testing::readAll;
using testing::taggingProtector;

const fs::path kReader = HM_READER_BINARY;

fs::path fixture(const std::string& relative)
{
    return fs::path(HM_SOURCE_DIR) / "tests/documents/fixtures" / relative;
}

// Limits small enough that the hostile fixtures run over them at once.
IsolatedReader::Limits tight()
{
    IsolatedReader::Limits limits;
    limits.processorTime = std::chrono::seconds(2);
    limits.wallTime = std::chrono::seconds(60);
    return limits;
}

std::string failureOf(const fs::path& file, const IsolatedReader::Limits& limits = {}, const fs::path& reader = kReader)
{
    try {
        IsolatedReader::read(reader, file, CancellationToken(), limits);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "read";
}

TEST(ReaderFrame, CarriesTextsAndFailures)
{
    auto reopen = [](const Bytes& frame) { return ReaderFrame::open(frame); };
    const std::u16string text = u"Grüße\n\U0001F600 \xD800 end";  // a lone surrogate travels as it is
    EXPECT_EQ(reopen(ReaderFrame::text(text)), text);
    EXPECT_EQ(reopen(ReaderFrame::text(u"")), u"");
    EXPECT_THROW(reopen(ReaderFrame::failure(DocumentReadError(Kind::lockedPDF))), DocumentReadError);
    try {
        reopen(ReaderFrame::failure(VisualExportError(VisualExportError::Kind::cannotRender)));
        ADD_FAILURE();
    } catch (const VisualExportError& e) {
        EXPECT_EQ(e.kind(), VisualExportError::Kind::cannotRender);
    }
    try {
        reopen(ReaderFrame::failure(std::runtime_error("“a.txt” couldn’t be read: Permission denied")));
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.sentence(), "“a.txt” couldn’t be read: Permission denied");
    }
    Bytes cut = ReaderFrame::text(u"abc");
    cut.pop_back();
    Bytes unknownCase = ReaderFrame::failure(DocumentReadError(Kind::lockedPDF));
    unknownCase.back() = 200;
    for (const Bytes& bad : {cut, unknownCase, Bytes{'T'}, Bytes{}})
        EXPECT_THROW(reopen(bad), std::invalid_argument);
}

// Read in the other process, a file gives what the reader gives in this one: the same
// text, the same failure.
TEST(IsolatedReader, GivesWhatTheDocumentReaderGives)
{
    for (const char* name : {"text/utf8.txt", "text/utf16le-bom.csv", "text/blank.txt", "text/latin1.txt",
                             "raster/text.pdf", "raster/locked.pdf", "missing.txt", "notes.zip"}) {
        std::string here, there;
        try {
            here = text::toUtf8(DocumentReader::read(fixture(name)));
        } catch (const std::exception& e) {
            here = std::string("failure: ") + e.what();
        }
        try {
            there = text::toUtf8(IsolatedReader::read(kReader, fixture(name)));
        } catch (const std::exception& e) {
            there = std::string("failure: ") + e.what();
        }
        EXPECT_EQ(there, here) << name;
    }
    // File names are passed as their bytes, whatever their encoding.
    ScratchFolder folder;
    folder.write("Gr\xfc\xdf" "e.txt", "Anna");
    EXPECT_EQ(IsolatedReader::read(kReader, folder / "Gr\xfc\xdf" "e.txt"), u"Anna");
}

// A file that would keep a parser busy for minutes ends in the type's own sentence
// once the reader runs over its processor time.
TEST(IsolatedReader, HostileDocumentsEndAtTheirLimits)
{
    for (const char* name : {"hostile/operators.pdf", "hostile/huge-image.pdf"})
        EXPECT_EQ(failureOf(fixture(name), tight()), DocumentReadError::sentence(Kind::invalidPDF)) << name;
}

// Starts `reader` on `file` directly, as a tool would, with this process's environment
// less the OpenMP variables plus `extra`; `watch` runs while it does. Its exit status.
int runDirectly(const fs::path& reader, const fs::path& file, const std::vector<std::string>& extra = {},
                const std::function<void(pid_t)>& watch = {})
{
    std::vector<std::string> environment = extra;
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("OMP_")) environment.emplace_back(*variable);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::string program = reader.string();
    char* argv[] = {program.data(), nullptr};
    int input[2];
    if (::pipe(input) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (::dup2(input[0], STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0) _exit(126);
        ::close(input[1]);
        ::execve(argv[0], argv, envp.data());
        _exit(127);
    }
    ::close(input[0]);
    const std::string path = file.string();
    [[maybe_unused]] const ssize_t written = ::write(input[1], path.data(), path.size());
    ::close(input[1]);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (watch) watch(child);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whoever starts the reader, without OMP_THREAD_LIMIT too, it recognises text on one
// thread: the processor-time limit counts every thread, and OpenMP's spin.
TEST(IsolatedReader, RecognisesOnOneThreadWhoeverStartsIt)
{
    std::size_t most = 0;
    const int status = runDirectly(kReader, fixture("raster/scanned.pdf"), {}, [&](pid_t child) {
        std::error_code error;
        std::size_t threads = 0;
        const fs::path tasks = fs::path("/proc") / std::to_string(child) / "task";
        for (fs::directory_iterator task(tasks, error), end; !error && task != end; task.increment(error)) ++threads;
        most = std::max(most, threads);
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(most, 1u);
}

// Qt with its dozens of libraries is loaded only for files other than text PDFs, and
// text recognition and HEIF decoding only for the files that need them; a reader
// without its modules still reads what it can without them and says what it cannot read.
TEST(IsolatedReader, LoadsItsModulesOnlyForTheFilesThatNeedThem)
{
    ScratchFolder scratch;
    const struct {
        const char* file;
        bool qt, recognition;
    } cases[] = {
        {"raster/text.pdf", false, false},    {"raster/bench-text.pdf", false, false},
        {"word/stored.docx", true, false},    {"text/utf8.txt", true, false},
        {"raster/scanned.pdf", true, true},   {"raster/card.png", true, true},
        {"raster/card.heic", true, true},
    };
    for (const auto& c : cases) {
        const fs::path log = scratch / "loaded";
        EXPECT_EQ(runDirectly(kReader, fixture(c.file), {"LD_DEBUG=libs", "LD_DEBUG_OUTPUT=" + log.string()}), 0) << c.file;
        std::string loaded;
        for (const auto& entry : fs::directory_iterator(scratch.path())) {
            loaded += readAll(entry.path());
            fs::remove(entry.path());
        }
        ASSERT_NE(loaded.find("libc.so"), std::string::npos) << c.file;  // the log is there
        EXPECT_EQ(loaded.find("libQt6Core") != std::string::npos, c.qt) << c.file;
        EXPECT_EQ(loaded.find("libtesseract") != std::string::npos, c.recognition) << c.file;
        EXPECT_EQ(loaded.find("libheif") != std::string::npos, c.recognition) << c.file;
    }

    fs::create_directories(scratch / "alone");
    const fs::path alone = scratch / "alone" / "hushmark-reader";
    fs::copy_file(kReader, alone);
    EXPECT_EQ(IsolatedReader::read(alone, fixture("raster/text.pdf")).substr(0, 11), u"Invoice for");
    EXPECT_EQ(failureOf(fixture("raster/scanned.pdf"), {}, alone), DocumentReadError::sentence(Kind::invalidPDF));
    EXPECT_EQ(failureOf(fixture("text/utf8.txt"), {}, alone), DocumentReadError::sentence(Kind::unreadableFile));

    fs::create_directories(scratch / "lib");
    const fs::path withoutRecognition = scratch / "lib" / "hushmark-reader";
    fs::copy_file(kReader, withoutRecognition);
    fs::copy_file(kReader.parent_path() / "libhushmark-documents.so", scratch / "lib" / "libhushmark-documents.so");
    EXPECT_EQ(IsolatedReader::read(withoutRecognition, fixture("text/utf8.txt")).empty(), false);
    EXPECT_EQ(failureOf(fixture("raster/scanned.pdf"), {}, withoutRecognition),
              DocumentReadError::sentence(Kind::textRecognitionFailed));
    EXPECT_EQ(failureOf(fixture("raster/card.heic"), {}, withoutRecognition), DocumentReadError::sentence(Kind::unreadableFile));
}

TEST(IsolatedReader, CancellingKillsTheRead)
{
    CancellationToken cancel;
    auto read = std::async(std::launch::async, [&] {
        try {
            IsolatedReader::read(kReader, fixture("hostile/operators.pdf"), cancel);
        } catch (const Cancelled&) {
            return true;
        } catch (...) {
        }
        return false;
    });
    cancel.cancel();
    EXPECT_TRUE(read.get());
}

TEST(IsolatedReader, AMissingReaderIsReported)
{
    EXPECT_EQ(failureOf(fixture("text/utf8.txt")), "read");
    try {
        IsolatedReader::read(fs::path("/nonexistent/hushmark-reader"), fixture("text/utf8.txt"));
        ADD_FAILURE();
    } catch (const UserError& e) {
        EXPECT_EQ(e.sentence(), IsolatedReader::missingReader);
    }
}

// The build tree lays the reader out as an installation does: lib/hushmark/ beside bin/.
TEST(IsolatedReader, IsFoundInLibHushmarkBesideTheExecutablesFolder)
{
    EXPECT_EQ(kReader.parent_path(), kReader.parent_path().parent_path().parent_path() / "lib" / "hushmark");
    EXPECT_EQ(IsolatedReader::locate(kReader.parent_path().parent_path().parent_path() / "bin"), kReader);

    ScratchFolder tree;
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "lib/hushmark");
    EXPECT_TRUE(IsolatedReader::locate(tree / "bin").empty());
    // Neither a reader beside the executable nor one that can't be run counts.
    tree.write("bin/hushmark-reader", "#!/bin/sh\n");
    fs::permissions(tree / "bin/hushmark-reader", fs::perms::owner_all);
    const fs::path reader = tree.write("lib/hushmark/hushmark-reader", "#!/bin/sh\n");
    EXPECT_TRUE(IsolatedReader::locate(tree / "bin").empty());
    fs::permissions(reader, fs::perms::owner_all);
    EXPECT_EQ(IsolatedReader::locate(tree / "bin"), reader);
    EXPECT_TRUE(IsolatedReader::locate(tree / "lib/hushmark").empty());
}

// The failure a call ends with, as its type and sentence, or "done".
std::string outcomeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return std::string(typeid(e).name()) + ": " + e.what();
    }
    return "done";
}

// The protector of the tests, recording the texts it was asked to protect.
struct RecordingProtector {
    Protector inner = taggingProtector({u"Maria Schneider", u"Invoice", u"Anna"});
    std::vector<std::u16string> texts;
    Protector protector()
    {
        return [this](std::u16string_view text) {
            texts.emplace_back(text);
            return inner(text);
        };
    }
};

fs::path script(const ScratchFolder& folder, const std::string& name, const std::string& body)
{
    const fs::path file = folder.write(name, "#!/bin/sh\n" + body + "\n");
    ::chmod(file.c_str(), 0755);
    return file;
}

TEST(ReaderFrame, CarriesTheExportDialogueAndTheExportersFailures)
{
    Protection protection;
    protection.text = u"[CLIENT_1] wrote \U0001F600";
    protection.count = 1;
    protection.ranges = {{0, 10}};
    protection.sourceRanges = {{0, 4}};
    protection.mapping = {{u"[CLIENT_1]", u"Anna"}};
    protection.findings = {{u"glossary", u"High", u"Glossary"}};
    const Protection sent = ReaderFrame::openProtection(ReaderFrame::protection(protection));
    EXPECT_EQ(sent.text, protection.text);
    EXPECT_EQ(sent.count, 1);
    EXPECT_EQ(sent.ranges, protection.ranges);
    EXPECT_EQ(sent.sourceRanges, protection.sourceRanges);
    EXPECT_TRUE(sent.mapping.empty()) << "the restorable values stay in the application";
    EXPECT_TRUE(sent.findings.empty());

    const fs::path source = "/home/a/Gr\xfc\xdf" "e.pdf";
    EXPECT_EQ(ReaderFrame::openExportRequest(ReaderFrame::exportRequest(source, "/tmp/x.pdf")),
              std::make_pair(source, fs::path("/tmp/x.pdf")));
    EXPECT_EQ(ReaderFrame::openExportStep(ReaderFrame::protectRequest(u"Anna")), u"Anna");
    EXPECT_EQ(ReaderFrame::openExportStep(ReaderFrame::done()), std::nullopt);

    // Each failure comes back as the same type with the same sentence.
    const std::system_error fileError = FileSystem::fileError(ENOSPC, "/out/Protected.pdf", "couldn’t be saved");
    const std::vector<std::pair<std::string, Bytes>> failures = {
        {outcomeOf([] { throw WordExport::Failure(WordExport::Failure::Kind::unsafeXML); }),
         ReaderFrame::failure(WordExport::Failure(WordExport::Failure::Kind::unsafeXML))},
        {outcomeOf([] { throw BatchExport::Failure(BatchExport::Failure::Kind::oversizedText); }),
         ReaderFrame::failure(BatchExport::Failure(BatchExport::Failure::Kind::oversizedText))},
        {outcomeOf([] { throw VisualExportError::unmappedText(3); }),
         ReaderFrame::failure(VisualExportError::unmappedText(3))},
        {"sentence: " + std::string(fileError.what()), ReaderFrame::failure(fileError)},
    };
    for (const auto& [expected, frame] : failures) {
        std::string seen;
        try {
            ReaderFrame::openExportStep(frame);
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), ENOSPC);
            seen = std::string("sentence: ") + e.what();
        } catch (const std::exception& e) {
            seen = std::string(typeid(e).name()) + ": " + e.what();
        }
        EXPECT_EQ(seen, expected);
    }

    Bytes cutRequest = ReaderFrame::exportRequest(source, "/tmp/x.pdf");
    cutRequest.resize(cutRequest.size() - 3);
    Bytes doneWithPayload = ReaderFrame::done();
    doneWithPayload[1] = 1;
    doneWithPayload.push_back('x');
    EXPECT_THROW(ReaderFrame::openExportRequest(cutRequest), std::invalid_argument);
    EXPECT_THROW(ReaderFrame::openExportStep(doneWithPayload), std::invalid_argument);
    EXPECT_THROW(ReaderFrame::openExportStep(ReaderFrame::protection(protection)), std::invalid_argument);
    EXPECT_THROW(ReaderFrame::openProtection(ReaderFrame::protectRequest(u"Anna")), std::invalid_argument);
}

// Exported in the other process, a file gives what the exporters give in this one:
// byte for byte the same copy, the same texts protected, the same failure.
TEST(IsolatedExport, WritesWhatTheExportInThisProcessWrites)
{
    ScratchFolder inputs;
    inputs.write("damaged.pdf", "%PDF-1.7\nthis is not a PDF\n");
    inputs.write("unsafe.docx", "PK\x03\x04 not a package");
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {fixture("text/utf8.txt"), "txt"},
        {fixture("text/utf16le-bom.csv"), "txt"},
        {fixture("raster/text.pdf"), "pdf"},
        {fixture("raster/card.png"), "png"},
        {fixture("raster/card.jpg"), "png"},
        {fixture("raster/card.heic"), "png"},
        {fixture("word/libreoffice-table-list.docx"), "docx"},
        {fixture("text/blank.txt"), "txt"},
        {fixture("raster/locked.pdf"), "pdf"},
        {inputs / "damaged.pdf", "pdf"},
        {inputs / "unsafe.docx", "docx"},
        {inputs / "missing.txt", "txt"},
    };
    for (const auto& [source, extension] : cases) {
        ScratchFolder here, there;
        RecordingProtector hereProtector, thereProtector;
        const fs::path hereCopy = here / ("copy." + extension);
        const fs::path thereCopy = there / ("copy." + extension);
        const std::string hereOutcome =
            outcomeOf([&] { BatchExport::exportCopy(source, hereCopy, hereProtector.protector()); });
        const std::string thereOutcome =
            outcomeOf([&] { IsolatedReader::exportCopy(kReader, source, thereCopy, thereProtector.protector()); });
        EXPECT_EQ(thereOutcome, hereOutcome) << source;
        EXPECT_EQ(thereProtector.texts, hereProtector.texts) << source;
        EXPECT_EQ(fs::exists(thereCopy), fs::exists(hereCopy)) << source;
        if (fs::exists(hereCopy)) {
            EXPECT_TRUE(readAll(thereCopy) == readAll(hereCopy)) << source;
        }
    }
}

// A file that would keep the renderer busy for minutes fails the export with a clear
// sentence once the reader runs over its processor time, and leaves no copy.
TEST(IsolatedExport, HostileDocumentsEndAtTheirLimits)
{
    for (const char* name : {"hostile/operators.pdf", "hostile/huge-image.pdf"}) {
        ScratchFolder out;
        RecordingProtector protector;
        EXPECT_EQ(outcomeOf([&] {
                      IsolatedReader::exportCopy(kReader, fixture(name), out / "copy.pdf", protector.protector(),
                                                 CancellationToken(), tight());
                  }),
                  std::string(typeid(VisualExportError).name()) + ": " +
                      VisualExportError::sentence(VisualExportError::Kind::cannotRender))
            << name;
        EXPECT_FALSE(fs::exists(out / "copy.pdf")) << name;
    }
}

TEST(IsolatedExport, CancellingKillsTheExport)
{
    ScratchFolder out;
    CancellationToken cancel;
    RecordingProtector protector;
    auto exported = std::async(std::launch::async, [&] {
        try {
            IsolatedReader::exportCopy(kReader, fixture("hostile/operators.pdf"), out / "copy.pdf",
                                       protector.protector(), cancel);
        } catch (const Cancelled&) {
            return true;
        } catch (...) {
        }
        return false;
    });
    cancel.cancel();
    EXPECT_TRUE(exported.get());
}

// The application trusts nothing the reader says: a reader that hangs, talks nonsense,
// ends without an answer or asks for more protections than an export needs fails the
// export; an error of the application's own protector ends it with that error.
TEST(IsolatedExport, AMisbehavingReaderOrProtectorEndsTheExport)
{
    ScratchFolder folder;
    IsolatedReader::Limits limits;
    limits.wallTime = std::chrono::seconds(1);
    const std::string unreadablePdf = std::string(typeid(VisualExportError).name()) + ": " +
                                      VisualExportError::sentence(VisualExportError::Kind::cannotRender);
    const std::string unreadableText = std::string(typeid(DocumentReadError).name()) + ": " +
                                       DocumentReadError::sentence(Kind::unreadableFile);
    const std::string askTwice = R"(printf 'P\000\000\000\000\000\000\000\000'; printf 'P\000\000\000\000\000\000\000\000')";
    const std::vector<std::pair<fs::path, std::string>> readers = {
        {script(folder, "hangs", "exec sleep 30"), unreadablePdf},
        {script(folder, "talks", "printf 'hello, this is no frame'"), unreadablePdf},
        {script(folder, "silent", "exit 0"), unreadablePdf},
        {script(folder, "crashes", "kill -SEGV $$"), unreadablePdf},
        {script(folder, "asks", askTwice + "\n" + askTwice + "\nexec sleep 30"), unreadablePdf},
    };
    for (const auto& [reader, expected] : readers) {
        RecordingProtector protector;
        EXPECT_EQ(outcomeOf([&] {
                      IsolatedReader::exportCopy(reader, fixture("raster/text.pdf"), folder / "copy.pdf",
                                                 protector.protector(), CancellationToken(), limits);
                  }),
                  expected)
            << reader;
    }
    EXPECT_EQ(outcomeOf([&] {
                  IsolatedReader::exportCopy(folder / "talks", fixture("text/utf8.txt"), folder / "copy.txt",
                                             taggingProtector({}), CancellationToken(), limits);
              }),
              unreadableText);

    const Protector failing = [](std::u16string_view) -> Protection { throw std::runtime_error("no protection"); };
    EXPECT_EQ(outcomeOf([&] { IsolatedReader::exportCopy(kReader, fixture("text/utf8.txt"), folder / "a.txt", failing); }),
              std::string(typeid(std::runtime_error).name()) + ": no protection");
    EXPECT_FALSE(fs::exists(folder / "a.txt"));
    EXPECT_EQ(outcomeOf([&] {
                  IsolatedReader::exportCopy("/nonexistent/hushmark-reader", fixture("text/utf8.txt"),
                                             folder / "b.txt", taggingProtector({}));
              }),
              std::string(typeid(UserError).name()) + ": " + IsolatedReader::missingReader);
}

} // namespace
} // namespace hushmark
