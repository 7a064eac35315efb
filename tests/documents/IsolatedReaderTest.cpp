#include "documents/DocumentReadError.h"
#include "documents/DocumentReader.h"
#include "documents/IsolatedReader.h"
#include "documents/ReaderFrame.h"
#include "documents/VisualExportError.h"
#include "engine/Text.h"

#include "VisualExportSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using Kind = DocumentReadError::Kind;
using testing::ScratchFolder;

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

std::string failureOf(const fs::path& file, const IsolatedReader::Limits& limits = {})
{
    try {
        IsolatedReader::read(kReader, file, CancellationToken(), limits);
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
    EXPECT_EQ(IsolatedReader::locate(kReader.parent_path()), kReader);
    ScratchFolder empty;
    EXPECT_TRUE(IsolatedReader::locate(empty.path()).empty());
}

} // namespace
} // namespace hushmark
