// The session's state, change handlers and synchronous commands.
#include "SessionFakes.h"
#include "core/settings/SettingsFile.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace hushmark::testing {
namespace {

using namespace std::chrono_literals;

// Returns an empty array when the file cannot be opened. The callers compare with non-empty
// content, so a missing file fails their check.
QByteArray readAll(const std::filesystem::path& file)
{
    QFile in(QFile::decodeName(file.c_str()));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Works on its own copy, so the session's preferences stay as they are until the result is passed
// to setPreferences, which compares old and new.
Preferences withAllowlistEntry(Preferences p, std::u16string entry)
{
    p.allowlist.push_back(std::move(entry));
    return p;
}

// Start-up

TEST(SessionStartUp, FirstStartCreatesThePrivateSettingsFile)
{
    SessionHarness h;
    Session& s = h.start();
    EXPECT_FALSE(s.unavailable());
    EXPECT_FALSE(s.issue());
    ASSERT_TRUE(std::filesystem::exists(h.settingsFile()));
    struct stat info{};
    ASSERT_EQ(stat(h.settingsFile().c_str(), &info), 0);
    // The mask drops the file-type bits and keeps the permissions; 0600 lets only the owner read
    // and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(SettingsFile::load(h.settingsFile()), s.preferences());
}

TEST(SessionStartUp, UnreadableSettingsFilePausesProtectionAndKeepsTheFile)
{
    SessionHarness h;
    const QByteArray damaged = "{\"rules\": [oops";
    // Written before start(), because the settings are loaded during start-up.
    h.write(QStringLiteral("Quarn/Glossary.json"), damaged);
    Session& s = h.start();

    EXPECT_TRUE(s.unavailable());
    ASSERT_TRUE(s.issue());
    EXPECT_EQ(*s.issue(), QStringLiteral("Couldn’t load your glossary. Protection is paused to avoid using "
                                         "incomplete rules. Check ") +
                              h.path(QStringLiteral("Quarn/Glossary.json")) + QStringLiteral("."));
    // The default categories are in place although protection is paused, so the preferences are
    // still usable as a value.
    EXPECT_EQ(s.preferences().enabled, Preferences::defaults().enabled);
    // The damaged file must survive start-up byte for byte; writing defaults over it would destroy
    // rules the user could still rescue.
    EXPECT_EQ(readAll(h.settingsFile()), damaged);

    EXPECT_EQ(readAll(h.settingsFile()), damaged);
}

TEST(SessionStartUp, WhilePausedNothingIsScannedAndNoRulesAreImported)
{
    SessionHarness h;
    h.readDocument = [](const std::filesystem::path&, const CancellationToken&) { return std::u16string(u"Anna from a file"); };
    // Valid JSON with the wrong top-level type pauses protection just as broken syntax does.
    const QByteArray damaged = "[]";
    h.write(QStringLiteral("Quarn/Glossary.json"), damaged);
    h.write(QStringLiteral("rules.hushmark"), "{\"rules\": [], \"enabled\": [\"person\"]}");
    h.clipboard->content = QStringLiteral("Anna pasted");
    Session& s = h.start();
    ASSERT_TRUE(s.unavailable());

    // The attempts run in this order on one session, each building on the state the previous one
    // left. The document comes last, so its text is the one expected in the source afterwards.
    const std::pair<const char*, std::function<void()>> attempts[] = {
        {"typing", [&] { s.setSource(QStringLiteral("Anna typed")); }},
        {"pasting", [&] { s.paste(); }},
        {"choosing a model", [&] { s.setModel(DetectorChoice::gliner); }},
        {"opening a document", [&] {
             s.read(h.url(QStringLiteral("letter.txt")));
             // An ASSERT inside a lambda leaves only the lambda; the loop goes on with its own
             // checks.
             ASSERT_TRUE(waitUntil([&] { return !s.reading(); }));
         }},
    };
    for (const auto& [name, attempt] : attempts) {
        attempt();
        EXPECT_FALSE(s.busy()) << name;
        // A scan might have been queued without showing as busy, so the fake scheduler is moved on
        // to let it start before the calls are counted.
        h.scheduler->advance(1s);
        EXPECT_TRUE(h.probe->calls().empty()) << name;
        EXPECT_FALSE(s.result()) << name;
    }
    // Pausing stops the scanning, not the input: the text still arrives in the source.
    EXPECT_EQ(s.source(), QStringLiteral("Anna from a file"));

    // From either window the refusal shows in the main window.
    const Preferences before = s.preferences();
    for (const bool fromSettings : {false, true}) {
        // The message from start-up or from the previous pass would otherwise still be there, and
        // the check could pass without a new refusal.
        s.setIssue(std::nullopt);
        s.importRules(h.url(QStringLiteral("rules.hushmark")), fromSettings);
        EXPECT_EQ(s.issue(), QStringLiteral("Existing settings could not be loaded. Import is paused."));
        EXPECT_FALSE(s.settingsMessage());
    }
    EXPECT_EQ(s.preferences(), before);
    EXPECT_TRUE(s.unavailable());
    EXPECT_EQ(readAll(h.settingsFile()), damaged);
}

TEST(SessionStartUp, DetectorChoiceComesFromTheUserDefaults)
{
    // An invalid QVariant stands for a key that was never stored. Names are matched exactly, so
    // "Gliner" with a capital falls back to the standard detector just as an unknown name does.
    const std::pair<QVariant, DetectorChoice> cases[] = {
        {QVariant(), DetectorChoice::standard},
        {QStringLiteral("gliner"), DetectorChoice::gliner},
        {QStringLiteral("privacy"), DetectorChoice::privacy},
        {QStringLiteral("windrose"), DetectorChoice::windrose},
        {QStringLiteral("Gliner"), DetectorChoice::standard},
        {QStringLiteral("bogus"), DetectorChoice::standard},
    };
    for (const auto& [stored, expected] : cases) {
        SessionHarness h;
        // The temporary QSettings writes its value when it is destroyed at the end of this
        // statement, so the file is complete before start() reads it.
        if (stored.isValid()) QSettings(h.defaultsFile(), QSettings::IniFormat).setValue("detectorChoice", stored);
        EXPECT_EQ(h.start().model(), expected) << stored.toString().toStdString();
    }
}

// Change handlers

TEST(SessionPreferences, EqualValueNeitherSavesNorRescans)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    ASSERT_EQ(h.probe->calls().size(), 1u);
    // With the file gone, any save would create it again, which makes a needless save visible.
    std::filesystem::remove(h.settingsFile());

    s.setPreferences(s.preferences());
    EXPECT_FALSE(std::filesystem::exists(h.settingsFile()));
    EXPECT_FALSE(s.busy());
    EXPECT_TRUE(s.result());
}

TEST(SessionPreferences, ChangeSavesAndRescansWithTheNewValue)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    // Gives the session a reply, a restored text and restore mode, so that the change below has
    // all three to undo.
    h.restoreReply(QStringLiteral("[PERSON_1] wrote"));

    const Preferences changed = withAllowlistEntry(s.preferences(), u"Anna");
    s.setPreferences(changed);
    // The placeholders in the reply belong to the result being dropped, so the reply, the restored
    // text and the mode go with it, before the new scan has run.
    EXPECT_FALSE(s.restoring());
    EXPECT_TRUE(s.reply().isEmpty());
    EXPECT_TRUE(s.restored().isEmpty());
    EXPECT_FALSE(s.result());
    EXPECT_EQ(SettingsFile::load(h.settingsFile()), changed);
    h.settle();
    // One call came from protect() and one from the rescan; a third would mean that a single
    // change scanned twice.
    ASSERT_EQ(h.probe->calls().size(), 2u);
    EXPECT_EQ(h.probe->calls().back().preferences, changed);
}

TEST(SessionPreferences, FailedSaveReportsKeepsTheValueAndStillRescans)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    // The settings folder becomes a plain file, so the next save cannot be written.
    std::filesystem::remove_all(h.settingsFile().parent_path());
    h.write(QStringLiteral("Quarn"), "not a folder");

    const Preferences changed = withAllowlistEntry(s.preferences(), u"Anna");
    s.setPreferences(changed);
    EXPECT_EQ(s.issue(), QStringLiteral("Couldn’t save your glossary. Changes apply only to this session."));
    // The value is not rolled back when saving fails. The rescan must use it too, or the output
    // would not match the rules shown.
    EXPECT_EQ(s.preferences(), changed);
    h.settle();
    ASSERT_EQ(h.probe->calls().size(), 2u);
    EXPECT_EQ(h.probe->calls().back().preferences, changed);
}

TEST(SessionModel, SameChoiceDoesNothing)
{
    SessionHarness h;
    int unloads = 0;
    h.unloadModel = [&] { ++unloads; };
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    QSignalSpy modelChanged(&s, &Session::modelChanged);

    // The standard detector is what a session starts with when nothing is stored, so this repeats
    // the current choice.
    s.setModel(DetectorChoice::standard);
    EXPECT_EQ(modelChanged.count(), 0);
    EXPECT_TRUE(s.result());
    // The key must stay absent: storing the default on a repeated choice would be a write without
    // a change.
    EXPECT_FALSE(QSettings(h.defaultsFile(), QSettings::IniFormat).contains("detectorChoice"));
    EXPECT_EQ(unloads, 0);
}

TEST(SessionModel, NewChoiceIsStoredUnloadsAfterTheQueuedScanAndRescans)
{
    SessionHarness h;
    // The unload writes to the same log as the detector's calls, so that their relative order can
    // be compared below.
    h.unloadModel = [log = &h.probe->log] { log->add("unload"); };
    Session& s = h.start();

    // The closed gate holds the first scan inside the detector. Waiting until it has entered
    // ensures that the model changes while a scan is really running, not merely pending.
    h.probe->gate.close();
    s.setSource(QStringLiteral("Anna first"));
    h.scheduler->advance(Session::scanDelay);
    ASSERT_TRUE(h.probe->gate.waitEntered(1));

    s.setModel(DetectorChoice::gliner);
    // The choice is stored at once, while the first scan is still blocked.
    EXPECT_EQ(QSettings(h.defaultsFile(), QSettings::IniFormat).value("detectorChoice").toString(),
              QStringLiteral("gliner"));
    h.probe->gate.open();
    h.settle();

    // The unload waits for the running scan, so a model is not removed while in use, and it comes
    // before the rescan with the new choice.
    EXPECT_EQ(h.probe->log.events(),
              (std::vector<std::string>{"protect Anna first", "unload", "protect Anna first"}));
    EXPECT_EQ(h.probe->calls().back().model, DetectorChoice::gliner);
    EXPECT_EQ(QString::fromStdU16String(s.result()->text), QStringLiteral("[PERSON_1] first"));
}

// Text setters

TEST(SessionText, SameSourceDoesNotRescanButSameReplyRestoresAgain)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    // An equal source leaves the result valid, so nothing is scheduled. An equal reply is treated
    // differently below: its restored text is emptied at once and built again after the delay.
    s.setSource(QStringLiteral("Anna"));
    EXPECT_FALSE(s.busy());
    EXPECT_TRUE(s.result());

    h.restoreReply(QStringLiteral("Hi [PERSON_1]"));
    EXPECT_EQ(s.restored(), QStringLiteral("Hi Anna"));
    s.setReply(QStringLiteral("Hi [PERSON_1]"));
    EXPECT_TRUE(s.restored().isEmpty());  // restarted
    h.scheduler->advance(Session::restoreDelay);
    EXPECT_TRUE(waitUntil([&] { return s.restored() == QStringLiteral("Hi Anna"); }));
}

// Review decisions

struct DecideCase {
    const char* name;
    int index;  // 0: "Anna" (changeable), 1: a detected secret
    // No value means that an existing decision is removed.
    std::optional<ReviewDecision> decision;
    // False means the call must leave no trace at all: decisions, result and copied mark stay as
    // they were.
    bool applied;
};

TEST(SessionDecide, MatchesThatOnlyPermitApprovalRefuseEveryOtherChange)
{
    // The text used below gives two matches, "Anna" at 0 and the key at 1, so -1 and 2 are the
    // nearest indexes outside the range. For the key only approval, or taking a decision back, is
    // accepted.
    const DecideCase cases[] = {
        {"mask a person", 0, ReviewDecision::mask(), true},
        {"leave a person visible", 0, ReviewDecision::visible(), true},
        {"re-tag a person", 0, ReviewDecision::tagAs(Category::organization), true},
        {"mask a secret", 1, ReviewDecision::mask(), false},
        {"reveal a secret", 1, ReviewDecision::visible(), false},
        {"re-tag a secret", 1, ReviewDecision::tagAs(Category::person), false},
        {"approve a secret", 1, ReviewDecision::approve(), true},
        {"remove a secret's decision", 1, std::nullopt, true},
        {"negative index", -1, ReviewDecision::approve(), false},
        {"index past the matches", 2, ReviewDecision::approve(), false},
    };
    for (const DecideCase& c : cases) {
        SessionHarness h;
        Session& s = h.start();
        h.protect(QStringLiteral("Anna uses sk-live-42"));
        // The copied mark serves as a probe: an accepted decision clears it, a refused one leaves
        // it set.
        s.copyOutput();
        ASSERT_TRUE(s.copied());
        const ReviewDecisions before = s.decisions();

        s.decide(c.decision, c.index);
        if (!c.applied) {
            EXPECT_EQ(s.decisions(), before) << c.name;
            EXPECT_TRUE(s.copied()) << c.name;
            EXPECT_EQ(s.result(), s.originalResult()) << c.name;
            continue;
        }
        EXPECT_FALSE(s.copied()) << c.name;
        ReviewDecisions expected;
        // Removing a decision leaves the expected map empty. It counts as applied even though none
        // was stored, so the copied mark is cleared in that case too.
        if (c.decision) expected[c.index] = *c.decision;
        EXPECT_EQ(s.decisions(), expected) << c.name;
        // The result is derived from the original scan and the full set of decisions, not from the
        // previously reviewed result.
        EXPECT_EQ(s.result(), s.originalResult()->reviewed(s.source().toStdU16String(), expected)) << c.name;
    }
}

TEST(SessionDecide, IgnoredWithoutAResultAndInRestoreMode)
{
    SessionHarness h;
    Session& s = h.start();
    s.decide(ReviewDecision::approve(), 0);
    EXPECT_TRUE(s.decisions().empty());

    h.protect(QStringLiteral("Anna"));
    h.restoreReply(QStringLiteral("[PERSON_1]"));
    // The index is valid and a person may be masked, so restore mode is the only ground for
    // refusal. Had the decision been applied, it would have emptied the restored text checked
    // below.
    s.decide(ReviewDecision::mask(), 0);
    EXPECT_TRUE(s.decisions().empty());
    EXPECT_EQ(s.restored(), QStringLiteral("Anna"));
}

TEST(SessionDecide, DecideAndResetEmptyTheReplyAndShowTheReviewedText)
{
    SessionHarness h;
    Session& s = h.start();
    // Two matches with the same text share the placeholder [PERSON_1] but have separate indexes,
    // so each can be decided on its own.
    h.protect(QStringLiteral("Anna met Anna"));
    s.setReply(QStringLiteral("[PERSON_1]"));  // typed in protect mode; restored in the background
    h.scheduler->advance(Session::restoreDelay);
    ASSERT_TRUE(waitUntil([&] { return !s.restored().isEmpty(); }));

    // Changing the output makes the reply out of date, so a decision discards it along with its
    // restored text.
    s.decide(ReviewDecision::visible(), 0);
    EXPECT_TRUE(s.reply().isEmpty());
    EXPECT_TRUE(s.restored().isEmpty());
    EXPECT_EQ(s.output(), QStringLiteral("Anna met [PERSON_1]"));
    // The first "Anna" is now visible and no longer counted, which leaves one of the two.
    EXPECT_EQ(s.result()->count, 1);

    // A masked match becomes [REDACTED], without a numbered placeholder. The decision for index 0
    // still holds, so the first name stays visible.
    s.decide(ReviewDecision::mask(), 1);
    EXPECT_EQ(s.output(), QStringLiteral("Anna met [REDACTED]"));
    // Taking back the decision for index 0 brings its placeholder back and leaves the mask on
    // index 1 alone.
    s.decide(std::nullopt, 0);
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1] met [REDACTED]"));

    s.copyOutput();
    // The decisions emptied the earlier reply, so a new one is needed to show that the reset
    // discards it as well.
    s.setReply(QStringLiteral("[PERSON_1]"));
    s.resetReview();
    EXPECT_TRUE(s.decisions().empty());
    EXPECT_FALSE(s.copied());
    EXPECT_TRUE(s.reply().isEmpty());
    EXPECT_EQ(s.result(), s.originalResult());
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1] met [PERSON_1]"));
}

TEST(SessionDecide, ResetWithoutAResultLeavesNone)
{
    SessionHarness h;
    Session& s = h.start();
    s.resetReview();
    EXPECT_FALSE(s.result());
    EXPECT_TRUE(s.decisions().empty());
}

// Clipboard

TEST(SessionPaste, GoesToTheInputOfTheCurrentMode)
{
    SessionHarness h;
    Session& s = h.start();
    // The fake clipboard has no text yet, which must give a message and not an empty paste.
    s.paste();
    EXPECT_EQ(s.issue(), QStringLiteral("Copy some plain text first."));
    s.setIssue(std::nullopt);

    h.clipboard->content = QStringLiteral("Anna");
    s.paste();
    EXPECT_EQ(s.source(), QStringLiteral("Anna"));
    EXPECT_TRUE(s.busy());
    // The scan has to finish first, because restoring the reply below needs the mapping from
    // [PERSON_1] to "Anna".
    h.settle();

    h.clipboard->content = QStringLiteral("Dear [PERSON_1]");
    s.setRestoring(true);
    s.paste();
    EXPECT_EQ(s.reply(), QStringLiteral("Dear [PERSON_1]"));
    // In restore mode the paste goes to the reply, and the source that the mapping came from must
    // not change.
    EXPECT_EQ(s.source(), QStringLiteral("Anna"));
    h.scheduler->advance(Session::restoreDelay);
    EXPECT_TRUE(waitUntil([&] { return s.restored() == QStringLiteral("Dear Anna"); }));

    h.clipboard->content = QString();  // an empty text is still plain text
    s.paste();
    EXPECT_FALSE(s.issue());
    EXPECT_TRUE(s.reply().isEmpty());
}

TEST(SessionCopy, RefusedWhileNothingIsReadyToCopy)
{
    SessionHarness h;
    Session& s = h.start();
    s.copyOutput();  // nothing to copy
    EXPECT_EQ(h.clipboard->writes, 0);

    h.protect(QStringLiteral("Anna"));
    s.copyOutput();
    ASSERT_TRUE(s.copied());
    // The old result no longer fits the new source, so copying is refused until the pending scan
    // is done; the write count stays at 1 from the first copy.
    s.setSource(QStringLiteral("Anna again"));  // a scan is pending
    s.copyOutput();
    EXPECT_EQ(h.clipboard->writes, 1);
    EXPECT_FALSE(s.copied());
}

TEST(SessionCopy, ModeChangeClearsCopied)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    s.copyOutput();
    ASSERT_TRUE(s.copied());
    s.setRestoring(true);
    EXPECT_FALSE(s.copied());
}

TEST(SessionCopy, RefusedWhileADocumentIsRead)
{
    SessionHarness h;
    h.readDocument = [probe = h.probe](const std::filesystem::path&, const CancellationToken&) {
        // The gate blocks the reader, which keeps the session in its reading state for as long as
        // the test needs.
        probe->gate.pass();
        return std::u16string(u"Anna");
    };
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    // Closed only after protect() has finished, because scans pass through the same gate and would
    // be held as well.
    h.probe->gate.close();
    s.read(h.url(QStringLiteral("notes.txt")));
    ASSERT_TRUE(s.reading());
    // A finished result for "Anna" is there, so the document being read is the only reason for the
    // refusal.
    s.copyOutput();
    EXPECT_EQ(h.clipboard->writes, 0);
    // Opened before the wait, since the read cannot end while the gate is closed.
    h.probe->gate.open();
    EXPECT_TRUE(waitUntil([&] { return !s.reading(); }));
}

TEST(SessionCopy, CopiesTheOutputAndMarksOnlyRestoredTextAsSecret)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    s.copyOutput();
    EXPECT_TRUE(s.copied());
    EXPECT_EQ(h.clipboard->content, QStringLiteral("[PERSON_1]"));
    // Protected text holds placeholders in place of the names, so it is copied as ordinary text.
    EXPECT_EQ(h.clipboard->lastSensitivity, Clipboard::Sensitivity::ordinary);

    h.restoreReply(QStringLiteral("Hello [PERSON_1]"));
    s.copyOutput();
    EXPECT_TRUE(s.copied());
    EXPECT_EQ(h.clipboard->content, QStringLiteral("Hello Anna"));
    // Restored text contains the original names again and is therefore marked as secret.
    EXPECT_EQ(h.clipboard->lastSensitivity, Clipboard::Sensitivity::secret);
}

TEST(SessionCopy, RefusingClipboardIsReported)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    h.clipboard->refuses = true;
    s.copyOutput();
    EXPECT_FALSE(s.copied());
    EXPECT_EQ(s.issue(), QStringLiteral("Couldn’t copy the text."));
}

// Uses the real Qt clipboard, not the fake. The extra MIME format with the value "secret" is the
// convention by which clipboard managers such as Klipper keep an entry out of their history.
TEST(SessionCopy, SystemClipboardCarriesTheHintOnlyForSecrets)
{
    const auto clipboard = Clipboard::system();
    ASSERT_TRUE(clipboard->setText(QStringLiteral("[PERSON_1]"), Clipboard::Sensitivity::ordinary));
    EXPECT_EQ(clipboard->text(), QStringLiteral("[PERSON_1]"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat("x-kde-passwordManagerHint"));

    ASSERT_TRUE(clipboard->setText(QStringLiteral("Anna"), Clipboard::Sensitivity::secret));
    EXPECT_EQ(clipboard->text(), QStringLiteral("Anna"));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));
}

// Clear and expiry

TEST(SessionClear, ForgetsTextReplyResultDecisionsAndMapping)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    // The order of this set-up matters: a decision is ignored in restore mode and empties the
    // reply, so it has to come before restoreReply().
    s.decide(ReviewDecision::approve(), 0);
    s.setReviewing(0);
    h.restoreReply(QStringLiteral("[PERSON_1]"));
    s.copyOutput();

    s.clear();
    EXPECT_TRUE(s.source().isEmpty());
    EXPECT_TRUE(s.reply().isEmpty());
    EXPECT_TRUE(s.restored().isEmpty());
    EXPECT_FALSE(s.result());
    EXPECT_FALSE(s.originalResult());
    EXPECT_TRUE(s.decisions().empty());
    EXPECT_FALSE(s.reviewing());
    EXPECT_FALSE(s.restoring());
    EXPECT_FALSE(s.copied());
    EXPECT_FALSE(s.busy());
    // The mapping must be gone with the text, or a later reply could still be turned back into the
    // original names.
    EXPECT_FALSE(s.canRestore());
    EXPECT_TRUE(s.output().isEmpty());
}

TEST(SessionExpire, ClearsOnlyAfterTheLimitWithTextInTheInput)
{
    struct Case {
        const char* name;
        std::chrono::seconds idle;
        bool withText;
        bool cleared;
    };
    // The limit is inclusive: 899 seconds keep the text and 900 clear it. The case without text
    // has nothing to lose, so the checks below expect an empty source whatever its flag says.
    const Case cases[] = {
        {"899 s with text", 899s, true, false},
        {"900 s without text", 900s, false, false},
        {"900 s with text", 900s, true, true},
        {"an hour with text", 3600s, true, true},
    };
    for (const Case& c : cases) {
        SessionHarness h;
        Session& s = h.start();
        if (c.withText) h.protect(QStringLiteral("Anna"));
        h.clock->advance(c.idle);
        s.expire();
        EXPECT_EQ(s.source().isEmpty(), c.withText ? c.cleared : true) << c.name;
        EXPECT_EQ(!s.result(), c.withText ? c.cleared : true) << c.name;
    }
}

// The action comes at 600 s. At 1499 s the text is kept, because only 899 s have passed since the
// action; at 1500 s it is 900 s and the text is cleared. That last step also shows that expire()
// does not itself count as activity.
TEST(SessionExpire, EveryUserActionRestartsTheLimit)
{
    const std::pair<const char*, std::function<void(SessionHarness&)>> actions[] = {
        {"recordActivity", [](SessionHarness& h) { h.session().recordActivity(); }},
        {"decide", [](SessionHarness& h) { h.session().decide(ReviewDecision::approve(), 0); }},
        {"resetReview", [](SessionHarness& h) { h.session().resetReview(); }},
        {"copyOutput", [](SessionHarness& h) { h.session().copyOutput(); }},
        {"reply", [](SessionHarness& h) { h.session().setReply(QStringLiteral("x")); }},
    };
    for (const auto& [name, act] : actions) {
        SessionHarness h;
        Session& s = h.start();
        h.protect(QStringLiteral("Anna"));
        h.clock->advance(600s);
        act(h);
        h.clock->advance(899s);
        s.expire();
        EXPECT_FALSE(s.source().isEmpty()) << name;
        h.clock->advance(1s);
        s.expire();
        EXPECT_TRUE(s.source().isEmpty()) << name;
    }
}

TEST(SessionClock, BootClockAdvances)
{
    const auto clock = Clock::boot();
    const auto a = clock->now();
    EXPECT_GT(a.count(), 0);
    // Two readings in quick succession may be equal, so only a step backwards is an error.
    EXPECT_GE(clock->now(), a);
}

// Open

TEST(SessionOpen, ReadsTheChosenDocumentAndACancelDoesNothing)
{
    SessionHarness h;
    h.readDocument = [](const std::filesystem::path& file, const CancellationToken&) {
        // The text is built from the file name, so the source shows which file was read.
        return QString(QStringLiteral("Anna in ") + QFile::decodeName(file.filename().c_str())).toStdU16String();
    };
    Session& s = h.start();
    // No document is set on the fake dialogs, which stands for a cancelled panel: it is asked for
    // once and no read begins.
    s.open();
    EXPECT_EQ(h.dialogs->asked.document, 1);
    EXPECT_FALSE(s.reading());

    h.dialogs->document = h.url(QStringLiteral("notes.txt"));
    s.open();
    EXPECT_TRUE(s.reading());
    EXPECT_TRUE(waitUntil([&] { return !s.reading(); }));
    EXPECT_EQ(s.source(), QStringLiteral("Anna in notes.txt"));
    // The text that was read is scanned like typed text; the fake scheduler has not been moved on,
    // so that scan is still pending.
    EXPECT_TRUE(s.busy());
}

// Coalesced change signal

TEST(SessionSignals, StateChangedFiresOnceForABurstOfChanges)
{
    SessionHarness h;
    Session& s = h.start();
    QSignalSpy state(&s, &Session::stateChanged);
    QSignalSpy input(&s, &Session::inputChanged);
    s.setSource(QStringLiteral("Anna"));
    s.setRestoring(true);
    s.setIssue(QStringLiteral("x"));
    // The signal is delivered later from the event loop, which has not run yet, so three changes
    // have produced none so far. inputChanged is emitted directly and has already fired for the
    // first two.
    EXPECT_EQ(state.count(), 0);
    EXPECT_GE(input.count(), 2);
    // wait() runs the event loop until the signal arrives, for one second at most; the burst must
    // then have produced a single emission.
    EXPECT_TRUE(state.wait(1000));
    EXPECT_EQ(state.count(), 1);
}

} // namespace
} // namespace hushmark::testing
