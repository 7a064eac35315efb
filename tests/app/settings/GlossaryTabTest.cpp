// The Glossary tab driven through its widgets: adding, editing, disabling and deleting
// rules reaches the settings file and the protected output; the editor's validation,
// keys and selection rules.
#include "SettingsTestSupport.h"

#include "app/settings/GlossaryEditor.h"
#include "app/settings/GlossaryTab.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace hushmark::testing {
namespace {

// Gives each rule a fresh random id, so rules with the same alias stay distinct. Keep the returned
// object when a test later needs its id for select() or a comparison.
GlossaryRule makeRule(std::u16string alias, ReplacementMode mode = ReplacementMode::code, std::u16string replacement = u"BLUE")
{
    GlossaryRule r;
    r.id = Uuid::random();
    r.aliases = {std::move(alias)};
    r.mode = mode;
    r.replacement = std::move(replacement);
    return r;
}

class GlossaryTabTest : public SettingsFixture {
protected:
    GlossaryTab* view() const { return qobject_cast<GlossaryTab*>(tab(SettingsWindow::glossary)); }

    // Swaps the rules in a copy of the current preferences, so the other settings keep their
    // values while the rules the session held before are gone.
    void setRules(std::vector<GlossaryRule> rules)
    {
        Preferences p = session->preferences();
        p.rules = std::move(rules);
        session->setPreferences(p);
        sync();
    }

    // Opens the editor with "Add Rule" (or "Edit Rule…") and types the texts.
    void fillEditor(const QString& aliases, const QString& replacement)
    {
        // The editor exists while a draft is open, so click "Add Rule" or "Edit Rule…" first. A
        // failed ASSERT here returns from this helper, not from the test that called it.
        GlossaryEditor* editor = view()->editor();
        ASSERT_NE(editor, nullptr);
        // Selecting everything first makes the typed keys replace the aliases an edited rule
        // already has, instead of adding to them.
        editor->aliasEditor()->selectAll();
        QTest::keyClicks(editor->aliasEditor(), aliases);
        // A null string leaves the replacement field alone. An empty but non-null one gets past
        // this check and still clears nothing, because no key is typed over the selection.
        if (!replacement.isNull()) {
            editor->replacementField()->selectAll();
            QTest::keyClicks(editor->replacementField(), replacement);
        }
    }

    QPushButton* saveButton() const { return view()->findChild<QPushButton*>(u"saveRule"_qs); }
    QString outputFor(const QString& text)
    {
        harness.protect(text);
        return session->output();
    }
    // Flattens the aliases of the saved rules in file order, so back() is the last alias of the
    // last rule that has one.
    std::vector<std::u16string> savedAliases() const
    {
        std::vector<std::u16string> out;
        for (const GlossaryRule& r : saved().rules) out.insert(out.end(), r.aliases.begin(), r.aliases.end());
        return out;
    }
};

TEST_F(GlossaryTabTest, AddEditDisableAndDeleteReachTheFileAndTheOutput)
{
    open(/*realProtector=*/true);
    const QString text = QStringLiteral("Please forward the Quuxcor draft.");
    // The baseline: the text passes through unchanged before the rule exists, so the later
    // differences come from the rule.
    EXPECT_EQ(outputFor(text), text);

    // Add: typed into the editor, saved with Return in the code-name field.
    QTest::mouseClick(button(view(), QStringLiteral("Add Rule")), Qt::LeftButton);
    EXPECT_TRUE(window->editing());
    // The comma separates aliases: this text is saved as the two entries "Quuxcor" and "Quux
    // Corp".
    fillEditor(QStringLiteral("Quuxcor, Quux Corp"), QStringLiteral("RIVER"));
    QTest::keyClick(view()->editor()->replacementField(), Qt::Key_Return);
    sync();
    EXPECT_FALSE(window->editing());
    // A copy, because the edit and the deletion below change the session's list while this id is
    // still needed for comparison.
    const GlossaryRule added = session->preferences().rules.back();
    EXPECT_EQ(added.aliases, (std::vector<std::u16string>{u"Quuxcor", u"Quux Corp"}));
    EXPECT_TRUE(added.isEnabled);
    // The new rule is selected after saving. The edit, the checkbox and the deletion below all act
    // on that selection.
    EXPECT_EQ(view()->selectedID(), added.id);
    EXPECT_EQ(saved().rules.back(), added);
    EXPECT_EQ(outputFor(text), QStringLiteral("Please forward the RIVER draft."));

    // Edit: the mode becomes a numbered tag; the rule keeps its place and id.
    QTest::mouseClick(button(view(), QStringLiteral("Edit Rule…")), Qt::LeftButton);
    view()->editor()->setMode(ReplacementMode::tag);
    // The code is normalized on saving: "client a" is stored as CLIENT_A, and tag mode then adds
    // brackets and a number in the output, [CLIENT_A_1].
    fillEditor(QStringLiteral("Quuxcor"), QStringLiteral("client a"));
    QTest::mouseClick(button(view(), QStringLiteral("Save Rule")), Qt::LeftButton);
    sync();
    // The same id at the back of the list shows that the rule was changed in place, not replaced
    // by a new one.
    EXPECT_EQ(saved().rules.back().id, added.id);
    EXPECT_EQ(saved().rules.back().replacement, u"CLIENT_A");
    EXPECT_EQ(outputFor(text), QStringLiteral("Please forward the [CLIENT_A_1] draft."));

    // Disable: the list row reads "Disabled" and the alias stays visible.
    view()->findChild<QCheckBox*>(u"ruleEnabled"_qs)->click();
    sync();
    EXPECT_FALSE(saved().rules.back().isEnabled);
    // The row keeps its status text under Qt::UserRole + 1, apart from the alias it displays.
    EXPECT_EQ(view()->ruleList()->currentItem()->data(Qt::UserRole + 1).toString(), QStringLiteral("Disabled"));
    EXPECT_EQ(outputFor(text), text);

    // Delete, after the confirmation.
    QTest::mouseClick(button(view(), QStringLiteral("Delete…")), Qt::LeftButton);
    ASSERT_TRUE(answer(QStringLiteral("deleteRule"), QStringLiteral("Delete Rule")));
    // Held in a variable so that begin() and end() below come from the same vector.
    const Preferences after = saved();
    EXPECT_TRUE(std::none_of(after.rules.begin(), after.rules.end(), [&](const GlossaryRule& r) { return r.id == added.id; }));
}

TEST_F(GlossaryTabTest, AProblemShowsItsSentenceAndKeepsTheDraftOpen)
{
    open();
    // One known rule, so a size of 1 further down proves that nothing was added.
    setRules({makeRule(u"Acme")});
    QTest::mouseClick(button(view(), QStringLiteral("Add Rule")), Qt::LeftButton);
    EXPECT_FALSE(saveButton()->isEnabled());  // no aliases yet: no sentence, only disabled
    EXPECT_FALSE(view()->editor()->issueLabel()->isVisibleTo(window.get()));

    fillEditor(QStringLiteral("ACME"), QStringLiteral("BLUE"));
    // Aliases are compared without regard to case: "ACME" clashes with "Acme". The sentence quotes
    // the typed spelling first and the existing rule second.
    EXPECT_EQ(view()->editor()->issueLabel()->text(), QStringLiteral("“ACME” is already an alias in “Acme”."));
    EXPECT_TRUE(view()->editor()->issueLabel()->isVisibleTo(window.get()));
    EXPECT_FALSE(saveButton()->isEnabled());
    // A disabled button does not stop the other ways to save, so Return and a direct saveRule()
    // must each refuse the draft too.
    QTest::keyClick(view()->editor()->replacementField(), Qt::Key_Return);
    view()->saveRule();
    EXPECT_EQ(session->preferences().rules.size(), 1u);
    EXPECT_TRUE(window->editing());

    // Escape discards the draft and writes nothing.
    QTest::keyClick(view()->editor()->aliasEditor(), Qt::Key_Escape);
    sync();
    EXPECT_FALSE(window->editing());
    // editor() turns null once the draft is discarded, which is why the tests fetch it anew
    // instead of keeping the pointer.
    EXPECT_EQ(view()->editor(), nullptr);
    EXPECT_EQ(session->preferences().rules.size(), 1u);
}

TEST_F(GlossaryTabTest, ReturnInTheAliasEditorStartsANewLine)
{
    open();
    // Starts from an empty list, so that rules[0] below is the rule added here.
    setRules({});
    QTest::mouseClick(button(view(), QStringLiteral("Add Rule")), Qt::LeftButton);
    fillEditor(QStringLiteral("Jana"), QStringLiteral("BLUE"));
    // The cursor still stands after "Jana", where fillEditor() stopped typing, so the line break
    // and "Keller" go at the end.
    QTest::keyClick(view()->editor()->aliasEditor(), Qt::Key_Return);
    QTest::keyClicks(view()->editor()->aliasEditor(), QStringLiteral("Keller"));
    EXPECT_TRUE(window->editing());
    // The draft holds the raw text with its line break. It is the saved rule that has it split
    // into two aliases.
    EXPECT_EQ(view()->editor()->draft().aliasText, u"Jana\nKeller");
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    ASSERT_EQ(session->preferences().rules.size(), 1u);
    EXPECT_EQ(session->preferences().rules[0].aliases, (std::vector<std::u16string>{u"Jana", u"Keller"}));
}

TEST_F(GlossaryTabTest, SelectionAfterDeletingAndOnShowingTheTab)
{
    open();
    const GlossaryRule a = makeRule(u"A"), b = makeRule(u"B"), c = makeRule(u"C");
    // The selection stays at the removed position if a rule moves up into it, else goes to the new
    // last rule. Removing b from a, b, c leaves a, c and selects c; removing c selects b; an
    // emptied list selects nothing.
    struct Row {
        const char* name;
        std::vector<GlossaryRule> rules;
        Uuid removed;
        std::optional<Uuid> selected;
    } rows[] = {
        {"the last of three", {a, b, c}, c.id, b.id},
        {"the middle one", {a, b, c}, b.id, c.id},
        {"the only one", {a}, a.id, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        setRules(row.rules);
        view()->select(row.removed);
        // removeRule() deletes the selected rule straight away; the confirmation belongs to the
        // "Delete…" button.
        view()->removeRule();
        sync();
        EXPECT_EQ(view()->selectedID(), row.selected);
    }
    // The last row emptied the list, so the tab now shows its invitation and has nothing to
    // delete.
    EXPECT_EQ(label(view(), QStringLiteral("Add your first rule")) != nullptr, true);
    EXPECT_FALSE(button(view(), QStringLiteral("Delete…"))->isEnabled());

    setRules({a, b});
    view()->select(b.id);
    showTab(SettingsWindow::detection);
    showTab(SettingsWindow::glossary);
    // Coming back to the tab selects the first rule, although b was selected when it was left.
    EXPECT_EQ(view()->selectedID(), a.id);
}

TEST_F(GlossaryTabTest, DetailsShowTheExampleOutputAndModeOfTheRule)
{
    open();
    GlossaryRule emptyCode = makeRule(u"Nameless", ReplacementMode::code, u"");
    emptyCode.isEnabled = false;
    setRules({emptyCode});
    view()->select(emptyCode.id);
    // A code-name rule with an empty replacement falls back to [REDACTED].
    EXPECT_EQ(view()->findChild<QLabel*>(u"rulePreview"_qs)->text(), QStringLiteral("[REDACTED]"));
    EXPECT_EQ(view()->findChild<QLabel*>(u"ruleMode"_qs)->text(), QStringLiteral("Code Name"));
    EXPECT_EQ(view()->ruleList()->item(0)->data(Qt::UserRole + 1).toString(), QStringLiteral("Disabled"));

    // Editing only the mode to a mask stores no replacement, and keeps the rule disabled.
    QTest::mouseClick(button(view(), QStringLiteral("Edit Rule…")), Qt::LeftButton);
    // The list is locked while a draft is open, so the selection cannot move away from the rule
    // being edited. Saving unlocks it again, as checked at the end.
    EXPECT_FALSE(view()->ruleList()->isEnabled());
    view()->editor()->setMode(ReplacementMode::mask);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    ASSERT_EQ(session->preferences().rules.size(), 1u);
    EXPECT_EQ(session->preferences().rules[0].mode, ReplacementMode::mask);
    EXPECT_EQ(session->preferences().rules[0].replacement, u"");
    EXPECT_FALSE(session->preferences().rules[0].isEnabled);
    EXPECT_TRUE(view()->ruleList()->isEnabled());
}

TEST_F(GlossaryTabTest, ImportAndExportGoThroughTheSessionAndReportInTheAlert)
{
    open();
    harness.write(QStringLiteral("team.hushmark"), QByteArrayLiteral(R"({"version": 1, "enabled": ["person"], "rules": [
        {"id": "6F1B0C1E-2D7A-4C55-9A53-0B3A1E4C9D21", "aliases": ["Quuxcor"], "mode": "code",
         "replacement": "RIVER", "isEnabled": true}]})"));
    // Import takes its file from the harness's dialogs, so this has to be set before the click.
    harness.dialogs->ruleFile = harness.url(QStringLiteral("team.hushmark"));
    QTest::mouseClick(button(view(), QStringLiteral("Import…")), Qt::LeftButton);
    sync();
    EXPECT_EQ(savedAliases().back(), u"Quuxcor");
    QMessageBox* shown = alert(QStringLiteral("settingsAlert"));
    ASSERT_NE(shown, nullptr);
    // Just the start is compared, because the total that follows depends on the rules the session
    // had before the import.
    EXPECT_TRUE(shown->text().startsWith(QStringLiteral("Rules imported. You now have ")));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Hushmark"));
    ASSERT_TRUE(answer(QStringLiteral("settingsAlert"), QStringLiteral("OK")));
    // Answering the alert also clears the session's message.
    EXPECT_EQ(session->settingsMessage(), std::nullopt);

    harness.dialogs->ruleDestination = harness.url(QStringLiteral("out/Company.hushmark"));
    // The target folder is created first, so that the export has a place to write its file.
    QDir().mkpath(harness.path(QStringLiteral("out")));
    QTest::mouseClick(button(view(), QStringLiteral("Export…")), Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(harness.path(QStringLiteral("out/Company.hushmark"))));
    // Unlike the import, a successful export leaves no message.
    EXPECT_EQ(session->settingsMessage(), std::nullopt);
}

} // namespace
} // namespace hushmark::testing
