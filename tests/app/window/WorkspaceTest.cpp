/*
 * Drives a main window over a session built on fakes, and checks that panes, inspector, buttons
 * and menus follow the session and that keys, clicks and drops change it. Input reaches the
 * session directly, but the way back to the widgets is coalesced, so a test acts, calls sync() and
 * then looks at them. Scans and restores wait for the fake scheduler to be moved on, by settle()
 * or advance(), and their results are then polled for with waitUntil. The test of a read in
 * progress sets up its own harness and window, because its reader starts a separate process.
 */
#include "SessionFakes.h"

#include "app/window/MainWindow.h"
#include "app/window/MatchInspector.h"
#include "app/window/TextPane.h"
#include "app/window/Workspace.h"
#include "core/documents/IsolatedReader.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace hushmark {
namespace {

using testing::SessionHarness;
using testing::waitUntil;

// Gives the text under the highlight at index i. Ranges count the units of the pane's document,
// and the raw text keeps its characters as the document holds them, so the positions line up. at()
// throws when there is no such highlight, which fails the test instead of reading past the end.
QString covered(const TextPane* pane, int i)
{
    const TextRange range = pane->drawnHighlights().at(size_t(i)).range;
    return pane->document()->toRawText().mid(range.location, range.length);
}

class WorkspaceTest : public ::testing::Test {
protected:
    // The harness keeps the session and the window keeps its widgets; the other pointers are
    // borrowed and need no clean-up.
    void SetUp() override
    {
        session = &harness.start();
        window = std::make_unique<MainWindow>(*session);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        workspace = window->workspace();
        input = workspace->inputPane();
        output = workspace->outputPane();
    }

    // Lets the coalesced state change (a zero-time timer) reach the widgets.
    void sync()
    {
        // More than one pass, because the timer's work can post further events, such as a new
        // layout.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Sends key events rather than setting the text, so the pane's own handling runs. The
    // characters go in at the cursor, and a second call carries on where the first one ended.
    void type(const QString& text)
    {
        input->setFocus();
        QTest::keyClicks(input, text);
    }

    // Types text into the input and waits until its protection is shown.
    void typeAndScan(const QString& text)
    {
        type(text);
        harness.settle();
        // Before the scan is done both texts can be empty and thus equal, so the output must also
        // hold something. A failure here ends only this helper.
        ASSERT_TRUE(waitUntil([&] { return output->text() == session->output() && !session->output().isEmpty(); }));
    }

    // Finds a visible button by its exact text, or gives null, which tests also use to show that a
    // button is gone. T narrows the search where a test needs more than QAbstractButton offers,
    // such as the menu of a QPushButton.
    template <typename T = QAbstractButton>
    T* button(QWidget* in, const QString& text)
    {
        for (T* b : in->findChildren<T*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

    QLabel* label(QWidget* in, const QString& text)
    {
        for (QLabel* l : in->findChildren<QLabel*>())
            if (l->text() == text && l->isVisible()) return l;
        return nullptr;
    }

    QString status() { return workspace->findChild<QLabel*>(u"status"_qs)->text(); }

    // The viewport gets the click because a scrolling text widget receives its mouse events there.
    // The centre of the character keeps the click clear of its neighbours.
    void clickOutputAt(int32_t offset)
    {
        QTest::mouseClick(output->viewport(), Qt::LeftButton, {}, output->characterRect(offset).center());
        sync();
    }

    // Declared before the window, so the session is still there while the window is destroyed.
    SessionHarness harness;
    Session* session = nullptr;
    std::unique_ptr<MainWindow> window;
    Workspace* workspace = nullptr;
    TextPane* input = nullptr;
    TextPane* output = nullptr;
};

TEST_F(WorkspaceTest, TypingShowsHighlightedOutputAfterTheScan)
{
    typeAndScan(u"Hi Anna, key sk-live-42"_qs);
    EXPECT_EQ(session->source(), u"Hi Anna, key sk-live-42"_qs);
    EXPECT_EQ(output->text(), u"Hi [PERSON_1], key [SECRET]"_qs);
    // Highlights come in the order of the matches: 0 is the name and 1 the key, in both panes.
    ASSERT_EQ(output->drawnHighlights().size(), 2u);
    EXPECT_EQ(covered(output, 0), u"[PERSON_1]"_qs);
    EXPECT_EQ(covered(output, 1), u"[SECRET]"_qs);
    ASSERT_EQ(input->drawnHighlights().size(), 2u);
    EXPECT_EQ(covered(input, 0), u"Anna"_qs);
    EXPECT_EQ(status(), u"Click a highlight to review it. Select missed text to mask it."_qs);
    EXPECT_TRUE(button(workspace, u"Review 2"_qs));

    // The next keystroke clears the result until the pause is over.
    type(u"!"_qs);
    sync();
    // Looked at without moving the scheduler on, so the new scan is still waiting and the old
    // highlights must already be gone.
    EXPECT_TRUE(output->drawnHighlights().empty());
    EXPECT_EQ(output->placeholderText(), u"Checking locally…"_qs);
}

TEST_F(WorkspaceTest, LeadingByteOrderMarkKeepsHighlightsInPlace)
{
    // The mark takes one unit, so Anna starts at 4 instead of 3. A pane that dropped it without
    // adjusting the ranges would show its highlight one character off.
    session->setSource(u"\uFEFFHi Anna"_qs);
    harness.settle();
    ASSERT_TRUE(waitUntil([&] { return output->drawnHighlights().size() == 1u; }));
    EXPECT_EQ(covered(output, 0), u"[PERSON_1]"_qs);
    EXPECT_EQ(covered(input, 0), u"Anna"_qs);
}

TEST_F(WorkspaceTest, ClickOnHighlightOpensTheInspectorOnThatMatch)
{
    typeAndScan(u"Anna and Anna, sk-live-42"_qs);
    EXPECT_FALSE(workspace->inspector()->isVisible());
    // The output starts with a tag of ten units and five more for the word between, so the second
    // tag is at 15. Searching from 5 skips the first, and the click lands at 17, inside the
    // second.
    const int32_t second = int32_t(output->text().indexOf(u"[PERSON_1]"_qs, 5));
    clickOutputAt(second + 2);
    // Both occurrences carry the same tag, so only the position can tell them apart. The index
    // counts from zero, while the label counts from one.
    ASSERT_EQ(session->reviewing(), 1);
    auto* inspector = workspace->inspector();
    ASSERT_TRUE(inspector->isVisible());
    EXPECT_TRUE(label(inspector, u"2 of 3"_qs));
    EXPECT_TRUE(label(inspector, u"[PERSON_1]"_qs));
    EXPECT_TRUE(label(inspector, u"Pattern · High confidence"_qs));
    // A colour keeps its alpha as a whole number of steps, so 0.53 comes back only nearly equal.
    EXPECT_NEAR(output->drawnHighlights().at(1).colour.alphaF(), 0.53, 0.005);

    // A click in the input pane inspects too, and Done closes.
    QTest::mouseClick(input->viewport(), Qt::LeftButton, {}, input->characterRect(1).center());
    sync();
    // Offset 1 lies inside the first Anna, which covers 0 to 3, so the review goes back to match
    // 0.
    EXPECT_EQ(session->reviewing(), 0);
    button(inspector, u"Done"_qs)->click();
    sync();
    EXPECT_FALSE(inspector->isVisible());
}

TEST_F(WorkspaceTest, DecisionsChangeTheOutput)
{
    typeAndScan(u"Anna met Anna. sk-live-42"_qs);
    auto* inspector = workspace->inspector();
    // The number on the button is the count of matches, two names and one key.
    button<QPushButton>(workspace, u"Review 3"_qs)->click();
    sync();
    ASSERT_EQ(session->reviewing(), 0);

    // Mask the first match permanently through the menu.
    auto* change = button<QPushButton>(inspector, u"Change Mask"_qs);
    ASSERT_TRUE(change);
    // The first entry of the menu is the permanent mask; the order is checked in
    // InspectorNavigationAndTagMenu.
    change->menu()->actions().front()->trigger();
    sync();
    // A decision holds for one occurrence: the other Anna keeps her tag.
    EXPECT_EQ(output->text(), u"[REDACTED] met [PERSON_1]. [SECRET]"_qs);
    EXPECT_EQ(covered(output, 0), u"[REDACTED]"_qs);
    EXPECT_TRUE(label(inspector, u"1 reviewed"_qs));
    EXPECT_FALSE(button(inspector, u"Approve"_qs)->isEnabled());
    // A masked match keeps its change controls: re-tag it directly.
    QAction* email = nullptr;
    for (QAction* a : change->menu()->actions())
        if (a->text() == u"Email Addresses"_qs) email = a;
    ASSERT_TRUE(email);
    email->trigger();
    sync();
    EXPECT_TRUE(output->text().startsWith(u"[EMAIL_1] met [PERSON_1]"_qs)) << output->text().toStdString();

    // Undo, then approve: the inspector moves on to the next match.
    button(inspector, u"Undo Decision"_qs)->click();
    sync();
    // One undo takes back the mask and the new tag together, down to the tag the scan gave.
    EXPECT_EQ(output->text(), u"[PERSON_1] met [PERSON_1]. [SECRET]"_qs);
    button(inspector, u"Approve"_qs)->click();
    sync();
    EXPECT_EQ(session->reviewing(), 1);
    EXPECT_TRUE(label(inspector, u"2 of 3"_qs));

    // Leave the second visible after confirming.
    button(inspector, u"Leave Visible…"_qs)->click();
    // The click has returned with the box still open, so the box can be found and answered here. A
    // box that ran its own event loop would hold the test at the click.
    auto* box = inspector->findChild<QMessageBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Leave this occurrence visible?"_qs);
    // The button in the box has no ellipsis, and the search is for the exact text, so the two
    // buttons are not mixed up.
    button(box, u"Leave Visible"_qs)->click();
    sync();
    EXPECT_EQ(output->text(), u"[PERSON_1] met Anna. [SECRET]"_qs);
    EXPECT_TRUE(label(inspector, u"Left visible"_qs));
    EXPECT_FALSE(button(inspector, u"Leave Visible…"_qs)->isEnabled());
    EXPECT_EQ(status(), u"You left some matches visible in this text. Check them before copying."_qs);
    // rgb() leaves the alpha out, so this holds however strongly the highlight is drawn.
    EXPECT_EQ(output->drawnHighlights().at(1).colour.rgb(), QColor(0xFF, 0x95, 0x00).rgb());

    // The secret can only be approved.
    session->setReviewing(2);
    sync();
    EXPECT_TRUE(label(inspector, u"Permanent mask"_qs));
    // A null result here means hidden or absent, as button() skips what is not visible.
    EXPECT_FALSE(button<QPushButton>(inspector, u"Change Mask"_qs));
    EXPECT_FALSE(button(inspector, u"Leave Visible…"_qs));
    EXPECT_TRUE(button(inspector, u"Approve"_qs)->isEnabled());
    button(inspector, u"Approve"_qs)->click();
    sync();
    EXPECT_EQ(session->reviewing(), 2) << "the last match stays";
    EXPECT_TRUE(button(inspector, u"Approved"_qs));

    // Takes back the decisions on all matches at once: the approvals and the name left visible.
    button(inspector, u"Reset All"_qs)->click();
    sync();
    EXPECT_EQ(output->text(), u"[PERSON_1] met [PERSON_1]. [SECRET]"_qs);
    EXPECT_TRUE(label(inspector, u"0 reviewed"_qs));
}

TEST_F(WorkspaceTest, InspectorNavigationAndTagMenu)
{
    typeAndScan(u"Anna, Anna"_qs);
    session->setReviewing(0);
    sync();
    auto* inspector = workspace->inspector();
    // These buttons are told apart by their accessible names, so the test also fails if a screen
    // reader would have nothing to read for them.
    auto tools = inspector->findChildren<QToolButton*>();
    QToolButton* previous = nullptr;
    QToolButton* next = nullptr;
    for (auto* t : tools) {
        if (t->accessibleName() == u"Previous"_qs) previous = t;
        if (t->accessibleName() == u"Next"_qs) next = t;
    }
    ASSERT_TRUE(previous && next);
    // The review does not wrap round: at the first of the two matches only Next works, and at the
    // last only Previous.
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    next->click();
    sync();
    EXPECT_EQ(session->reviewing(), 1);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    QStringList titles;
    for (QAction* a : button<QPushButton>(inspector, u"Change Mask"_qs)->menu()->actions())
        if (!a->isSeparator()) titles << a->text();
    // The lists are compared as a whole, so the order counts as well as the entries.
    EXPECT_EQ(titles, (QStringList{u"Permanent Mask"_qs, u"People’s Names"_qs, u"Email Addresses"_qs,
                                   u"Phone Numbers"_qs, u"Mailing Addresses"_qs, u"IBANs"_qs,
                                   u"Payment Card Numbers"_qs, u"Identification Numbers"_qs, u"Dates"_qs,
                                   u"Web Links"_qs, u"Organizations"_qs, u"IP Addresses"_qs, u"Monetary Amounts"_qs}));
}

TEST_F(WorkspaceTest, RestoreModeRoundTrip)
{
    typeAndScan(u"Dear Anna"_qs);
    // Opens the inspector first, so that the switch to restore mode has something to close.
    session->setReviewing(0);
    sync();
    auto* restore = workspace->findChild<QToolButton*>(u"restoreMode"_qs);
    ASSERT_TRUE(restore->isEnabled());
    restore->click();
    sync();
    EXPECT_TRUE(session->restoring());
    EXPECT_EQ(session->reviewing(), std::nullopt);
    EXPECT_FALSE(workspace->inspector()->isVisible());
    EXPECT_TRUE(label(workspace, u"AI response"_qs));
    EXPECT_TRUE(label(workspace, u"Restored text"_qs));
    // The input is one widget for two texts. In restore mode it shows the reply, which is still
    // empty, and the source is kept aside.
    EXPECT_EQ(input->text(), QString());
    EXPECT_EQ(input->placeholderText(), u"Paste the response with its tags intact."_qs);

    type(u"Thanks [PERSON_1]!"_qs);
    // What is typed now goes to the reply and leaves the source as it was.
    EXPECT_EQ(session->reply(), u"Thanks [PERSON_1]!"_qs);
    EXPECT_EQ(session->source(), u"Dear Anna"_qs);
    // Restoring has a delay of its own, separate from the one before a scan.
    harness.scheduler->advance(Session::restoreDelay);
    ASSERT_TRUE(waitUntil([&] { return output->text() == u"Thanks Anna!"_qs; }));
    EXPECT_TRUE(output->drawnHighlights().empty());
    EXPECT_EQ(status(), u"Restored text may contain private information. Keep it local."_qs);

    workspace->findChild<QToolButton*>(u"protectMode"_qs)->click();
    sync();
    EXPECT_FALSE(session->restoring());
    EXPECT_EQ(input->text(), u"Dear Anna"_qs);
    // The scheduler is not moved on here: the protected text comes back from the result kept by
    // the session, without a new scan.
    EXPECT_EQ(output->text(), u"Dear [PERSON_1]"_qs);
}

// The secret's mask is permanent and carries no number, so with no other match there is nothing a
// reply could be restored from.
TEST_F(WorkspaceTest, RestoreNeedsRestorableTokens)
{
    typeAndScan(u"only sk-live-42"_qs);
    auto* restore = workspace->findChild<QToolButton*>(u"restoreMode"_qs);
    EXPECT_FALSE(restore->isEnabled());
}

TEST_F(WorkspaceTest, MaskSelectionReplacesTheRightCharacters)
{
    // Selections count UTF-16 units of the source. The emoji takes two and the space one, so Bob
    // starts at 3. In the second row the four letters and the two units of the line break put Bob
    // at 6, and both breaks must come through unchanged.
    struct Row {
        QString text;
        TextRange selection;
        QString masked;
    } rows[] = {
        {u"\U0001F600 Bob here"_qs, {3, 3}, u"\U0001F600 [MASKED] here"_qs},
        {u"line\r\nBob\r\nend"_qs, {6, 3}, u"line\r\n[MASKED]\r\nend"_qs},
    };
    for (const auto& row : rows) {
        session->setSource(row.text);
        sync();
        input->setFocus();
        input->select(row.selection);
        EXPECT_EQ(workspace->selection(), row.selection);
        auto* mask = button(workspace, u"Mask selection"_qs);
        ASSERT_TRUE(mask);
        mask->click();
        // Read before sync(), as the click changes the source directly; only the widgets follow
        // later.
        EXPECT_EQ(session->source(), row.masked);
        sync();
        // The old range would point into changed text, so it must not outlive the replacement.
        EXPECT_EQ(workspace->selection(), (TextRange{0, 0}));
        EXPECT_FALSE(button(workspace, u"Mask selection"_qs));
    }
}

TEST_F(WorkspaceTest, TypingOrAModeChangeForgetsTheSelection)
{
    typeAndScan(u"Dear Anna"_qs);
    input->select({0, 4});
    sync();
    ASSERT_TRUE(button(workspace, u"Mask selection"_qs));
    // Puts the cursor at the end without a selection. With the four letters still selected, the
    // typed character would replace them.
    input->moveCursor(QTextCursor::End);
    type(u"!"_qs);
    sync();
    EXPECT_EQ(workspace->selection().length, 0);
    EXPECT_FALSE(button(workspace, u"Mask selection"_qs));

    harness.settle();
    input->select({0, 4});
    // The selected range belongs to the source, and after the switch the input shows the reply,
    // where the same numbers mean other characters or none.
    session->setRestoring(true);
    sync();
    EXPECT_EQ(workspace->selection(), (TextRange{0, 0}));
    EXPECT_FALSE(button(workspace, u"Mask selection"_qs));
}

TEST_F(WorkspaceTest, CtrlReturnInTheInputCopiesWithoutANewline)
{
    typeAndScan(u"Hi Anna"_qs);
    window->activateWindow();
    // Shortcuts go to the active window only, so being exposed is not enough here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return, Qt::ControlModifier);
    // The editor must not treat the key as a line break, which would change the source and start a
    // new scan.
    EXPECT_EQ(session->source(), u"Hi Anna"_qs);
    // The copy lands in the harness's own clipboard, so the test leaves the desktop's alone.
    EXPECT_EQ(harness.clipboard->content, u"Hi [PERSON_1]"_qs);
    sync();
    EXPECT_TRUE(button(workspace, u"Copied"_qs));
}

TEST_F(WorkspaceTest, DroppedFileIsReadAndFolderOpensBatch)
{
    harness.write(u"letter.txt"_qs, "Dear Anna");
    // Stands in for the document reader and gives the text without opening the file.
    harness.readDocument = [](const std::filesystem::path&, const CancellationToken&) { return std::u16string(u"Dear Anna"); };
    QList<Session::BatchRequest> sheets;
    // Records the requests instead of opening a sheet. The list is captured by reference, so it
    // has to live as long as requests can come.
    workspace->setBatchSheet([&](const Session::BatchRequest& request) { sheets << request; });

    // Sends the enter event before the drop, as in a drag by hand. sendEvent returns only after
    // the event is handled, so the mime data on the stack lives long enough for both.
    auto dropOn = [&](const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* area = workspace->findChild<QWidget*>(u"paneArea"_qs);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(area, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(area, &drop);
        return drop.isAccepted();
    };
    EXPECT_TRUE(dropOn({QUrl::fromLocalFile(harness.dir.path())}));
    sync();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets.front().files, QList<QUrl>{QUrl::fromLocalFile(harness.dir.path())});
    // Export stays off as long as the session holds a batch request, and clearing the request
    // below turns it on again.
    EXPECT_FALSE(window->exportAction()->isEnabled());
    session->setBatch(std::nullopt);
    sync();
    EXPECT_TRUE(window->exportAction()->isEnabled());

    // One address that is not a local file refuses the whole drop, the readable letter included.
    EXPECT_FALSE(dropOn({harness.url(u"letter.txt"_qs), QUrl(u"https://example.com/"_qs)}));
}

TEST_F(WorkspaceTest, ClosingTheWindowForgetsEverything)
{
    typeAndScan(u"Hi Anna"_qs);
    window->close();
    // Checked with no events processed in between, so the session must forget its text during the
    // close itself.
    EXPECT_TRUE(session->source().isEmpty());
    EXPECT_FALSE(session->result().has_value());
    window->show();
    sync();
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_TRUE(output->text().isEmpty());
}

// While a rescan runs the output keeps its last text aside; Clear or closing the
// window leaves no text in any document of either pane.
TEST_F(WorkspaceTest, ClearOrCloseLeavesNoTextAside)
{
    // Both rounds use the same window, so the second also shows that it works on after Clear.
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Clear");
        typeAndScan(u"Hi Anna"_qs);
        // The scheduler is not moved on after this key, which keeps the session busy through the
        // checks below.
        type(u"!"_qs);
        sync();
        ASSERT_TRUE(session->busy());
        // The document on display is already empty while the last text lies in another one. That
        // is why the loop at the end goes through every document below each pane and not just this
        // one.
        EXPECT_TRUE(output->document()->isEmpty());
        if (close) {
            window->close();
            window->show();
        } else {
            button(workspace, u"Clear"_qs)->click();
        }
        sync();
        for (TextPane* pane : {input, output})
            for (QTextDocument* document : pane->findChildren<QTextDocument*>()) EXPECT_TRUE(document->isEmpty());
    }
}

TEST_F(WorkspaceTest, MenuCommandsFollowTheState)
{
    EXPECT_TRUE(window->openDocumentAction()->isEnabled());
    typeAndScan(u"Hi Anna"_qs);
    session->setRestoring(true);
    sync();
    // Opening a document belongs to protecting, so restore mode turns it off, but Export stays
    // available.
    EXPECT_FALSE(window->openDocumentAction()->isEnabled());
    EXPECT_TRUE(window->exportAction()->isEnabled());
    QList<Session::BatchRequest> sheets;
    workspace->setBatchSheet([&](const Session::BatchRequest& request) { sheets << request; });
    window->exportAction()->trigger();
    sync();
    ASSERT_EQ(sheets.size(), 1);
    // From the menu the request names no files, unlike a drop, which brings its own.
    EXPECT_TRUE(sheets.front().files.isEmpty());
    EXPECT_FALSE(window->exportAction()->isEnabled());
}

// While a document is read the window is disabled, but Clear is not: its menu entry,
// its shortcut and Escape each end the read, and with it the reader process.
TEST(WorkspaceReading, ClearEndsAReadThatKeepsTheReaderBusy)
{
    SessionHarness harness;
    // Counters shared with the reader callback, which holds its own references to them. They are
    // atomic so that a read on another thread can count while the test polls.
    auto started = std::make_shared<std::atomic<int>>(0);
    auto ended = std::make_shared<std::atomic<int>>(0);
    // Counts a read when it starts, and counts it as ended only when it leaves by an exception. A
    // read that finished normally would leave the second count behind and fail the wait below.
    harness.readDocument = [started, ended](const std::filesystem::path& file, const CancellationToken& cancel) {
        ++*started;
        try {
            return IsolatedReader::read(HM_READER_BINARY, file, cancel);
        } catch (...) {
            ++*ended;
            throw;
        }
    };
    Session& session = harness.start();
    MainWindow window(session);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto sync = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    QWidget* overlay = window.workspace()->findChild<QWidget*>(u"readingOverlay"_qs);
    EXPECT_FALSE(window.clearAction()->isEnabled());  // nothing to clear

    // The empty u"" at the front makes the joined literal UTF-16, although the path from the build
    // is a plain string.
    const QUrl hostile = QUrl::fromLocalFile(u"" HM_SOURCE_DIR "/tests/documents/fixtures/hostile/operators.pdf"_qs);
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"menu entry", [&] { window.clearAction()->trigger(); }},
        {"shortcut", [&] { QTest::keyClick(&window, Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Escape", [&] { QTest::keyClick(&window, Qt::Key_Escape); }},
    };
    // The counters run on over the three rounds, so each round waits for the total so far: 1, 2,
    // then 3.
    int reads = 0;
    for (const auto& [way, clear] : ways) {
        session.read(hostile);
        ++reads;
        ASSERT_TRUE(waitUntil([&] { return started->load() == reads; })) << way;  // the reader runs
        sync();
        // Makes sure the read is still going on; otherwise there would be nothing left for the
        // command to end.
        ASSERT_TRUE(session.reading()) << way;
        EXPECT_TRUE(overlay->isVisible()) << way;
        EXPECT_TRUE(window.clearAction()->isEnabled()) << way;
        clear();
        // The session lets go of the read at once, while the reader process takes a moment to end,
        // so that part is waited for.
        EXPECT_FALSE(session.reading()) << way;
        ASSERT_TRUE(waitUntil([&] { return ended->load() == reads; })) << way << " ends the reader";
        sync();
        EXPECT_FALSE(overlay->isVisible()) << way;
        EXPECT_TRUE(window.workspace()->inputPane()->hasFocus()) << way;  // ready for the next text
    }
    // Escape clears nothing when no document is read.
    harness.protect(u"Hi Anna"_qs);
    // The same key that ended a read above must leave a protected text alone.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(session.source(), u"Hi Anna"_qs);
}

TEST_F(WorkspaceTest, IssueAlertClearsTheMessage)
{
    session->setIssue(u"Couldn’t copy the text."_qs);
    sync();
    // The alert is a child of the workspace and is found by its object name.
    auto* box = workspace->findChild<QMessageBox*>(u"issueAlert"_qs);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowTitle(), u"Hushmark"_qs);
    EXPECT_EQ(box->text(), u"Couldn’t copy the text."_qs);
    box->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(session->issue().has_value());
}

TEST_F(WorkspaceTest, LayoutFollowsTheUserDefaults)
{
    session->setSource(u"some text"_qs);
    sync();
    // Both positions are mapped to the window, since x and y values relative to different parents
    // could not be compared. Side by side, the input is on the left.
    EXPECT_LT(input->mapTo(window.get(), QPoint()).x(), output->mapTo(window.get(), QPoint()).x());
    session->userDefaults()->setStacked(true);
    session->userDefaults()->setLargeText(true);
    sync();
    QCoreApplication::processEvents();
    // Stacked, the input lies above the output.
    EXPECT_LT(input->mapTo(window.get(), QPoint()).y(), output->mapTo(window.get(), QPoint()).y());
    EXPECT_EQ(input->font().pixelSize(), 18);
}

} // namespace
} // namespace hushmark
