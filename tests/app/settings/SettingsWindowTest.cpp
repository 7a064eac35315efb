// The settings window driven through its widgets: the tabs, rule-file drops, the paused
// state, and the Detection, Secrets, Allowlist, Models and General tabs writing the
// session's preferences and the user defaults.
#include "SettingsTestSupport.h"

#include "app/HushmarkApp.h"
#include "app/settings/AllowlistTab.h"
#include "app/settings/CustomFormats.h"
#include "app/settings/DetectionTab.h"
#include "app/settings/GlossaryTab.h"
#include "app/settings/UpdateSettingsView.h"
#include "app/window/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

namespace hushmark::testing {
namespace {

// The same rule file for each drop test. Its "Quuxcor" rule is not in the preferences beforehand,
// so a successful import shows up as a change.
QByteArray ruleFileBytes()
{
    return QByteArrayLiteral(R"({"version": 1, "enabled": ["person"], "rules": [
        {"id": "6F1B0C1E-2D7A-4C55-9A53-0B3A1E4C9D21", "aliases": ["Quuxcor"], "mode": "code",
         "replacement": "RIVER", "isEnabled": true}]})");
}

class SettingsWindowTest : public SettingsFixture {
protected:
    // Drags the URLs over a widget of the window and drops them; true when accepted.
    bool drop(const QList<QUrl>& urls, QWidget* target = nullptr, bool* framed = nullptr)
    {
        if (!target) target = window->findChild<QLineEdit*>();  // a line edit would take the URL as text
        QMimeData data;
        // The data lives on the stack and both events merely point to it, so it has to outlast the
        // drop.
        data.setUrls(urls);
        const QPoint at = target->rect().center();
        // Events are sent straight to the widget, so no real drag runs. The enter event has to
        // come first: it is what marks the window as targeted.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        // Read between the two events, because the drop ends the targeted state. It is true when
        // the window reports itself targeted and the frame is really visible.
        if (framed) *framed = window->targeted() && window->findChild<QWidget*>(u"dropFrame"_qs)->isVisible();
        QDropEvent dropEvent(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        sync();
        // Holds for refused drops as well: the frame must not stay behind.
        EXPECT_FALSE(window->targeted());
        return dropEvent.isAccepted();
    }

    QCheckBox* categorySwitch(Category c) const
    {
        return window->findChild<DetectionTab*>()->categorySwitch(c);
    }
};

TEST_F(SettingsWindowTest, SevenTabsInOrderStartingAtTheGlossary)
{
    open();
    QStringList titles;
    for (int i = 0; i < window->tabs()->count(); ++i) {
        titles << window->tabs()->tabText(i);
        EXPECT_FALSE(window->tabs()->tabIcon(i).isNull()) << i;
    }
    EXPECT_EQ(titles, (QStringList{"Glossary", "Detection", "Secrets", "Allowlist", "Models", "General", "About"}));
    // The SettingsWindow constants double as tab indexes, so the order of titles above and the
    // enum must change together.
    EXPECT_EQ(window->tabs()->currentIndex(), SettingsWindow::glossary);
    EXPECT_EQ(window->size(), QSize(770, 520));
    // No version is set in the tests: "Development".
    EXPECT_EQ(window->findChild<QLabel*>(u"version"_qs)->text(), QStringLiteral("Version Development"));
}

TEST_F(SettingsWindowTest, DroppedRuleFilesAreImportedOnlyWhenOneJsonOrHushmarkFileAndNotEditing)
{
    open();
    harness.write(QStringLiteral("a.hushmark"), ruleFileBytes());
    harness.write(QStringLiteral("b.hushmark"), ruleFileBytes());
    harness.write(QStringLiteral("Team.JSON"), ruleFileBytes());
    harness.write(QStringLiteral("notes.txt"), ruleFileBytes());
    // The frame and the acceptance are separate answers. Any of these URL drags shows the frame
    // unless the rule editor is open, but the drop is accepted just for a single local .json or
    // .hushmark file, in either case of letters. The accepted row comes last because its message
    // and alert are examined after the loop.
    struct Row {
        const char* name;
        QList<QUrl> urls;
        bool editing;
        bool accepted;
        bool framed;
    } rows[] = {
        {"two rule files", {harness.url("a.hushmark"), harness.url("b.hushmark")}, false, false, true},
        {"a plain-text file", {harness.url("notes.txt")}, false, false, true},
        {"a web link", {QUrl(QStringLiteral("https://example.com/a.hushmark"))}, false, false, true},
        {"while the rule editor is open", {harness.url("a.hushmark")}, true, false, false},
        {"an extension in capitals", {harness.url("Team.JSON")}, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Preferences before = session->preferences();
        auto* glossary = qobject_cast<GlossaryTab*>(tab(SettingsWindow::glossary));
        // A null rule starts a draft for a new one, which puts the window into its editing state.
        if (row.editing) glossary->startDraft(nullptr);
        bool framed = false;
        EXPECT_EQ(drop(row.urls, nullptr, &framed), row.accepted);
        EXPECT_EQ(framed, row.framed);
        // Preferences change exactly when the drop is accepted. If that fails, the session's
        // message is printed to show why.
        EXPECT_EQ(session->preferences() != before, row.accepted) << session->settingsMessage().value_or(QString()).toStdString();
        EXPECT_EQ(session->settingsMessage().has_value(), row.accepted);
        // Closes the draft again, so that the next row starts without an open editor.
        if (row.editing) glossary->cancelDraft();
    }
    // The import reported in the window's alert.
    ASSERT_NE(alert(QStringLiteral("settingsAlert")), nullptr);
    EXPECT_EQ(alert(QStringLiteral("settingsAlert"))->text(), *session->settingsMessage());
}

TEST_F(SettingsWindowTest, WhilePausedTheRuleTabsAreDisabledAndTheRestStillWorks)
{
    // Written before open(), so that the session meets the unreadable settings when it starts.
    // Written later, it would not cause the paused state checked below.
    harness.write(QStringLiteral("Quarn/Glossary.json"), QByteArrayLiteral("{ not json"));
    open();
    ASSERT_TRUE(session->unavailable());
    for (int i = 0; i < window->tabs()->count(); ++i) {
        // Relies on the tab order: indexes 0 to 3, Glossary to Allowlist, are disabled, while 4 to
        // 6, Models, General and About, stay usable.
        const bool ruleTab = i <= SettingsWindow::allowlist;
        EXPECT_EQ(window->tabs()->widget(i)->isEnabled(), !ruleTab) << i;
        EXPECT_TRUE(window->tabs()->isTabEnabled(i)) << i;  // still selectable
    }
    showTab(SettingsWindow::general);
    // The General page is enabled as a whole, so strict mode needs its own block: it is stored in
    // the preferences, which are paused. Pane stacking goes to the user defaults and still works.
    EXPECT_FALSE(window->findChild<QCheckBox*>(u"strictMode"_qs)->isEnabled());
    QCheckBox* stacked = button<QCheckBox>(tab(SettingsWindow::general), QStringLiteral("Stack text panes"));
    ASSERT_NE(stacked, nullptr);
    EXPECT_TRUE(stacked->isEnabled());
    stacked->click();
    EXPECT_TRUE(session->userDefaults()->stacked());

    // A dropped rule file still reaches the session, which refuses it in the main window.
    harness.write(QStringLiteral("a.hushmark"), ruleFileBytes());
    // The result of drop() is ignored here; what counts is that the refusal arrives as the
    // session's issue and not as a settings message, which would open the alert.
    drop({harness.url("a.hushmark")}, tab(SettingsWindow::general));
    EXPECT_EQ(session->issue(), QStringLiteral("Existing settings could not be loaded. Import is paused."));
    EXPECT_EQ(session->settingsMessage(), std::nullopt);
}

TEST_F(SettingsWindowTest, StrictModeWritesThePreferencesAndIsDisabledInRestoreMode)
{
    open();
    showTab(SettingsWindow::general);
    auto* strict = window->findChild<QCheckBox*>(u"strictMode"_qs);
    ASSERT_TRUE(strict->isEnabled());
    strict->click();
    EXPECT_TRUE(session->preferences().strict);
    EXPECT_TRUE(saved().strict);
    // Restoring disables the checkbox without touching the stored value, and leaving that mode
    // enables it again.
    session->setRestoring(true);
    sync();
    EXPECT_FALSE(strict->isEnabled());
    session->setRestoring(false);
    sync();
    EXPECT_TRUE(strict->isEnabled());
}

TEST_F(SettingsWindowTest, CategorySwitchesWriteAtOnceAndCountWithoutSecrets)
{
    open();
    showTab(SettingsWindow::detection);
    auto* detection = window->findChild<DetectionTab*>();
    auto* count = detection->findChild<QLabel*>(u"enabledCount"_qs);
    // Twelve is the number of categories without secrets, which this count leaves out.
    EXPECT_EQ(count->text(), QStringLiteral("12 of 12 enabled"));

    // There has to be protected text first, or switching a category would have nothing to rescan.
    harness.protect(QStringLiteral("Anna"));
    // The number of scans so far; the switch below must add exactly one.
    const size_t calls = harness.probe->calls().size();
    categorySwitch(Category::date)->click();
    EXPECT_FALSE(session->preferences().enabled.contains(Category::date));
    // Checked before settle(), because the file must be written at once and not after the rescan.
    EXPECT_FALSE(saved().enabled.contains(Category::date));
    harness.settle();
    // Fatal on a mismatch, since the next line reads the newest call and would otherwise look at
    // an old scan.
    ASSERT_EQ(harness.probe->calls().size(), calls + 1);  // rescanned with the new set
    EXPECT_FALSE(harness.probe->calls().back().preferences.enabled.contains(Category::date));
    EXPECT_EQ(count->text(), QStringLiteral("11 of 12 enabled"));
    categorySwitch(Category::date)->click();
    EXPECT_TRUE(saved().enabled.contains(Category::date));

    // Secrets have their own tab and never count here.
    showTab(SettingsWindow::secrets);
    window->findChild<QCheckBox*>(u"maskSecrets"_qs)->click();
    EXPECT_FALSE(saved().enabled.contains(Category::secret));
    // Secret masking is off by now, yet the count is back at 12 because the date switch was turned
    // on again.
    EXPECT_EQ(count->text(), QStringLiteral("12 of 12 enabled"));
    auto* secretRow = window->findChild<CustomFormats*>(u"secretFormats"_qs);
    EXPECT_EQ(secretRow->findChild<QLabel*>(u"formatStatus"_qs)->text(),
              QStringLiteral("Paused · Turn on secret masking to apply."));

    // Turning identifiers off pauses the custom ID formats.
    auto* idRow = window->findChild<CustomFormats*>(u"identifierFormats"_qs);
    // Read before the switch is clicked, to show that the status changes from a count to the
    // paused text.
    EXPECT_EQ(idRow->findChild<QLabel*>(u"formatStatus"_qs)->text(), QStringLiteral("0 saved · Match by prefix or field name"));
    categorySwitch(Category::identifier)->click();
    EXPECT_EQ(idRow->findChild<QLabel*>(u"formatStatus"_qs)->text(),
              QStringLiteral("Paused · Turn on Identification Numbers to apply."));
}

TEST_F(SettingsWindowTest, FormatEditorAddsWithReturnAndRefusesDuplicatesAndTheLimit)
{
    open();
    showTab(SettingsWindow::detection);
    auto* row = window->findChild<CustomFormats*>(u"identifierFormats"_qs);
    QTest::mouseClick(button(row, QStringLiteral("Manage…")), Qt::LeftButton);
    // A QPointer, because closing the sheet may delete it. It then turns null instead of dangling,
    // and the last check accepts either a deleted or a hidden editor.
    QPointer<FormatEditor> editor = row->editor();
    ASSERT_NE(editor, nullptr);

    // Spaces around the format are dropped: "  TKT- " previews as TKT-7842 and is saved as "TKT-".
    QTest::keyClicks(editor->input(), QStringLiteral("  TKT- "));
    EXPECT_TRUE(editor->addButton()->isEnabled());
    EXPECT_EQ(editor->previewLabel()->text(), QStringLiteral("TKT-7842  →  [ID_1]"));
    QTest::keyClick(editor->input(), Qt::Key_Return);
    EXPECT_TRUE(editor->isVisible());  // Return adds, it does not close the sheet
    EXPECT_EQ(editor->input()->text(), QString());
    const CustomFormat added{CustomFormat::Kind::prefix, Category::identifier, u"TKT-"};
    EXPECT_EQ(saved().formats, std::vector<CustomFormat>{added});
    EXPECT_EQ(editor->list()->count(), 1);

    // Duplicates are found without regard to case, so "tkt-" is refused while "TKT-" exists.
    // Return must respect the disabled button as well, which the unchanged size below confirms.
    QTest::keyClicks(editor->input(), QStringLiteral("tkt-"));
    EXPECT_FALSE(editor->addButton()->isEnabled());
    EXPECT_EQ(editor->hintLabel()->text(), QStringLiteral("This format is already saved."));
    QTest::keyClick(editor->input(), Qt::Key_Return);
    EXPECT_EQ(session->preferences().formats.size(), 1u);

    // Switching the kind clears the input.
    editor->setKind(CustomFormat::Kind::field);
    EXPECT_EQ(editor->input()->text(), QString());

    // Fills the list to the limit: the one saved format plus S1_ to S63_ makes 64. The additions
    // are secrets, so they count towards the shared limit but do not appear in this editor's list.
    Preferences full = session->preferences();
    for (int i = 1; i < 64; ++i)
        full.formats.push_back({CustomFormat::Kind::prefix, Category::secret, u"S" + QString::number(i).toStdU16String() + u"_"});
    // Set behind the open editor's back, which has to notice that the limit is now reached.
    session->setPreferences(full);
    QTest::keyClicks(editor->input(), QStringLiteral("Staff ID"));
    EXPECT_FALSE(editor->addButton()->isEnabled());
    EXPECT_EQ(editor->hintLabel()->text(), QStringLiteral("The limit is 64 custom formats across both categories."));
    EXPECT_EQ(editor->list()->count(), 1);  // only this category's formats
    EXPECT_EQ(row->findChild<QLabel*>(u"formatStatus"_qs)->text(), QStringLiteral("1 saved · Match by prefix or field name"));

    // Delete, confirmed: every equal format goes.
    editor->confirmDeletion(added);
    ASSERT_TRUE(answer(QStringLiteral("deleteFormat"), QStringLiteral("Delete")));
    // 64 less the single TKT- entry; the 63 secret formats stay.
    EXPECT_EQ(saved().formats.size(), 63u);
    QTest::keyClick(editor, Qt::Key_Escape);
    sync();
    EXPECT_TRUE(editor.isNull() || !editor->isVisible());
}

TEST_F(SettingsWindowTest, AllowlistAddsTrimmedEntriesAndRemovesEqualOnes)
{
    open();
    showTab(SettingsWindow::allowlist);
    auto* allowlist = window->findChild<AllowlistTab*>();
    // Blanks alone count as empty, so there is nothing to add.
    QTest::keyClicks(allowlist->draft(), QStringLiteral("   "));
    EXPECT_FALSE(allowlist->addButton()->isEnabled());
    allowlist->draft()->clear();
    QTest::keyClicks(allowlist->draft(), QStringLiteral("  Help Desk "));
    QTest::keyClick(allowlist->draft(), Qt::Key_Return);
    // Saved without the outer spaces, while the one between the words stays.
    EXPECT_EQ(saved().allowlist, std::vector<std::u16string>{u"Help Desk"});
    EXPECT_EQ(allowlist->draft()->text(), QString());
    QTest::keyClicks(allowlist->draft(), QStringLiteral("Help Desk"));
    EXPECT_FALSE(allowlist->addButton()->isEnabled());

    // The field refuses duplicates, so the second equal entry is put in through the session.
    Preferences twice = session->preferences();
    twice.allowlist.push_back(u"Help Desk");
    session->setPreferences(twice);
    // Both equal entries get a row of their own. One click on Remove must then take out both,
    // because removal goes by value and not by row.
    ASSERT_EQ(allowlist->list()->count(), 2);
    button(allowlist->list(), QStringLiteral("Remove"))->click();
    EXPECT_TRUE(saved().allowlist.empty());
}

TEST_F(SettingsWindowTest, AStaleModelChoiceCanBeTurnedBackToStandard)
{
    open();
    // The choice is stored even though the model is not installed, which is how a stale choice
    // comes about here.
    session->setModel(DetectorChoice::gliner);  // chosen earlier, never installed here
    showTab(SettingsWindow::models);
    auto* use = window->findChild<QPushButton*>(u"use.standard"_qs);
    auto* inUse = window->findChild<QLabel*>(u"inUse.standard"_qs);
    // isVisibleTo() asks whether the widget would show if the window did, so the answer does not
    // depend on the window's own state.
    ASSERT_TRUE(use->isVisibleTo(window.get()));
    EXPECT_FALSE(inUse->isVisibleTo(window.get()));
    EXPECT_TRUE(window->findChild<QPushButton*>(u"download.gliner"_qs)->isVisibleTo(window.get()));
    use->click();
    EXPECT_EQ(session->model(), DetectorChoice::standard);
    EXPECT_TRUE(inUse->isVisibleTo(window.get()));
    EXPECT_FALSE(use->isVisibleTo(window.get()));
}

// Escape and Ctrl+W close the window, as they close the batch sheet; while the rule
// editor is open, Escape cancels its draft and the window stays.
TEST_F(SettingsWindowTest, EscapeAndCtrlWCloseTheWindow)
{
    // Each row opens its own window and tears it down again, because a closed window cannot serve
    // the next key.
    const struct {
        const char* name;
        QKeyCombination key;
    } rows[] = {{"Escape", QKeyCombination(Qt::Key_Escape)}, {"Ctrl+W", QKeyCombination(Qt::CTRL | Qt::Key_W)}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        QApplication::setActiveWindow(window.get());
        // Focus needs an active window: without one focusWidget() may be null, and the key clicks
        // below would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QWidget* field = window->findChild<QLineEdit*>();
        // The Escape row presses the key twice: the first press ends the draft, the second closes
        // the window.
        if (row.key.key() == Qt::Key_Escape) {
            auto* glossary = qobject_cast<GlossaryTab*>(tab(SettingsWindow::glossary));
            glossary->startDraft(nullptr);
            sync();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_TRUE(window->isVisible()) << "Escape in the rule editor only cancels the draft";
            EXPECT_FALSE(window->editing());
        }
        // Cancelling removed the editor that had the focus, so the focus is put on a line edit.
        // The key must work from inside a text field too.
        field->setFocus();
        QTest::keyClick(QApplication::focusWidget(), row.key.key(), row.key.keyboardModifiers());
        EXPECT_FALSE(window->isVisible());
        // The window goes before the harness stops, so that it does not outlive the session it
        // shows.
        window.reset();
        harness.stop();
    }
}

TEST(AppSettingsOpening, EveryEntryOpensOneWindowAndRaisesIt)
{
    // Declared before the app, so it is destroyed after it and the services it hands over stay
    // valid for the app's whole life.
    SessionHarness harness;
    HushmarkApp app(harness.settingsFile(), harness.services());
    EXPECT_EQ(app.settings(), nullptr);
    app.window().settingsAction()->trigger();
    SettingsWindow* first = app.settings();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // The General tab carries the updater's section.
    EXPECT_NE(first->tabs()->widget(SettingsWindow::general)->findChild<UpdateSettingsView*>(), nullptr);
    app.showSettings();
    // The same pointer shows that a second request reuses the open window instead of building
    // another.
    EXPECT_EQ(app.settings(), first);
    first->close();
    // No event loop runs in this test, so the deferred deletion has to be delivered by hand. After
    // this line the pointer in first must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.settings(), nullptr);  // closed windows are rebuilt fresh
}

} // namespace
} // namespace hushmark::testing
