/*
 * Operates the batch export sheet through its widgets, as a user would, while a fake stands in for
 * the listing and writing of files. Export starts work on the global thread pool and its reports
 * reach the sheet later, so the tests wait for a condition where they cannot read at once. Closed
 * gates in the fake hold the worker at a known point, which lets a test look at the sheet in the
 * middle of a run. The last test opens the sheet from the main window and follows the session's
 * request to its end.
 */
#include "BatchFakes.h"

#include "app/batch/BatchSheet.h"
#include "app/window/MainWindow.h"
#include "app/window/Workspace.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::FakeExport;
using testing::file;
using testing::SessionHarness;
using testing::waitUntil;

class BatchSheetTest : public ::testing::Test {
protected:
    // The gates open first, because waitForDone() has no time limit and would hang on a worker
    // still held at one. The sheet goes before the wait, which cancels a run that a failed
    // assertion left behind.
    void TearDown() override
    {
        fake.writeGate.open();
        fake.listingGate.open();
        sheet.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // Uses the session a test has set, or starts the harness's own. A test that opens a second
    // sheet resets the first one beforehand: the assignment below destroys the old sheet only
    // after the new one is built, so the two would overlap.
    BatchSheet& open(const QList<QUrl>& urls = {})
    {
        if (!session) session = &harness.start();
        sheet = std::make_unique<BatchSheet>(*session, urls, fake.work());
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return *sheet;
    }

    // Looks the button up by object name. An unknown name gives null, which the callers
    // dereference, so a name changed in the sheet has to change here too.
    QPushButton* button(const char* name) const { return sheet->findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString text(const char* name) const { return sheet->findChild<QLabel*>(QString::fromLatin1(name))->text(); }
    // isVisible() is also false for a child of a hidden parent, so lines on a page that is not
    // showing are left out and the counts match what the user sees.
    QList<QWidget*> lines(const char* name) const
    {
        QList<QWidget*> out;
        for (QWidget* w : sheet->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisible()) out << w;
        return out;
    }
    QStringList rowStatuses() const
    {
        QStringList out;
        for (QWidget* line : lines("rowLine")) out << line->findChild<QLabel*>(u"rowStatus"_qs)->text();
        return out;
    }

    // Sends a drag of `urls` over the drop zone and then drops it; whether it was taken.
    bool drop(const QList<QUrl>& urls)
    {
        QWidget* zone = sheet->findChild<QWidget*>(u"dropZone"_qs);
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &enter);
        // Read between the two events, because the highlight belongs to the hover and need not
        // outlast the drop.
        highlighted = zone->property("dropping").toBool();
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &dropped);
        return dropped.isAccepted();
    }

    void chooseDestination(const QString& path)
    {
        // The answer has to be in place before the click that asks for it.
        harness.dialogs->batchDestination = QUrl::fromLocalFile(path);
        QTest::mouseClick(button("chooseFolder"), Qt::LeftButton);
    }

    SessionHarness harness;
    // Null until open() starts the harness. A test that points it at another harness's session
    // sets it back to null before that harness is gone.
    Session* session = nullptr;
    FakeExport fake;
    std::unique_ptr<BatchSheet> sheet;
    bool highlighted = false;
};

TEST_F(BatchSheetTest, OpensEmptyOrWithTheDroppedItems)
{
    open();
    auto* zone = sheet->findChild<QStackedWidget*>();
    EXPECT_EQ(zone->currentIndex(), 0);
    EXPECT_EQ(text("destinationPath"), u"Choose a destination folder"_qs);
    EXPECT_TRUE(text("statusLine").startsWith(u"PDFs are flattened. Images use whole-line masks."_qs));
    EXPECT_FALSE(button("clear")->isVisible());
    sheet.reset();

    QTemporaryDir folder;
    const QUrl folderUrl = QUrl::fromLocalFile(folder.path());
    open({folderUrl});
    EXPECT_EQ(sheet->findChild<QStackedWidget*>()->currentIndex(), 1);
    ASSERT_EQ(lines("sourceLine").size(), 1);
    EXPECT_EQ(lines("sourceLine")[0]->findChild<QLabel*>(u"fileName"_qs)->text(), QFileInfo(folder.path()).fileName());
    EXPECT_EQ(BatchSheet::symbol(folderUrl), u"folder"_qs);
    EXPECT_EQ(BatchSheet::symbol(file(u"a.txt"_qs)), u"doc"_qs);
    EXPECT_EQ(lines("sourceLine")[0]->findChild<QToolButton*>(u"removeSource"_qs)->toolTip(),
              u"Remove "_qs + QFileInfo(folder.path()).fileName() + u" from this batch"_qs);

    QTest::mouseClick(lines("sourceLine")[0]->findChild<QToolButton*>(u"removeSource"_qs), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->batch().sources().isEmpty(); }));
}

TEST_F(BatchSheetTest, ExportNeedsSourcesADestinationAndProtection)
{
    open({file(u"a.txt"_qs)});
    EXPECT_FALSE(button("export")->isEnabled());
    chooseDestination(u"/out"_qs);
    EXPECT_EQ(text("destinationPath"), u"/out"_qs);
    EXPECT_TRUE(button("export")->isEnabled());
    EXPECT_TRUE(button("export")->isDefault());
    // Clearing takes away the sources but keeps the destination, so only the missing sources
    // disable Export here.
    QTest::mouseClick(button("clear"), Qt::LeftButton);
    EXPECT_FALSE(button("export")->isEnabled());
    EXPECT_EQ(sheet->batch().destination(), QUrl::fromLocalFile(u"/out"_qs));

    // Protection paused: never.
    SessionHarness paused;
    // Broken JSON, written before the session starts, is what pauses protection.
    paused.write(u"Quarn/Glossary.json"_qs, "{\"rules\": [oops");
    session = &paused.start();
    sheet.reset();
    open({file(u"a.txt"_qs)});
    // Set on the batch directly: chooseDestination() answers through the fixture's harness, while
    // this sheet belongs to `paused`.
    sheet->batch().setDestination(QUrl::fromLocalFile(u"/out"_qs));
    EXPECT_FALSE(button("export")->isEnabled());
    // `paused` is a local and dies before TearDown() runs, so its sheet has to go first.
    sheet.reset();
    session = nullptr;
}

TEST_F(BatchSheetTest, NamesTheDetectorAndStrictMode)
{
    open();
    EXPECT_EQ(text("subtitle"), u"Uses Standard · Built-in Name Tagger. Review every copy before sharing."_qs);
    Preferences strict = session->preferences();
    strict.strict = true;
    session->setPreferences(strict);
    // The first subtitle has no "Strict" in it, so this wait cannot end early.
    ASSERT_TRUE(waitUntil([&] { return text("subtitle").contains(u"Strict"_qs); }));
    EXPECT_EQ(text("subtitle"), u"Uses Standard · Built-in Name Tagger · Strict. Review every copy before sharing."_qs);
}

TEST_F(BatchSheetTest, LocksTheBatchWhileRunningAndCancelsOnRequest)
{
    fake.holdListing = true;
    // Both gates close before the click, or the worker could run past them.
    fake.listingGate.close();
    fake.writeGate.close();
    open({file(u"a.txt"_qs), file(u"hold.txt"_qs), file(u"c.txt"_qs)});
    chooseDestination(u"/out"_qs);
    QTest::mouseClick(button("export"), Qt::LeftButton);
    ASSERT_TRUE(fake.listingGate.waitEntered(1));
    auto* progress = sheet->findChild<QProgressBar*>(u"progress"_qs);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->maximum(), 0);  // indeterminate while listing
    EXPECT_EQ(text("statusLine"), u"Finding files…"_qs);
    fake.listingGate.open();
    ASSERT_TRUE(fake.writeGate.waitEntered(1));
    // The worker can be at the gate before the sheet has heard of it, hence the second wait. By
    // then a.txt is done and hold.txt, still in work, is not counted, which gives 1 of 3.
    ASSERT_TRUE(waitUntil([&] { return rowStatuses().value(1) == u"Protecting…"_qs; }));
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_EQ(progress->value(), 1);

    for (const char* name : {"addSources", "chooseFolder", "clear"}) EXPECT_FALSE(button(name)->isEnabled()) << name;
    EXPECT_FALSE(button("done")->isVisible());
    EXPECT_FALSE(button("export")->isVisible());
    EXPECT_FALSE(drop({file(u"more.txt"_qs)}));
    EXPECT_FALSE(highlighted);
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());

    QPushButton* cancel = button("cancelExport");
    EXPECT_EQ(cancel->text(), u"Cancel Export"_qs);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);  // Escape cancels instead of closing
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(cancel->text(), u"Cancelling…"_qs);
    EXPECT_FALSE(cancel->isEnabled());
    // Released only after the cancel: hold.txt, already begun, and c.txt, still queued, both end
    // as cancelled, while a.txt keeps its result.
    fake.writeGate.open();
    ASSERT_TRUE(waitUntil([&] { return !sheet->batch().running(); }));
    EXPECT_EQ(rowStatuses(), (QStringList{u"Protected.txt · No matches"_qs, u"Cancelled"_qs, u"Cancelled"_qs}));
    EXPECT_EQ(text("statusLine"), u"Export cancelled. Completed files are in the selected folder."_qs);
    EXPECT_TRUE(button("done")->isVisible());
}

TEST_F(BatchSheetTest, ShowsOutcomesAndTakesDropsWhenIdle)
{
    open({file(u"anna.txt"_qs), file(u"fail.txt"_qs)});
    chooseDestination(u"/out"_qs);
    QTest::keyClick(sheet.get(), Qt::Key_Return);  // Export is the default button
    // Not running is also true before a run begins, so the wait asks for rows as well.
    ASSERT_TRUE(waitUntil([&] { return !sheet->batch().running() && !sheet->batch().rows().isEmpty(); }));
    EXPECT_EQ(rowStatuses(), (QStringList{u"Protected.txt"_qs, u"Choose a supported document or image."_qs}));
    EXPECT_FALSE(lines("rowLine")[0]->findChild<QLabel*>(u"rowStatus"_qs)->property("failed").toBool());
    EXPECT_TRUE(lines("rowLine")[1]->findChild<QLabel*>(u"rowStatus"_qs)->property("failed").toBool());
    EXPECT_EQ(text("statusLine"), u"1 saved, 1 failed"_qs);
    EXPECT_EQ(sheet->findChild<QProgressBar*>(u"progress"_qs)->isVisible(), false);

    // The web address is left out without the drop being refused: the two earlier sources and
    // new.txt make 3.
    EXPECT_TRUE(drop({file(u"new.txt"_qs), QUrl(u"https://example.com/x"_qs)}));
    EXPECT_TRUE(highlighted);
    EXPECT_TRUE(lines("rowLine").isEmpty());
    EXPECT_EQ(lines("sourceLine").size(), 3);
    EXPECT_TRUE(text("statusLine").startsWith(u"PDFs are flattened."_qs));

    harness.dialogs->batchFiles = {file(u"x.txt"_qs), file(u"y.pdf"_qs)};
    sheet->findChild<QAction*>(u"addFiles"_qs)->trigger();
    harness.dialogs->batchFolder = file(u"folder"_qs);
    sheet->findChild<QAction*>(u"addFolder"_qs)->trigger();
    // 3 sources, 2 chosen files and 1 folder.
    EXPECT_EQ(sheet->batch().sources().size(), 6);

    QTest::mouseClick(button("done"), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(BatchSheetTest, GoingAwayWhileRunningCancelsTheRun)
{
    fake.writeGate.close();
    open({file(u"hold-a.txt"_qs), file(u"hold-b.txt"_qs)});
    chooseDestination(u"/out"_qs);
    QTest::mouseClick(button("export"), Qt::LeftButton);
    ASSERT_TRUE(fake.writeGate.waitEntered(1));
    // Destroyed while the first file is at the gate; with the gate opened first, the second file
    // could start before the cancel.
    sheet.reset();
    fake.writeGate.open();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Both names are held at the gate, so a started hold-b.txt would raise the count to 2.
    EXPECT_EQ(fake.writeGate.entered(), 1);  // the second file was never started
}

TEST(BatchSheetInMainWindow, OpensForARequestAndEndsItWhenClosed)
{
    SessionHarness harness;
    Session& session = harness.start();
    MainWindow window(session);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.exportAction()->trigger();
    ASSERT_TRUE(session.batch());
    BatchSheet* sheet = nullptr;
    // The condition also stores the sheet, which may appear only after the trigger has returned.
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<BatchSheet*>()) && sheet->isVisible(); }));
    EXPECT_TRUE(sheet->batch().sources().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !window.exportAction()->isEnabled(); }));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !session.batch(); }));
    // Once the window has let go of the sheet, `sheet` dangles and must not be used.
    EXPECT_TRUE(waitUntil([&] { return window.findChild<BatchSheet*>() == nullptr; }));
}

} // namespace
} // namespace hushmark
