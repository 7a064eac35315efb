// Rule-file commands: import from the main window and the settings window, the file
// panels, export, and every message they report.
#include "SessionFakes.h"
#include "core/settings/SettingsFile.h"

#include <gtest/gtest.h>

namespace hushmark::testing {
namespace {

const QString kInUse = QStringLiteral("These settings are already in use.");
const QString kSaveFailure = QStringLiteral("Couldn’t save your glossary. Changes apply only to this session.");

// Builds a file with one rule under a fixed id. The extra text lands directly after "person"
// inside the enabled array, so it must bring its own comma: `, "person"` gives ["person",
// "person"]. Both values go in unescaped, and the two-argument arg() fills them in one pass, so a
// percent sign in one is not taken for a placeholder.
QByteArray ruleFile(const QString& alias, const QString& extra = {})
{
    return QStringLiteral(R"({"version": 1, "enabled": ["person"%1], "rules": [
        {"id": "6F1B0C1E-2D7A-4C55-9A53-0B3A1E4C9D21", "aliases": ["%2"], "mode": "code",
         "replacement": "RIVER", "isEnabled": true}]})")
        .arg(extra, alias)
        .toUtf8();
}

// Both numbers are totals after the import, not the number of entries added.
QString summary(size_t rules, size_t formats)
{
    return QStringLiteral("Rules imported. You now have %1 glossary groups and %2 custom formats.").arg(rules).arg(formats);
}

TEST(SessionRules, ImportingTheSameFileTwiceReportsTheSummaryThenAlreadyInUse)
{
    // Each pass gets a new harness, since the second import depends on what the first one left in
    // the preferences.
    for (const bool fromSettings : {false, true}) {
        SessionHarness h;
        Session& s = h.start();
        h.protect(QStringLiteral("Anna"));
        h.write(QStringLiteral("rules.hushmark"), ruleFile(QStringLiteral("Quuxcor")));
        // The starting preferences may already hold rules, so the expected total is counted from
        // here instead of from zero.
        const size_t before = s.preferences().rules.size();
        // These read the session again at each call, so the same lambda serves both imports. The
        // window that did not ask for the import must stay silent.
        const auto message = [&] { return fromSettings ? s.settingsMessage() : s.issue(); };
        const auto other = [&] { return fromSettings ? s.issue() : s.settingsMessage(); };

        s.importRules(h.url(QStringLiteral("rules.hushmark")), fromSettings);
        EXPECT_EQ(message(), summary(before + 1, 0));
        EXPECT_FALSE(other());
        ASSERT_EQ(s.preferences().rules.size(), before + 1);
        EXPECT_EQ(s.preferences().rules.back().aliases, std::vector<std::u16string>{u"Quuxcor"});
        EXPECT_EQ(SettingsFile::load(h.settingsFile()), s.preferences());  // saved
        // The harness has not been settled, so the scan triggered by the changed rules is still
        // outstanding.
        EXPECT_TRUE(s.busy());  // and rescanning

        // Importing identical content again must be recognised as no change: a different message,
        // and no second copy of the rule.
        s.importRules(h.url(QStringLiteral("rules.hushmark")), fromSettings);
        EXPECT_EQ(message(), kInUse);
        EXPECT_EQ(s.preferences().rules.size(), before + 1);
    }
}

TEST(SessionRules, SummaryCountsTotalsAndKeepsThePlural)
{
    SessionHarness h;
    Session& s = h.start();
    // Starting from no rules and no formats fixes the totals at 1 and 0, which shows that the
    // sentence keeps its plural even for one group.
    Preferences empty = s.preferences();
    empty.rules.clear();
    empty.formats.clear();
    s.setPreferences(empty);
    h.write(QStringLiteral("one.json"), ruleFile(QStringLiteral("Quuxcor")));
    s.importRules(h.url(QStringLiteral("one.json")), true);
    EXPECT_EQ(s.settingsMessage(),
              QStringLiteral("Rules imported. You now have 1 glossary groups and 0 custom formats."));
}

TEST(SessionRules, FailedImportShowsTheRuleFileSentenceAndChangesNothing)
{
    struct Case {
        const char* name;
        QString file;
        QByteArray content;
        QString message;
    };
    // Each case breaks one thing: the extension, the JSON syntax, the uniqueness of categories,
    // the form of an alias, or the existence of the file. The first case has valid content, so
    // only its name can be the cause of the refusal.
    const Case cases[] = {
        {"wrong extension", QStringLiteral("rules.txt"), ruleFile(QStringLiteral("Quuxcor")),
         QStringLiteral("Choose a .hushmark or .json rule file.")},
        {"not JSON", QStringLiteral("rules.hushmark"), "{", QStringLiteral("Choose a valid Hushmark rule file.")},
        {"category twice", QStringLiteral("rules.hushmark"), ruleFile(QStringLiteral("Quuxcor"), QStringLiteral(", \"person\"")),
         QStringLiteral("A detection category appears more than once.")},
        {"alias with a comma", QStringLiteral("rules.hushmark"), ruleFile(QStringLiteral("Quux, Inc")),
         QStringLiteral("A glossary rule contains an invalid alias or replacement.")},
        {"missing file", QStringLiteral("gone.hushmark"), QByteArray(),
         QStringLiteral("“gone.hushmark” couldn’t be read: No such file or directory.")},
    };
    for (const Case& c : cases) {
        for (const bool fromSettings : {false, true}) {
            SessionHarness h;
            Session& s = h.start();
            const Preferences before = s.preferences();
            // A null QByteArray means the file is never written, which is how the last case gets a
            // missing file.
            if (!c.content.isNull()) h.write(c.file, c.content);
            s.importRules(h.url(c.file), fromSettings);
            EXPECT_EQ(fromSettings ? s.settingsMessage() : s.issue(), c.message) << c.name;
            EXPECT_FALSE(fromSettings ? s.issue() : s.settingsMessage()) << c.name;
            // Comparing the whole preferences also catches an import that applied part of a file
            // before failing.
            EXPECT_EQ(s.preferences(), before) << c.name;
        }
    }
}

TEST(SessionRules, SaveFailureDuringASettingsImportShowsInBothWindows)
{
    SessionHarness h;
    Session& s = h.start();
    h.write(QStringLiteral("rules.hushmark"), ruleFile(QStringLiteral("Quuxcor")));
    // The settings folder is replaced by a plain file of the same name after start-up, so loading
    // worked but the next save cannot. The rule file lies outside that folder and stays readable,
    // which leaves saving as the only step that fails.
    std::filesystem::remove_all(h.settingsFile().parent_path());
    h.write(QStringLiteral("Quarn"), "not a folder");

    h.dialogs->ruleFile = h.url(QStringLiteral("rules.hushmark"));
    s.chooseRules();
    // The failed save is raised in the main window, and the settings import shows it in place of
    // its summary.
    EXPECT_EQ(s.issue(), kSaveFailure);
    EXPECT_EQ(s.settingsMessage(), kSaveFailure);
    // back() on an empty vector is undefined, so the test stops here if the import added nothing.
    // The rule stays in memory although it could not be saved.
    ASSERT_FALSE(s.preferences().rules.empty());
    EXPECT_EQ(s.preferences().rules.back().aliases, std::vector<std::u16string>{u"Quuxcor"});
}

TEST(SessionRules, AMessageStillOpenInTheMainWindowTakesThePlaceOfTheSummary)
{
    SessionHarness h;
    Session& s = h.start();
    h.write(QStringLiteral("rules.hushmark"), ruleFile(QStringLiteral("Quuxcor")));
    // Set before the import and unrelated to it. An open main-window message wins over the summary
    // even though the import itself succeeds.
    s.setIssue(QStringLiteral("Couldn’t copy the text."));
    s.importRules(h.url(QStringLiteral("rules.hushmark")), true);
    EXPECT_EQ(s.settingsMessage(), QStringLiteral("Couldn’t copy the text."));
}

TEST(SessionRules, DroppedRuleFileInRestoreModeIsImportedAndReportedInTheMainWindow)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    s.setRestoring(true);
    const size_t before = s.preferences().rules.size();
    // The upper-case extension checks that a rule file is recognised whatever the case of its
    // suffix.
    h.write(QStringLiteral("Team.HUSHMARK"), ruleFile(QStringLiteral("Quuxcor")));
    s.read(h.url(QStringLiteral("Team.HUSHMARK")));
    // Going through read() instead of importRules() must still import. A rule file taken for a
    // document would leave reading() true and give no summary.
    EXPECT_EQ(s.issue(), summary(before + 1, 0));
    EXPECT_FALSE(s.settingsMessage());
    EXPECT_FALSE(s.reading());
}

TEST(SessionRules, ChooseRulesImportsFromTheSettingsWindowAndCancelDoesNothing)
{
    SessionHarness h;
    Session& s = h.start();
    const Preferences before = s.preferences();
    // No file has been set on the fake dialogs, which stands for a cancelled panel. The counter
    // proves that the panel was asked for all the same.
    s.chooseRules();
    EXPECT_EQ(h.dialogs->asked.ruleFile, 1);
    EXPECT_FALSE(s.settingsMessage());
    EXPECT_FALSE(s.issue());
    EXPECT_EQ(s.preferences(), before);

    h.write(QStringLiteral("rules.json"), ruleFile(QStringLiteral("Quuxcor")));
    h.dialogs->ruleFile = h.url(QStringLiteral("rules.json"));
    s.chooseRules();
    EXPECT_EQ(s.settingsMessage(), summary(before.rules.size() + 1, 0));
    EXPECT_FALSE(s.issue());
}

TEST(SessionRules, ExportWritesTheRuleFileWithoutAMessage)
{
    SessionHarness h;
    Session& s = h.start();
    // With no destination set, the export ends after asking for one.
    s.exportRules();  // cancelled
    EXPECT_EQ(h.dialogs->asked.ruleDestination, 1);
    EXPECT_FALSE(s.settingsMessage());

    h.dialogs->ruleDestination = h.url(QStringLiteral("Company.hushmark"));
    s.exportRules();
    EXPECT_FALSE(s.settingsMessage());
    EXPECT_FALSE(s.issue());
    ASSERT_TRUE(QFile::exists(h.path(QStringLiteral("Company.hushmark"))));

    // The exported file imports into fresh preferences as the same rules.
    SessionHarness other;
    // A second harness has its own settings, so the rules found there can only come from the
    // exported file. The first harness must stay alive because the file lies in its folder.
    Session& o = other.start();
    Preferences empty = o.preferences();
    // Cleared so that the comparison below sees only imported rules, without the ones a new
    // session starts with.
    empty.rules.clear();
    o.setPreferences(empty);
    o.importRules(h.url(QStringLiteral("Company.hushmark")), true);
    EXPECT_EQ(o.preferences().rules, s.preferences().rules);
}

TEST(SessionRules, RejectedExportReportsInTheSettingsWindowAndWritesNothing)
{
    SessionHarness h;
    Session& s = h.start();
    Preferences preferences = s.preferences();
    GlossaryRule rule;
    rule.id = Uuid::random();
    // setPreferences takes this alias as it is; the comma is refused only on export, with the same
    // sentence an import gives.
    rule.aliases = {u"Quux, Inc"};
    rule.replacement = u"RIVER";
    preferences.rules.push_back(rule);
    s.setPreferences(preferences);
    h.dialogs->ruleDestination = h.url(QStringLiteral("Company.hushmark"));
    s.exportRules();
    EXPECT_EQ(s.settingsMessage(), QStringLiteral("A glossary rule contains an invalid alias or replacement."));
    EXPECT_FALSE(s.issue());
    // A refused export must not leave an empty or partial file at the chosen destination.
    EXPECT_FALSE(QFile::exists(h.path(QStringLiteral("Company.hushmark"))));
}

} // namespace
} // namespace hushmark::testing
