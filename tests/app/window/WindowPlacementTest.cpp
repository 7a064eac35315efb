// The windows on the screen and at the keyboard: each window fits the screen's available
// area (the offscreen screen is 800 by 800; the scaled run of these tests gives it
// 1600 by 1000 at twice the scale), the settings window and the alerts open over the
// main window, the input has the focus when the window opens and after Clear, and Tab
// reaches every control.
#include "SessionFakes.h"

#include "app/HushmarkApp.h"
#include "app/batch/BatchSheet.h"
#include "app/settings/GlossaryTab.h"
#include "app/window/MainWindow.h"
#include "app/window/TextPane.h"
#include "app/window/Workspace.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::SessionHarness;
using testing::waitUntil;

// Asks the screen this window is on, so a window on a second screen is measured against that one.
// The available geometry leaves out what the desktop keeps for panels.
QRect available(const QWidget* window)
{
    return window->screen()->availableGeometry();
}

// The window's frame lies on the screen, and its layout fits the window: nothing is
// clipped.
void expectFits(const QWidget* window, const char* name)
{
    SCOPED_TRACE(name);
    const QRect area = available(window);
    // The frame counts the title bar and borders, which geometry() leaves out, so a title bar
    // pushed off the screen fails as well.
    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << "frame " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " on "
        << area.width() << "x" << area.height();
    EXPECT_LE(window->minimumWidth(), area.width());
    EXPECT_LE(window->minimumHeight(), area.height());
    // A window without a layout falls back on its own minimum hint. A layout that needs more than
    // the window has would cut its contents off, even with the whole frame on the screen.
    const QSize needed = window->layout() ? window->layout()->minimumSize() : window->minimumSizeHint();
    EXPECT_LE(needed.width(), window->width());
    EXPECT_LE(needed.height(), window->height());
}

// Walks the top-level widgets, so it finds an alert whatever its parent is. A closed box that
// still exists does not count, and null means none is open yet, so waitUntil can poll this.
QMessageBox* openAlert(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->objectName() == name && box->isVisible()) return box;
    return nullptr;
}

void expectCentredOver(const QWidget* window, const QWidget* owner)
{
    const QPoint offset = window->frameGeometry().center() - owner->frameGeometry().center();
    // Centred, unless the screen's edge kept it inside.
    const QRect area = available(owner);
    // Both sides are QRects, whose right() and bottom() name the last pixel inside, so the edges
    // compare directly without an offset of one.
    const bool heldByEdge = window->frameGeometry().left() == area.left() || window->frameGeometry().top() == area.top() ||
                            window->frameGeometry().right() == area.right() ||
                            window->frameGeometry().bottom() == area.bottom();
    if (!heldByEdge) {
        // manhattanLength() adds the horizontal and vertical distance: an offset of (2, 2) passes
        // and (3, 2) does not. The slack takes in centres rounded to whole pixels.
        EXPECT_LE(offset.manhattanLength(), 4);
    }
    EXPECT_TRUE(area.contains(window->frameGeometry()));
    EXPECT_TRUE(window->frameGeometry().intersects(owner->frameGeometry()));
}

class WindowPlacementTest : public ::testing::Test {
protected:
    // The app goes before the harness stops, since it was built on the harness's services.
    void TearDown() override
    {
        app.reset();
        harness.stop();
    }

    // Builds the app, then shows and activates its window. QApplication::focusWidget() is null
    // while no window of the application is active, so the focus checks depend on this wait. The
    // reference is good until TearDown drops the app.
    MainWindow& start()
    {
        app = std::make_unique<HushmarkApp>(harness.settingsFile(), harness.services());
        MainWindow& window = app->window();
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        sync();
        return window;
    }

    // Runs one scan without waiting in real time: the fake scheduler is moved on by the scan
    // delay, then the wait ends once the session is idle and holds a result. A failed ASSERT
    // leaves only this helper, and the test goes on after it.
    void protect(const QString& text)
    {
        Session& session = app->session();
        session.setSource(text);
        harness.scheduler->advance(Session::scanDelay);
        ASSERT_TRUE(waitUntil([&] { return !session.busy() && session.result(); }));
        sync();
    }

    // Several passes, because handling one event can post another, such as a layout request after
    // a text change.
    static void sync()
    {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // Declared before the app, so it is destroyed after it.
    SessionHarness harness;
    std::unique_ptr<HushmarkApp> app;
};

TEST_F(WindowPlacementTest, EveryWindowFitsTheScreen)
{
    MainWindow& window = start();
    expectFits(&window, "main window");
    // The stacked layout and the inspector ask for the most height.
    app->session().userDefaults()->setStacked(true);
    protect(u"Dear Anna,\nplease call Bob."_qs);
    // Index 0 is the first match of the scan above, so the result must be there before the
    // inspector is asked for.
    app->session().setReviewing(0);
    sync();
    expectFits(&window, "main window, stacked, inspecting");

    app->showSettings();
    ASSERT_TRUE(waitUntil([&] { return app->settings() && app->settings()->isVisible(); }));
    // Each page is brought to the front and laid out before it is measured; the tab's own title
    // names it in a failure.
    for (int tab = 0; tab < app->settings()->tabs()->count(); ++tab) {
        app->settings()->tabs()->setCurrentIndex(tab);
        sync();
        expectFits(app->settings(), qPrintable(app->settings()->tabs()->tabText(tab)));
    }
    app->settings()->close();

    window.exportAction()->trigger();
    BatchSheet* sheet = nullptr;
    // findChild gives null until the sheet exists, so the condition stores the pointer and tests
    // it in one go.
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<BatchSheet*>()) && sheet->isVisible(); }));
    expectFits(sheet, "batch sheet");
    sheet->close();
}

TEST_F(WindowPlacementTest, SettingsAndAlertsOpenOverTheMainWindow)
{
    // Protection paused at start: the alert comes before the window is shown.
    harness.write(u"Quarn/Glossary.json"_qs, QByteArrayLiteral("{ not json"));
    // Built here rather than by start(), so that the window can be moved before it is shown.
    app = std::make_unique<HushmarkApp>(harness.settingsFile(), harness.services());
    MainWindow& window = app->window();
    // This close to the corner, a window more than 12 pixels wider or 20 taller than the main one
    // cannot be centred without leaving the screen. That is the case heldByEdge allows for.
    window.move(window.screen()->availableGeometry().topLeft() + QPoint(6, 10));
    window.show();
    // Waits for exposure rather than activation, as an alert on top can hold the active state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (alert = openAlert(u"issueAlert"_qs)) != nullptr; }));
    // window() climbs from the parent to its top-level window, so the alert may belong to a widget
    // inside the main window.
    EXPECT_EQ(alert->parentWidget()->window(), &window);
    expectCentredOver(alert, &window);
    alert->close();

    app->showSettings();
    ASSERT_TRUE(waitUntil([&] { return app->settings() && app->settings()->isVisible(); }));
    expectCentredOver(app->settings(), &window);
    ASSERT_NE(app->settings()->windowHandle(), nullptr);
    // The transient parent is what a window manager goes by to keep one window above another.
    EXPECT_EQ(app->settings()->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_EQ(app->settings()->windowTitle(), u"Hushmark Settings"_qs);
}

TEST_F(WindowPlacementTest, InputHasTheFocusAtStartAndAfterClear)
{
    MainWindow& window = start();
    TextPane* input = window.workspace()->inputPane();
    EXPECT_EQ(QApplication::focusWidget(), input);

    protect(u"Dear Anna"_qs);
    auto* clear = window.findChild<QToolButton*>();
    for (auto* b : window.findChildren<QToolButton*>())
        if (b->text() == u"Clear"_qs) clear = b;
    // Takes the focus away from the input first; otherwise the last check could pass without Clear
    // having moved it.
    clear->setFocus();
    QTest::mouseClick(clear, Qt::LeftButton);
    sync();
    EXPECT_TRUE(app->session().source().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), input);
}

// Tab from the input goes round every control once and comes back; Shift+Tab goes the
// same way backwards.
TEST_F(WindowPlacementTest, TabReachesEveryControl)
{
    MainWindow& window = start();
    protect(u"Dear Anna,\nplease call Bob."_qs);
    app->session().setReviewing(0);
    sync();
    Workspace* workspace = window.workspace();
    TextPane* input = workspace->inputPane();
    input->setFocus();

    QList<QWidget*> forward;
    // The bound ends the loop if the focus is caught somewhere. The input is the stop sign and is
    // not added to the list.
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == input) break;
        forward << QApplication::focusWidget();
    }
    EXPECT_EQ(QApplication::focusWidget(), input) << "Tab never came back to the input";
    // Both returns are cast to QWidget*, since a lambda with a deduced return type needs the same
    // type from each.
    auto titled = [&](const QString& text) {
        for (QAbstractButton* b : workspace->findChildren<QAbstractButton*>())
            if (b->text() == text && b->isVisible()) return static_cast<QWidget*>(b);
        return static_cast<QWidget*>(nullptr);
    };
    for (const QString& text : {u"Open…"_qs, u"Paste"_qs, u"Copy"_qs, u"Export…"_qs, u"Clear"_qs, u"Settings"_qs,
                                u"Copy text"_qs, u"Approve"_qs, u"Change Mask"_qs, u"Done"_qs}) {
        QWidget* control = titled(text);
        ASSERT_NE(control, nullptr) << text.toStdString();
        EXPECT_TRUE(forward.contains(control)) << text.toStdString();
    }
    EXPECT_TRUE(forward.contains(workspace->outputPane()));
    // A text editor can take Tab as a character, so the unchanged text shows that the key only
    // moved the focus.
    EXPECT_EQ(input->text(), u"Dear Anna,\nplease call Bob."_qs) << "Tab typed into the input";

    QList<QWidget*> backward;
    // Going back meets the controls last to first, and prepending turns them round: forward A, B,
    // C is visited as C, B, A and stored as A, B, C.
    for (int i = 0; i < forward.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward.prepend(QApplication::focusWidget());
    }
    EXPECT_EQ(backward, forward);
}

} // namespace
} // namespace hushmark
