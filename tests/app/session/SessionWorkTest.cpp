// The session's background work: the pause before a scan, revision tokens that drop
// overtaken results, restorations, document reads and the protector.
#include "SessionFakes.h"

#include "core/documents/IsolatedReader.h"

#include "core/engine/UserError.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace hushmark::testing {
namespace {

using namespace std::chrono_literals;

// Keeps the order of the calls, so comparing the list checks both which texts were protected and
// in which sequence.
std::vector<QString> texts(const std::vector<ProtectorProbe::Call>& calls)
{
    std::vector<QString> out;
    for (const auto& call : calls) out.push_back(QString::fromStdU16String(call.text));
    return out;
}

// Scan

TEST(SessionScan, OnlyTheTextUnchangedForTheWholePauseIsProtected)
{
    SessionHarness h;
    Session& s = h.start();
    s.setSource(QStringLiteral("Ann"));
    EXPECT_TRUE(s.busy());
    h.scheduler->advance(100ms);
    s.setSource(QStringLiteral("Anna"));
    // The edit at 100 ms restarts the pause, so the scan is due at 100 + 240 = 340 ms. This step
    // stops at 339 ms, well past the 240 ms at which a pause counted from the first edit would
    // have run out.
    h.scheduler->advance(239ms);
    EXPECT_TRUE(h.probe->calls().empty());
    EXPECT_TRUE(s.busy());
    h.scheduler->advance(1ms);
    // Advancing the fake clock only releases the scan. The protector runs on the worker, so its
    // end has to be awaited.
    ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));
    EXPECT_EQ(texts(h.probe->calls()), std::vector<QString>{QStringLiteral("Anna")});
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1]"));
    EXPECT_EQ(s.result(), s.originalResult());
    // The number is written out to pin the pause itself. The tests below advance by
    // Session::scanDelay and would follow a changed value.
    EXPECT_EQ(h.scheduler->delays.front(), 240ms);
}

TEST(SessionScan, AnOvertakenScanFinishesButItsResultNeverShows)
{
    SessionHarness h;
    Session& s = h.start();
    std::vector<QString> shown;
    std::vector<bool> busy;
    // Connected before the first edit, so a result that was visible only for a moment is recorded
    // too. Signals without a result are skipped.
    QObject::connect(&s, &Session::resultChanged, [&] {
        if (s.result()) shown.push_back(QString::fromStdU16String(s.result()->text));
    });
    QObject::connect(&s, &Session::busyChanged, [&] { busy.push_back(s.busy()); });

    // Closed before the pause runs out. With an open gate the first scan could finish before the
    // second edit, and nothing would be overtaken.
    h.probe->gate.close();
    s.setSource(QStringLiteral("Anna one"));
    h.scheduler->advance(Session::scanDelay);
    ASSERT_TRUE(h.probe->gate.waitEntered(1));  // the first scan runs on the worker
    s.setSource(QStringLiteral("Anna two"));
    h.scheduler->advance(Session::scanDelay);
    // Opened only after the second pause has run out, so the newer scan has been released by the
    // time the first one can finish.
    h.probe->gate.open();
    // The worker is serial, so the stale result arrived before the newer one.
    ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));

    // Both texts were protected, because a scan that has begun is not interrupted. The first
    // result is dropped when it arrives, which the next check shows.
    EXPECT_EQ(texts(h.probe->calls()), (std::vector<QString>{QStringLiteral("Anna one"), QStringLiteral("Anna two")}));
    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("[PERSON_1] two")});
    // Busy from the first edit to the newer result, but for the second edit's own reset.
    EXPECT_EQ(busy, (std::vector<bool>{true, false, true, false}));
}

TEST(SessionScan, AQueuedScanThatHasNotStartedNeverRuns)
{
    SessionHarness h;
    Session& s = h.start();
    h.probe->gate.close();
    s.setSource(QStringLiteral("Anna one"));
    h.scheduler->advance(Session::scanDelay);
    // The worker must be held inside "one" first. Otherwise "two" could start before the third
    // edit cancels it.
    ASSERT_TRUE(h.probe->gate.waitEntered(1));
    s.setSource(QStringLiteral("Anna two"));
    h.scheduler->advance(Session::scanDelay);   // "two" waits behind "one" on the worker
    s.setSource(QStringLiteral("Anna three"));  // cancels "two" before it starts
    h.scheduler->advance(Session::scanDelay);
    h.probe->gate.open();
    ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));
    // The calls are the proof here, not the output. If "two" had run and only its result had been
    // dropped, it would still be in this list.
    EXPECT_EQ(texts(h.probe->calls()),
              (std::vector<QString>{QStringLiteral("Anna one"), QStringLiteral("Anna three")}));
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1] three"));
}

TEST(SessionScan, TextLimit)
{
    // The limit is inclusive: a text of exactly textLimit characters is scanned, one character
    // more is not.
    const std::pair<int, bool> cases[] = {{Session::textLimit, true}, {Session::textLimit + 1, false}};
    for (const auto& [length, scanned] : cases) {
        // Each length gets its own harness, so the calls counted below come from this case alone.
        SessionHarness h;
        Session& s = h.start();
        s.setSource(QString(length, QLatin1Char('a')));
        // A text over the limit does not make the session busy at all, so callers see at once that
        // no scan will follow.
        EXPECT_EQ(s.busy(), scanned) << length;
        // The clock moves in both cases, so a scan wrongly scheduled for the longer text would
        // come due as well.
        h.scheduler->advance(Session::scanDelay);
        if (scanned) {
            ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));
        }
        EXPECT_EQ(h.probe->calls().size(), scanned ? 1u : 0u) << length;
        EXPECT_EQ(s.result().has_value(), scanned) << length;
    }
}

TEST(SessionScan, EveryScanLeavesRestoreModeAndEmptiesTheReply)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    EXPECT_TRUE(s.canRestore());
    h.restoreReply(QStringLiteral("Dear [PERSON_1]"));
    // In restore mode input() and output() give the reply and its restored text. Outside it they
    // give the source and its protection, as the checks after setRestoring(false) show.
    EXPECT_EQ(s.input(), QStringLiteral("Dear [PERSON_1]"));
    EXPECT_EQ(s.output(), QStringLiteral("Dear Anna"));
    s.decide(std::nullopt, 0);  // ignored in restore mode: the restored text stays
    EXPECT_EQ(s.output(), QStringLiteral("Dear Anna"));

    s.setRestoring(false);
    EXPECT_EQ(s.input(), QStringLiteral("Anna"));
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1]"));
    // Entered again so that the next edit has a mode to leave and a reply to empty.
    s.setRestoring(true);

    // The clock is not advanced after this edit. The edit itself leaves restore mode and empties
    // the reply, without waiting for the scan to run.
    s.setSource(QStringLiteral("Anna again"));
    EXPECT_FALSE(s.restoring());
    EXPECT_TRUE(s.reply().isEmpty());
    EXPECT_TRUE(s.restored().isEmpty());
    // The new text has no protection yet, so there is nothing to restore from until its scan is
    // done.
    EXPECT_FALSE(s.canRestore());
    EXPECT_FALSE(s.reviewing());
}

TEST(SessionScan, ProtectionWithoutRestorableTokensOffersNoRestoreMode)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("key sk-live-42"));
    EXPECT_EQ(s.output(), QStringLiteral("key [SECRET]"));
    // A result exists at this point, so canRestore() asks for a restorable token such as
    // [PERSON_1] and not just for any protection.
    EXPECT_FALSE(s.canRestore());
}

TEST(SessionScan, SessionDestroyedWhileItsScanRunsReceivesNothing)
{
    SessionHarness h;
    Session& s = h.start();
    s.setSource(QStringLiteral("Anna"));
    h.scheduler->advance(Session::scanDelay);
    // Makes sure the scan has reached the protector before the session goes. The gate is open, so
    // the scan may still be running or already be done, and the test must hold for both.
    ASSERT_TRUE(h.probe->gate.waitEntered(1));
    h.stop();  // joins the worker; a result posted meanwhile is discarded with the session
    // Delivers whatever is still queued for this thread. The test has no expectation of its own:
    // it passes if nothing reaches the destroyed session.
    QCoreApplication::sendPostedEvents();
}

TEST(SessionScan, RealTimersAndTheNamedWorker)
{
    SessionHarness h;
    SessionServices services = h.services();
    services.scheduler = nullptr;  // QTimer single shots
    // Shared with the protector, which writes the name on the worker. It is read here only after
    // the result has arrived.
    auto thread = std::make_shared<QString>();
    services.makeProtector = [thread](const Preferences&, DetectorChoice) -> Protector {
        return [thread](std::u16string_view text) {
            *thread = QThread::currentThread()->objectName();
            return fakeProtection(text);
        };
    };
    Session s(h.settingsFile(), services);
    s.setSource(QStringLiteral("Anna"));
    // Created after the edit, so it records only what the scan brings. Nothing is missed, since a
    // QTimer cannot fire before wait() runs the event loop.
    QSignalSpy result(&s, &Session::resultChanged);
    ASSERT_TRUE(result.wait(5000));
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1]"));
    EXPECT_EQ(*thread, QStringLiteral("Hushmark.local"));
    EXPECT_FALSE(s.busy());
}

// Restore

TEST(SessionRestore, AReplyTypedInPiecesIsRestoredOnceAfterThePause)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    s.setRestoring(true);
    s.setReply(QStringLiteral("Dear [PER"));
    h.scheduler->advance(60ms);
    s.setReply(QStringLiteral("Dear [PERSON_1]"));
    // The second piece arrives at 60 ms and restarts the pause, so the restoration is due at 60 +
    // 120 = 180 ms. This step stops at 179 ms.
    h.scheduler->advance(119ms);
    EXPECT_TRUE(s.restored().isEmpty());
    h.scheduler->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !s.restored().isEmpty(); }));
    EXPECT_EQ(s.restored(), QStringLiteral("Dear Anna"));
    // The last delay is the one to check, because the scan in protect() has already asked for its
    // own, longer pause.
    EXPECT_EQ(h.scheduler->delays.back(), 120ms);
}

TEST(SessionRestore, OvertakenRestorationIsDropped)
{
    SessionHarness h;
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    std::vector<QString> shown;
    // Records each restored text as it appears. The final value alone would not reveal a stale one
    // that was shown briefly and then replaced.
    QObject::connect(&s, &Session::restoredChanged, [&] { shown.push_back(s.restored()); });
    s.setRestoring(true);
    s.setReply(QStringLiteral("first [PERSON_1]"));
    h.scheduler->advance(Session::restoreDelay);  // queued on the worker, maybe done already
    // Even if the worker is done, its result has to come back through this thread, which has not
    // waited for it. The edit therefore overtakes the restoration in either case.
    s.setReply(QStringLiteral("second [PERSON_1]"));  // before its result can be applied
    h.scheduler->advance(Session::restoreDelay);
    ASSERT_TRUE(waitUntil([&] { return !s.restored().isEmpty(); }));
    EXPECT_EQ(s.restored(), QStringLiteral("second Anna"));
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QStringLiteral("first Anna")), 0);
}

TEST(SessionRestore, NothingIsRestoredWithoutAProtectionOrOverTheLimit)
{
    SessionHarness h;
    Session& s = h.start();
    s.setRestoring(true);
    s.setReply(QStringLiteral("[PERSON_1]"));
    // The reply is kept as typed even though nothing can be restored, so only the restoration is
    // skipped.
    EXPECT_EQ(s.reply(), QStringLiteral("[PERSON_1]"));
    EXPECT_TRUE(h.scheduler->delays.empty());  // nothing to restore from
    EXPECT_TRUE(s.restored().isEmpty());

    h.protect(QStringLiteral("Anna"));
    s.setRestoring(true);
    const std::pair<int, bool> cases[] = {{Session::textLimit, true}, {Session::textLimit + 1, false}};
    for (const auto& [length, restored] : cases) {
        // The token comes first, so the start of the restored text shows whether it was replaced.
        // It has 10 characters, and the filler brings the reply to exactly the length of the case.
        QString reply = QStringLiteral("[PERSON_1]");
        reply += QString(length - reply.size(), QLatin1Char('x'));
        // Compared as a difference, because protect() and the earlier case have left their own
        // delays in the list.
        const size_t before = h.scheduler->delays.size();
        s.setReply(reply);
        EXPECT_EQ(h.scheduler->delays.size(), before + (restored ? 1 : 0)) << length;
        h.scheduler->advance(Session::restoreDelay);
        if (restored) {
            EXPECT_TRUE(waitUntil([&] { return s.restored().startsWith(QStringLiteral("Anna")); }));
        } else {
            // The case before left a restored text starting with "Anna", so this also shows that a
            // reply over the limit clears the old one.
            EXPECT_TRUE(s.restored().isEmpty());
        }
    }
}

// Documents

class SessionRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The captures copy the shared pointers, so the reader holds the probe and the outcome
        // itself and does not go through the fixture.
        h.readDocument = [probe = h.probe, outcome = outcome](const std::filesystem::path& file, const CancellationToken&) {
            // Logged before the gate, so a read that is being held there is already in the log.
            probe->log.add("read " + file.filename().string());
            probe->gate.pass();
            if (outcome->failure) throw UserError(*outcome->failure);
            return outcome->text;
        };
    }
    // What the fake reader gives back. A failure, when set, is thrown and the text is not used.
    struct Outcome {
        std::u16string text = u"Anna wrote";
        std::optional<std::string> failure;
    };
    std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
    SessionHarness h;
};

TEST_F(SessionRead, DocumentTextBecomesTheInputAndIsScanned)
{
    Session& s = h.start();
    s.read(h.url(QStringLiteral("letter.txt")));
    EXPECT_TRUE(s.reading());
    ASSERT_TRUE(waitUntil([&] { return !s.reading(); }));
    // The input changes as soon as the read ends. The scan comes later, after the same kind of
    // pause as for typed text.
    EXPECT_EQ(s.source(), QStringLiteral("Anna wrote"));
    h.settle();
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1] wrote"));
}

TEST_F(SessionRead, ErrorsAndTooLongTextsAreReportedAndLeaveTheInput)
{
    struct Case {
        const char* name;
        std::optional<std::string> failure;
        int length;
        // Empty when the document is accepted. The checks below take it both as "no issue" and as
        // "the input was replaced".
        QString issue;
    };
    const Case cases[] = {
        {"reader error", "The selected file contains no text.", 5, QStringLiteral("The selected file contains no text.")},
        {"over the limit", std::nullopt, Session::textLimit + 1,
         QStringLiteral("This file is too long. Paste sections of up to 150,000 characters separately.")},
        {"at the limit", std::nullopt, Session::textLimit, QString()},
    };
    for (const Case& c : cases) {
        // A harness of its own for each case, so an issue or input left by one case cannot satisfy
        // the next.
        SessionHarness local;
        auto o = std::make_shared<Outcome>();
        o->failure = c.failure;
        o->text = std::u16string(c.length, u'a');
        local.readDocument = [o](const std::filesystem::path&, const CancellationToken&) {
            if (o->failure) throw UserError(*o->failure);
            return o->text;
        };
        Session& s = local.start();
        s.setSource(QStringLiteral("kept"));
        s.read(local.url(QStringLiteral("big.txt")));
        ASSERT_TRUE(waitUntil([&] { return !s.reading(); })) << c.name;
        EXPECT_EQ(s.issue().value_or(QString()), c.issue) << c.name;
        // "kept" has 4 characters, so after an error the input must still be 4 long. An accepted
        // document leaves its own length instead.
        EXPECT_EQ(s.source().size(), c.issue.isEmpty() ? c.length : 4) << c.name;
    }
}

TEST_F(SessionRead, ASecondReadIsIgnoredAndClearDropsTheFirst)
{
    Session& s = h.start();
    h.probe->gate.close();
    s.read(h.url(QStringLiteral("one.txt")));
    // The first read is now held at the gate, so the next request surely meets a read in progress.
    ASSERT_TRUE(h.probe->gate.waitEntered(1));
    s.read(h.url(QStringLiteral("two.txt")));
    s.clear();
    // clear() ends the reading state at once, although the reader is still held at the gate. What
    // that reader returns later must therefore be dropped on arrival.
    EXPECT_FALSE(s.reading());
    h.probe->gate.open();
    // A later read is accepted and its text arrives; the first one's never did.
    outcome->text = u"later";
    s.read(h.url(QStringLiteral("three.txt")));
    ASSERT_TRUE(waitUntil([&] { return !s.reading(); }));
    EXPECT_EQ(s.source(), QStringLiteral("later"));
    // "two.txt" is missing, so the second request was refused and not queued. No protection is
    // logged either: the clock was not advanced, so the scan of "later" is still in its pause.
    EXPECT_EQ(h.probe->log.events(), (std::vector<std::string>{"read one.txt", "read three.txt"}));
}

TEST_F(SessionRead, DocumentEqualToTheInputDoesNotRescan)
{
    Session& s = h.start();
    h.protect(QStringLiteral("Anna wrote"));
    s.read(h.url(QStringLiteral("letter.md")));
    ASSERT_TRUE(waitUntil([&] { return !s.reading(); }));
    // Setting a text equal to the current input is no edit: it starts no pause and leaves the
    // existing result in place. The one call counted below is that of protect().
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(h.probe->calls().size(), 1u);
}

TEST_F(SessionRead, RestoreModeImportsRuleFilesAndIgnoresOtherDocuments)
{
    Session& s = h.start();
    h.protect(QStringLiteral("Anna"));
    s.setRestoring(true);
    // Refused before any read starts, so reading() does not even become true for a moment that the
    // test would have to wait out.
    s.read(h.url(QStringLiteral("letter.txt")));
    EXPECT_FALSE(s.reading());
    s.read(QUrl(QStringLiteral("https://example.com/letter.txt")));
    EXPECT_FALSE(s.reading());

    // The capitals show that the extension is matched without regard to case. The file does not
    // exist, so an issue proves that an import was tried and the name not simply ignored.
    s.read(h.url(QStringLiteral("Missing.HUSHMARK")));  // reported in the main window
    EXPECT_TRUE(s.issue());
    EXPECT_FALSE(s.settingsMessage());
    EXPECT_TRUE(s.restoring());
    // The fake reader logs each file it gets, so a count of 1 shows that neither the documents nor
    // the rule file went through it.
    EXPECT_TRUE(h.probe->log.events().size() == 1u);  // only the first protection
}

// The protector

TEST(SessionProtector, ChosenModelThatIsUnavailableGivesTheModelFailure)
{
    for (DetectorChoice choice : {DetectorChoice::windrose, DetectorChoice::gliner, DetectorChoice::privacy}) {
        // The return type has to be spelled out. The body only throws, so it would otherwise be
        // deduced as void and not fit the detector's signature.
        const Protector protect = Session::standardProtector(Preferences::defaults(), choice, [](auto, auto) -> std::vector<ModelSpan> {
            throw std::runtime_error("missing model file");
        });
        const Protection p = protect(u"Mail anna@example.com");
        EXPECT_EQ(p, Protection::modelFailure());
        // The exception is turned into a result with a warning and no text at all, so a text
        // checked without the chosen model cannot pass for a protected one.
        EXPECT_TRUE(p.text.empty());
        EXPECT_EQ(p.warnings, std::vector<std::u16string>{std::u16string(kModelUnavailableWarning)});
    }
}

TEST(SessionProtector, ApplicationDefaultHasNoModelInstalled)
{
    SessionHarness h;
    SessionServices services = h.services();
    // With both services empty the session falls back to its own defaults, which are what this
    // test examines.
    services.makeProtector = nullptr;
    services.detectModel = nullptr;
    Session s(h.settingsFile(), services);
    Preferences preferences = s.preferences();
    GlossaryRule rule;
    rule.id = Uuid::random();
    rule.aliases = {u"Quuxcor"};
    rule.replacement = u"RIVER";
    preferences.rules = {rule};
    s.setPreferences(preferences);

    s.setModel(DetectorChoice::gliner);
    // The glossary rule alone could have replaced the word, yet the result is a failure. A chosen
    // model that is unavailable is not silently replaced by the standard choice.
    EXPECT_EQ(s.makeProtector()(u"Quuxcor ships"), Protection::modelFailure());
    // makeProtector() is asked again after the change, since a protector is built for the model
    // chosen at that time.
    s.setModel(DetectorChoice::standard);
    EXPECT_EQ(QString::fromStdU16String(s.makeProtector()(u"Quuxcor ships").text), QStringLiteral("RIVER ships"));
}

TEST(SessionProtector, StandardChoiceNeverAsksTheModelAndHoldsItsPreferences)
{
    int asked = 0;
    // Counts each request. An empty answer would leave no trace in the protected text, so the
    // counter is the only way to see that the model was asked.
    const auto detect = [&](std::u16string_view, DetectorChoice) {
        ++asked;
        return std::vector<ModelSpan>{};
    };
    Preferences preferences = Preferences::defaults();
    // Built before the rule is added to the same Preferences object. It must keep its own copy,
    // because a reference would make it follow the later change.
    const Protector before = Session::standardProtector(preferences, DetectorChoice::standard, detect);
    GlossaryRule rule;
    rule.id = Uuid::random();
    rule.aliases = {u"Quuxcor"};
    rule.replacement = u"RIVER";
    preferences.rules.push_back(rule);
    const Protector after = Session::standardProtector(preferences, DetectorChoice::standard, detect);

    // The word stays as it is, so the earlier protector does not see the new rule. It also shows
    // that the word triggers no built-in finding.
    EXPECT_EQ(QString::fromStdU16String(before(u"Quuxcor ships").text), QStringLiteral("Quuxcor ships"));
    EXPECT_EQ(QString::fromStdU16String(after(u"Quuxcor ships").text), QStringLiteral("RIVER ships"));
    EXPECT_EQ(asked, 0);
}

TEST(SessionProtector, ModelSpansReachTheRedactor)
{
    const Protector protect = Session::standardProtector(
        Preferences::defaults(), DetectorChoice::gliner, [](std::u16string_view, DetectorChoice choice) {
            EXPECT_EQ(choice, DetectorChoice::gliner);
            // The range 0 to 7 covers "Quuxcor". Standard detection leaves this invented word
            // alone, so the single finding below can only come from the model.
            return std::vector<ModelSpan>{{TextRange{0, 7}, Category::organization}};
        });
    const Protection p = protect(u"Quuxcor builds boats");
    ASSERT_EQ(p.findings.size(), 1u);
    EXPECT_EQ(p.findings[0].method, u"Local model");
}

} // namespace
} // namespace hushmark::testing

namespace hushmark::testing {
namespace {

TEST(SessionDocuments, TheDocumentReaderReadsTextFilesAndReportsItsErrors)
{
    SessionHarness h;
    h.write(QStringLiteral("notes.txt"), "Anna wrote\n");
    h.write(QStringLiteral("blank.txt"), "  \n");
    h.write(QStringLiteral("picture.gif"), "GIF89a");
    SessionServices services = h.services();
    // Uses the real reader in place of the harness's fake, so the sentences below come all the way
    // from the reader's process to issue().
    services.readDocument = [](const std::filesystem::path& file, const CancellationToken& cancel) {
        return IsolatedReader::read(HM_READER_BINARY, file, cancel);  // the document reader in its process
    };
    Session s(h.settingsFile(), services);

    const std::pair<QString, QString> failures[] = {
        {QStringLiteral("blank.txt"), QStringLiteral("The selected file contains no text.")},
        {QStringLiteral("picture.gif"), QStringLiteral("Choose an image, PDF, Word (.docx), JSON, or text file.")},
        {QStringLiteral("missing.txt"), QStringLiteral("The selected file could not be opened.")},
    };
    for (const auto& [file, sentence] : failures) {
        // The same session reads all three files, so each failure must end its read and replace
        // the issue of the one before.
        s.read(h.url(file));
        ASSERT_TRUE(waitUntil([&] { return !s.reading(); }));
        EXPECT_EQ(s.issue(), sentence) << file.toStdString();
        EXPECT_TRUE(s.source().isEmpty());
    }

    s.read(h.url(QStringLiteral("notes.txt")));
    ASSERT_TRUE(waitUntil([&] { return !s.reading(); }));
    // The line break at the end is kept. A file of nothing but white space is refused, but the
    // text of an accepted one is not trimmed.
    EXPECT_EQ(s.source(), QStringLiteral("Anna wrote\n"));
}

// A document that keeps its reader busy holds up neither the scans nor the end of the
// session; clearing ends its read.
TEST(SessionDocuments, ALongReadHoldsUpNeitherScansNorQuitting)
{
    SessionHarness h;
    // Atomic because the reader counts away from the test's thread, and shared so that the reader
    // holds the counters itself.
    auto started = std::make_shared<std::atomic<int>>(0);
    auto ended = std::make_shared<std::atomic<int>>(0);
    h.readDocument = [started, ended](const std::filesystem::path& file, const CancellationToken& cancel) {
        ++*started;
        try {
            auto text = IsolatedReader::read(HM_READER_BINARY, file, cancel);
            ++*ended;
            return text;
        } catch (...) {
            // A cancelled read may leave by an exception, so the end is counted on this path too.
            // It is thrown on, so that the session still gets the failure.
            ++*ended;
            throw;
        }
    };
    const QUrl hostile = QUrl::fromLocalFile(QStringLiteral(HM_SOURCE_DIR "/tests/documents/fixtures/hostile/operators.pdf"));
    Session& s = h.start();
    s.read(hostile);
    // The scan must start while the read is under way, or it would not show that the two run side
    // by side.
    ASSERT_TRUE(waitUntil([&] { return started->load() == 1; }));
    h.protect(QStringLiteral("Anna wrote"));  // scanned while the read goes on
    EXPECT_EQ(s.output(), QStringLiteral("[PERSON_1] wrote"));
    EXPECT_TRUE(s.reading());

    s.clear();
    // Waits for the reader itself to return. reading() would not do, since clear() resets it while
    // the reader may still be running.
    ASSERT_TRUE(waitUntil([&] { return ended->load() == 1; })) << "clearing ends the read";
    s.read(hostile);
    ASSERT_TRUE(waitUntil([&] { return started->load() == 2; }));
    h.stop();  // the session goes while its second read runs
    // Checked without waiting: stop() may return only after the second read has ended, so the
    // count must already be 2.
    EXPECT_EQ(ended->load(), 2);
}

} // namespace
} // namespace hushmark::testing
