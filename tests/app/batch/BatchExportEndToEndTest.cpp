// Whole batches of real documents through the batch state and the real exporters, with
// the application's standard rules: what the copies hold, what a failure or a cancel
// leaves behind. The copies of PDFs and images are read back with the command-line
// poppler tools and tesseract, independent of the code under test.
#include "SessionFakes.h"

#include "app/batch/BatchState.h"
#include "app/session/Session.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/IsolatedReader.h"
#include "core/documents/VisualExportError.h"
#include "core/engine/Unicode.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>
#include <string>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::Gate;

const fs::path kFixtures = fs::path(HM_SOURCE_DIR) / "tests" / "documents" / "fixtures";

std::string shell(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

std::string quoted(const fs::path& path)
{
    std::string out = "'";
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Lower case without white space, so recognised text compares across line breaks.
std::string squeezed(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (!std::isspace(c)) out += char(std::tolower(c));
    return out;
}

// What a reader of the copy sees: the text of a text or Word copy, the recognised
// text of a picture copy.
std::string visibleText(const fs::path& copy, const fs::path& scratch)
{
    const std::string extension = copy.extension().string();
    if (extension == ".png") return shell("tesseract " + quoted(copy) + " - -l eng+deu");
    if (extension == ".pdf") {
        std::string out = shell("pdftotext " + quoted(copy) + " -");
        shell("pdftoppm -r 100 -gray " + quoted(copy) + " " + quoted(scratch / "page"));
        for (const auto& entry : fs::directory_iterator(scratch))
            if (entry.path().filename().string().starts_with("page")) {
                out += shell("tesseract " + quoted(entry.path()) + " - -l eng+deu");
                fs::remove(entry.path());
            }
        return out;
    }
    return text::toUtf8(DocumentReader::read(copy));
}

// The standard protector, remembering every value it replaced.
class RecordingProtector {
public:
    // With a gate, a text that holds `holdOn` waits there once protected.
    Protector protector(Gate* gate = nullptr, std::u16string holdOn = {})
    {
        return [this, gate, holdOn, protect = Session::standardProtector(Preferences::defaults(), DetectorChoice::standard, {})](
                   std::u16string_view text) {
            const Protection protection = protect(text);
            {
                std::lock_guard lock(mutex_);
                for (const TextRange& range : protection.sourceRanges) {
                    const std::string value = squeezed(text::toUtf8(text::slice(text, range)));
                    if (value.size() >= 6) values_.insert(value);
                }
            }
            if (gate && text.find(holdOn) != std::u16string_view::npos) gate->pass();
            return protection;
        };
    }
    std::set<std::string> values()
    {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    std::mutex mutex_;
    std::set<std::string> values_;
};

QUrl url(const fs::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// Waits for the condition while the run makes progress. Recognising pages is slow, and
// slower still on a busy machine, so each row may take as long as the reader's limits
// let one file take (the reader is killed then); a run that makes no progress for
// longer, or runs past the overall cap, has hung.
bool waitOnProgress(const BatchState& state, const std::function<bool()>& condition)
{
    using Clock = std::chrono::steady_clock;
    const Clock::duration perRow = IsolatedReader::exportLimits().wallTime + std::chrono::seconds(30);
    const Clock::time_point cap = Clock::now() + std::chrono::minutes(30);
    int finished = state.finishedCount();
    Clock::time_point deadline = Clock::now() + perRow;
    while (!condition()) {
        if (state.finishedCount() != finished) {
            finished = state.finishedCount();
            deadline = Clock::now() + perRow;
        }
        if (Clock::now() > std::min(deadline, cap)) return false;
        QTest::qWait(20);
    }
    return true;
}

std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

class BatchExportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = fs::path(dir.path().toStdString());
    }
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    void copy(const std::string& fixture, const fs::path& to)
    {
        fs::create_directories((root / to).parent_path());
        fs::copy_file(kFixtures / fixture, root / to);
    }
    void write(const fs::path& to, const std::string& bytes)
    {
        fs::create_directories((root / to).parent_path());
        std::ofstream(root / to, std::ios::binary) << bytes;
    }

    QTemporaryDir dir;
    fs::path root;
    RecordingProtector recorder;
};

TEST_F(BatchExportEndToEnd, MixedFolderTreeYieldsCopiesWithoutTheMatchedValues)
{
    write("tree/letters/letter.txt",
          "Dear Maria Schneider,\nplease transfer the amount to DE89 3704 0044 0532 0130 00 and write to "
          "maria.schneider@example.com or call +49 30 12345678.\n");
    write("tree/letters/notes.md", "# Notes\n\nNothing personal in here.\n");
    copy("raster/text.pdf", "tree/pdf/text.pdf");
    copy("raster/scanned.pdf", "tree/pdf/scanned.pdf");
    copy("raster/card.png", "tree/images/card.png");
    copy("raster/card.jpg", "tree/images/card.jpg");
    copy("raster/card.heic", "tree/images/card.heic");
    copy("word/libreoffice-table-list.docx", "tree/word/meeting.docx");
    write("tree/damaged.pdf", "%PDF-1.7\nthis is not a PDF\n");
    write("tree/unsupported.zip", "PK");
    fs::create_directory(root / "tree" / "copies");  // the destination, inside the chosen folder

    BatchState state(BatchState::isolated(HM_READER_BINARY));
    state.add({url(root / "tree")});
    state.setDestination(url(root / "tree" / "copies"));
    state.run(recorder.protector());
    ASSERT_TRUE(waitOnProgress(state, [&] { return !state.running(); }));

    QStringList statuses;
    for (const BatchState::Row& row : state.rows()) statuses << QFileInfo(row.source.toLocalFile()).fileName() + u": "_qs + row.status;
    EXPECT_EQ(statuses, (QStringList{
                            u"damaged.pdf: The selected file could not be read as a PDF."_qs,
                            u"card.heic: Protected.png"_qs,
                            u"card.jpg: Protected-2.png"_qs,
                            u"card.png: Protected-3.png"_qs,
                            u"letter.txt: Protected.txt"_qs,
                            u"notes.md: Protected.md · No matches"_qs,
                            u"scanned.pdf: Protected.pdf"_qs,
                            u"text.pdf: Protected-2.pdf"_qs,
                            u"meeting.docx: Protected.docx"_qs,
                        }))
        << statuses.join(u'\n').toStdString();
    EXPECT_TRUE(state.rows()[0].failed);
    EXPECT_EQ(state.message(), u"8 saved, 1 failed"_qs);

    const fs::path copies = root / "tree" / "copies";
    EXPECT_EQ(entries(copies), (std::vector<std::string>{"Protected-2.pdf", "Protected-2.png", "Protected-3.png",
                                                         "Protected.docx", "Protected.md", "Protected.pdf",
                                                         "Protected.png", "Protected.txt"}));
    const std::set<std::string> values = recorder.values();
    for (const char* expected : {"de89370400440532013000", "maria.schneider@example.com", "jana.nowak@example.org"})
        EXPECT_TRUE(values.count(expected)) << expected;
    QTemporaryDir scratch;
    for (const std::string& name : entries(copies)) {
        const std::string seen = squeezed(visibleText(copies / name, scratch.path().toStdString()));
        for (const std::string& value : values) EXPECT_EQ(seen.find(value), std::string::npos) << name << ": " << value;
    }
    for (const char* copy : {"Protected.txt", "Protected.docx"})
        EXPECT_NE(squeezed(visibleText(copies / copy, scratch.path().toStdString())).find("[email_1]"),
                  std::string::npos)
            << copy;
}

TEST_F(BatchExportEndToEnd, CancelKeepsFinishedCopiesAndLeavesNoPartOfTheCurrentOne)
{
    write("first.txt", "Call Maria Schneider tomorrow.");
    copy("raster/text.pdf", "second.pdf");
    write("third.txt", "Nothing here.");
    fs::create_directory(root / "out");

    Gate gate;
    BatchState state(BatchState::isolated(HM_READER_BINARY));
    state.add({url(root / "first.txt"), url(root / "second.pdf"), url(root / "third.txt")});
    state.setDestination(url(root / "out"));
    gate.close();
    state.run(recorder.protector(&gate, u"Invoice"));
    ASSERT_TRUE(waitOnProgress(state, [&] { return gate.entered() >= 1; }));  // inside the PDF's export
    state.cancel();
    gate.open();
    ASSERT_TRUE(waitOnProgress(state, [&] { return !state.running(); }));

    EXPECT_EQ(state.rows()[0].status, u"Protected.txt"_qs);
    EXPECT_EQ(state.rows()[1].status, u"Cancelled"_qs);
    EXPECT_EQ(state.rows()[2].status, u"Cancelled"_qs);
    EXPECT_EQ(state.message(), u"Export cancelled. Completed files are in the selected folder."_qs);
    EXPECT_EQ(entries(root / "out"), (std::vector<std::string>{"Protected.txt"}));
}

// A file that would keep the renderer busy for minutes fails its own row once the reader
// runs over its processor time; the files after it are still saved.
TEST_F(BatchExportEndToEnd, AHostileFileFailsItsRowAndTheRestAreSaved)
{
    copy("hostile/operators.pdf", "operators.pdf");
    copy("hostile/huge-image.pdf", "huge-image.pdf");
    write("after.txt", "Call Maria Schneider tomorrow.");
    fs::create_directory(root / "out");
    IsolatedReader::Limits limits = IsolatedReader::exportLimits();
    limits.processorTime = std::chrono::seconds(2);

    BatchState state(BatchState::isolated(HM_READER_BINARY, limits));
    state.add({url(root / "operators.pdf"), url(root / "huge-image.pdf"), url(root / "after.txt")});
    state.setDestination(url(root / "out"));
    state.run(recorder.protector());
    ASSERT_TRUE(waitOnProgress(state, [&] { return !state.running(); }));

    const QString cannotRender = QString::fromStdString(VisualExportError::sentence(VisualExportError::Kind::cannotRender));
    ASSERT_EQ(state.rows().size(), 3);
    EXPECT_EQ(state.rows()[0].status, cannotRender);
    EXPECT_EQ(state.rows()[1].status, cannotRender);
    EXPECT_EQ(state.rows()[2].status, u"Protected.txt"_qs);
    EXPECT_TRUE(state.rows()[0].failed && state.rows()[1].failed);
    EXPECT_EQ(state.message(), u"1 saved, 2 failed"_qs);
    EXPECT_EQ(entries(root / "out"), (std::vector<std::string>{"Protected.txt"}));
}

// Closing the sheet (as quitting does) while a hostile file is being exported kills its
// reader: the run ends long before the reader's limits would end it, and leaves nothing.
TEST_F(BatchExportEndToEnd, ClosingDuringAHostileExportEndsTheRunAtOnce)
{
    copy("hostile/operators.pdf", "operators.pdf");
    fs::create_directory(root / "out");
    auto state = std::make_unique<BatchState>(BatchState::isolated(HM_READER_BINARY));
    state->add({url(root / "operators.pdf")});
    state->setDestination(url(root / "out"));
    state->run(recorder.protector());
    // The staging folder appears just before the reader starts on the file.
    ASSERT_TRUE(waitOnProgress(*state, [&] { return !entries(root / "out").empty(); }));

    state.reset();
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
    EXPECT_TRUE(entries(root / "out").empty());
}

} // namespace
} // namespace hushmark
