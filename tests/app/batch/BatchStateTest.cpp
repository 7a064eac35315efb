/*
 * Runs the batch state without a window against a fake export, and checks its sources, rows,
 * message and running flag at each stage. A run goes from listing to one row per file and then to
 * a summary; the work is done on the global thread pool, and the state changes as reports reach
 * the main thread. The tests therefore wait for a condition, or close a gate to hold the worker
 * while they look. Edits and a second run are refused until the current run ends.
 */
#include "BatchFakes.h"

#include "app/batch/BatchState.h"
#include "core/documents/BatchExport.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::FakeExport;
using testing::file;
using testing::files;
using testing::kProtect;
using testing::waitUntil;

// The parts of a row that a test compares as a whole; the source is left out and checked on its
// own where it matters.
struct RowView {
    QString status;
    bool failed;
    friend bool operator==(const RowView&, const RowView&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in RowView's namespace. A
// row {"Cancelled", false} prints as {Cancelled}, and a failed one has ", failed" before the
// closing brace.
void PrintTo(const RowView& row, std::ostream* os)
{
    *os << '{' << row.status.toStdString() << (row.failed ? ", failed}" : "}");
}

std::vector<RowView> rowsOf(const BatchState& state)
{
    std::vector<RowView> out;
    for (const BatchState::Row& row : state.rows()) out.push_back({row.status, row.failed});
    return out;
}

class BatchStateTest : public ::testing::Test {
protected:
    // Open gates let a worker left by a failed assertion finish; waitForDone() would otherwise
    // never return.
    void TearDown() override
    {
        fake.listingGate.open();
        fake.writeGate.open();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A failed ASSERT in here leaves only this helper, so the calling test still goes on to its
    // own checks.
    void runAndWait()
    {
        state.run(kProtect);
        ASSERT_TRUE(waitUntil([&] { return !state.running(); }));
    }

    // Has to be declared before `state`, whose initializer calls fake.work().
    FakeExport fake;
    BatchState state{fake.work()};
};

TEST_F(BatchStateTest, AddsEachLocalItemOnceUpToTwoHundredFifty)
{
    state.add({file(u"a.txt"_qs), file(u"a.txt"_qs), QUrl(u"https://example.com/b.txt"_qs), file(u"folder"_qs)});
    EXPECT_EQ(state.sources(), (QList<QUrl>{file(u"a.txt"_qs), file(u"folder"_qs)}));
    state.add({file(u"folder"_qs)});
    EXPECT_EQ(state.sources().size(), 2);

    BatchState fresh(fake.work());
    // 251 is one over the limit, and the whole list is refused, not cut to 250. Exactly 250 fits
    // and clears the message, and one more is refused again.
    fresh.add(files(251));
    EXPECT_TRUE(fresh.sources().isEmpty());
    EXPECT_EQ(fresh.message(), u"Choose up to 250 items at a time."_qs);
    fresh.add(files(250));
    EXPECT_EQ(fresh.sources().size(), 250);
    EXPECT_EQ(fresh.message(), std::nullopt);
    fresh.add({file(u"one-more.txt"_qs)});
    EXPECT_EQ(fresh.sources().size(), 250);
    EXPECT_EQ(fresh.message(), u"Choose up to 250 items at a time."_qs);
    // Nothing new to add: not even the message changes.
    fresh.add({file(u"f0.txt"_qs)});
    EXPECT_EQ(fresh.message(), u"Choose up to 250 items at a time."_qs);
}

TEST_F(BatchStateTest, ExportsOnlyWithSourcesAndADestination)
{
    // A refused run leaves running() false at once, so no wait is needed. First nothing is set,
    // then only the destination is missing, then only the sources.
    state.run(kProtect);
    EXPECT_FALSE(state.running());
    state.add({file(u"a.txt"_qs)});
    state.run(kProtect);
    EXPECT_FALSE(state.running());
    EXPECT_TRUE(state.rows().isEmpty());

    BatchState noSources(fake.work());
    noSources.setDestination(QUrl::fromLocalFile(u"/out"_qs));
    noSources.run(kProtect);
    EXPECT_FALSE(noSources.running());
}

TEST_F(BatchStateTest, ShowsEveryFileAndTheSummaryAndGoesOnAfterAFailure)
{
    state.add({file(u"anna.txt"_qs), file(u"fail.txt"_qs), file(u"plain.txt"_qs)});
    state.setDestination(QUrl::fromLocalFile(u"/out"_qs));
    runAndWait();
    // The failed file takes no output name, so plain.txt gets the next one, with -2. The finished
    // count includes failures: 2 saved and 1 failed make 3.
    EXPECT_EQ(rowsOf(state), (std::vector<RowView>{{u"Protected.txt"_qs, false},
                                                   {u"Choose a supported document or image."_qs, true},
                                                   {u"Protected-2.txt · No matches"_qs, false}}));
    EXPECT_EQ(state.rows()[1].source, file(u"fail.txt"_qs));
    EXPECT_EQ(state.finishedCount(), 3);
    EXPECT_EQ(state.message(), u"2 saved, 1 failed"_qs);
    EXPECT_FALSE(state.cancelRequested());

    // Adding after a run shows the sources again and the standing note.
    state.add({file(u"new.txt"_qs)});
    EXPECT_TRUE(state.rows().isEmpty());
    EXPECT_EQ(state.message(), std::nullopt);
}

TEST_F(BatchStateTest, CancellingDuringTheThirdOfFiveFilesKeepsTheFinishedRows)
{
    state.add({file(u"a.txt"_qs), file(u"fail.txt"_qs), file(u"hold.txt"_qs), file(u"d.txt"_qs), file(u"e.txt"_qs)});
    const QUrl destination = QUrl::fromLocalFile(u"/out"_qs);
    state.setDestination(destination);
    fake.writeGate.close();
    state.run(kProtect);
    ASSERT_TRUE(fake.writeGate.waitEntered(1));
    // The size is checked before the index, because the rows are empty until the listing has been
    // reported.
    ASSERT_TRUE(waitUntil([&] { return state.rows().size() == 5 && state.rows()[2].status == u"Protecting…"_qs; }));
    EXPECT_EQ(state.message(), u"Protecting files…"_qs);
    EXPECT_EQ(rowsOf(state)[3], (RowView{u"Queued"_qs, false}));

    // While running, the batch cannot be edited.
    state.add({file(u"late.txt"_qs)});
    state.remove(file(u"a.txt"_qs));
    state.clear();
    state.setDestination(std::nullopt);
    EXPECT_EQ(state.sources().size(), 5);
    EXPECT_EQ(state.destination(), destination);
    state.run(kProtect);  // refused: one run at a time

    // Cancelled before the gate opens, so the held file cannot end as saved. Cancelled rows are
    // neither failed nor counted as finished: a.txt and fail.txt make 2.
    state.cancel();
    EXPECT_TRUE(state.cancelRequested());
    fake.writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return !state.running(); }));
    EXPECT_EQ(rowsOf(state), (std::vector<RowView>{{u"Protected.txt · No matches"_qs, false},
                                                   {u"Choose a supported document or image."_qs, true},
                                                   {u"Cancelled"_qs, false},
                                                   {u"Cancelled"_qs, false},
                                                   {u"Cancelled"_qs, false}}));
    EXPECT_EQ(state.message(), u"Export cancelled. Completed files are in the selected folder."_qs);
    EXPECT_FALSE(state.cancelRequested());
    EXPECT_EQ(state.finishedCount(), 2);
}

TEST_F(BatchStateTest, CancellingWhileListingEndsWithoutRows)
{
    fake.holdListing = true;
    fake.listingGate.close();
    state.add({file(u"folder"_qs)});
    state.setDestination(QUrl::fromLocalFile(u"/out"_qs));
    state.run(kProtect);
    EXPECT_TRUE(state.running());
    EXPECT_EQ(state.message(), u"Finding files…"_qs);
    ASSERT_TRUE(fake.listingGate.waitEntered(1));
    // The listing is still held here, so no file has become a row yet.
    state.cancel();
    fake.listingGate.open();
    ASSERT_TRUE(waitUntil([&] { return !state.running(); }));
    EXPECT_TRUE(state.rows().isEmpty());
    EXPECT_EQ(state.message(), u"Export cancelled. Completed files are in the selected folder."_qs);
}

TEST_F(BatchStateTest, EndsWithTheListingErrorOrWhenNothingIsFound)
{
    state.setDestination(QUrl::fromLocalFile(u"/out"_qs));
    state.add({file(u"folder"_qs)});
    fake.listingFailure = BatchExport::Failure::Kind::tooManyEntries;
    runAndWait();
    EXPECT_TRUE(state.rows().isEmpty());
    EXPECT_EQ(state.message(), u"Choose a smaller folder with at most 20,000 items."_qs);

    // A listing that finds nothing; the other half of the work is left empty because no file gets
    // that far.
    BatchState empty({[](const std::vector<fs::path>&, const CancellationToken&) { return std::vector<fs::path>(); },
                      {}});
    empty.add({file(u"folder"_qs)});
    empty.setDestination(QUrl::fromLocalFile(u"/out"_qs));
    empty.run(kProtect);
    ASSERT_TRUE(waitUntil([&] { return !empty.running(); }));
    EXPECT_TRUE(empty.rows().isEmpty());
    EXPECT_EQ(empty.message(), u"No supported files found."_qs);
}

TEST_F(BatchStateTest, ARunOutlivesItsStateWithoutTouchingIt)
{
    // Held by pointer so that it can be destroyed in the middle of its run.
    auto doomed = std::make_unique<BatchState>(fake.work());
    doomed->add({file(u"hold.txt"_qs), file(u"b.txt"_qs)});
    doomed->setDestination(QUrl::fromLocalFile(u"/out"_qs));
    fake.writeGate.close();
    doomed->run(kProtect);
    ASSERT_TRUE(fake.writeGate.waitEntered(1));
    doomed.reset();  // the sheet closed: the run is cancelled and reports to nobody
    fake.writeGate.open();
    QThreadPool::globalInstance()->waitForDone();
    // Delivers whatever the worker queued for the main thread. There is no EXPECT: the test passes
    // if handling these events does not crash on the destroyed state.
    QCoreApplication::processEvents();
}

} // namespace
} // namespace hushmark
