/*
 * Checks the plain functions that turn facts about the session into a status sentence, pane titles
 * and hints, a match to start reviewing at, an outcome for dropped URLs and a range to mask. No
 * window is made: the facts are passed in as arguments, and the file system is asked only through
 * a callback. The status and drop tests are tables, where a row that sets several facts shows
 * which rule wins. The last test runs the standard protector over the sample letter.
 */
#include "app/session/Session.h"
#include "app/window/WorkspaceDecisions.h"
#include "core/engine/Preferences.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using WorkspaceDecisions::StatusFacts;

TEST(WorkspaceDecisionsTest, StatusSentenceFirstRuleWins)
{
    // The plain case: some text, ten units long, and nothing else set by the test. The default row
    // changes nothing and so shows the sentence for exactly these facts.
    auto facts = [] {
        StatusFacts f;
        f.sourceEmpty = false;
        f.inputLength = 10;
        return f;
    };
    // The rows run in order of precedence, and several also set a fact that a later rule would
    // answer. Paused has 200,000 units, which is over the limit, and still gives the paused
    // sentence. The limit itself is allowed: 150,000 units pass and 150,001 do not. One warning is
    // shown word for word, while the pair is replaced by a common sentence.
    struct Row {
        const char* name;
        std::function<void(StatusFacts&)> set;
        QString sentence;
    } rows[] = {
        {"paused", [](StatusFacts& f) { f.unavailable = true; f.inputLength = 200'000; },
         u"Glossary unavailable. Protection paused."_qs},
        {"over the limit", [](StatusFacts& f) { f.inputLength = 150'001; f.restoring = true; },
         u"Text exceeds 150,000 UTF-16 units. Split it into smaller sections."_qs},
        {"exactly the limit", [](StatusFacts& f) { f.inputLength = 150'000; },
         u"Click a highlight to review it. Select missed text to mask it."_qs},
        {"empty input", [](StatusFacts& f) { f.sourceEmpty = true; f.restoring = true; },
         u"Open a file to review text. Use Export for formatted copies."_qs},
        {"restoring", [](StatusFacts& f) { f.restoring = true; f.anyVisible = true; },
         u"Restored text may contain private information. Keep it local."_qs},
        {"left visible", [](StatusFacts& f) { f.anyVisible = true; f.warnings = {u"one"}; },
         u"You left some matches visible in this text. Check them before copying."_qs},
        {"one warning", [](StatusFacts& f) { f.warnings = {u"Code name BLUE was excluded."}; },
         u"Code name BLUE was excluded."_qs},
        {"two warnings, one the empty-code-name warning",
         [](StatusFacts& f) { f.warnings = {u"A glossary match has an empty code name.", u"other"}; },
         u"Multiple code names are ambiguous. These will stay masked when restoring."_qs},
        {"strict", [](StatusFacts& f) { f.strict = true; },
         u"Strict mode can mask harmless text. Click a highlight to check it."_qs},
        {"strict with nothing enabled", [](StatusFacts& f) { f.strict = true; f.enabledEmpty = true; },
         u"Automatic detection is off. Only glossary rules apply."_qs},
        {"default", [](StatusFacts&) {}, u"Click a highlight to review it. Select missed text to mask it."_qs},
    };
    for (const auto& row : rows) {
        // Fresh facts for every row, so nothing set by one row reaches the next.
        StatusFacts f = facts();
        row.set(f);
        EXPECT_EQ(WorkspaceDecisions::status(f), row.sentence) << row.name;
    }
}

TEST(WorkspaceDecisionsTest, TitlesAndPlaceholders)
{
    // The first argument picks the input pane, the second restore mode.
    EXPECT_EQ(WorkspaceDecisions::paneTitle(true, false), u"Original"_qs);
    EXPECT_EQ(WorkspaceDecisions::paneTitle(false, false), u"Protected text"_qs);
    EXPECT_EQ(WorkspaceDecisions::paneTitle(true, true), u"AI response"_qs);
    EXPECT_EQ(WorkspaceDecisions::paneTitle(false, true), u"Restored text"_qs);
    // The third argument says that a check is running. It matters only for the output pane outside
    // restore mode: the input keeps its invitation here, and the restored pane keeps its own hint
    // below.
    EXPECT_EQ(WorkspaceDecisions::hint(true, false, true), u"Paste or type text, or drop files, a folder or a rule file here."_qs);
    EXPECT_EQ(WorkspaceDecisions::hint(false, false, true), u"Checking locally…"_qs);
    EXPECT_EQ(WorkspaceDecisions::hint(false, false, false), u"Review replacements here before copying."_qs);
    EXPECT_EQ(WorkspaceDecisions::hint(true, true, false), u"Paste the response with its tags intact."_qs);
    EXPECT_EQ(WorkspaceDecisions::hint(false, true, true), u"Original details will appear here."_qs);
    EXPECT_EQ(WorkspaceDecisions::engineLine(u"Standard"_qs),
              u"On device  ·  Standard engine  ·  Clears after 15 min idle"_qs);
}

TEST(WorkspaceDecisionsTest, ReviewStart)
{
    const ReviewDecisions all{{0, ReviewDecision::approve()}, {1, ReviewDecision::mask()}, {2, ReviewDecision::visible()}};
    // With all three matches decided there is no open one to go to, so the review starts again at
    // the first.
    EXPECT_EQ(WorkspaceDecisions::reviewStart(std::nullopt, all, 3), 0);
    // Matches 0 and 1 are decided, so the first open one of the four is 2.
    EXPECT_EQ(WorkspaceDecisions::reviewStart(std::nullopt, {{0, ReviewDecision::approve()}, {1, ReviewDecision::mask()}}, 4), 2);
    EXPECT_EQ(WorkspaceDecisions::reviewStart(std::nullopt, {}, 4), 0);
    // A match already under review is kept, although 0 to 2 are still open.
    EXPECT_EQ(WorkspaceDecisions::reviewStart(3, {}, 4), 3);
}

TEST(WorkspaceDecisionsTest, DropRules)
{
    using Kind = WorkspaceDecisions::DropOutcome::Kind;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"folder"_qs));
    const QUrl folder = QUrl::fromLocalFile(dir.filePath(u"folder"_qs));
    // This folder is not created, so isDir says no and only the slash at the end of the path can
    // mark it as a folder.
    const QUrl folderSlash = QUrl::fromLocalFile(dir.filePath(u"elsewhere/"_qs));
    // Neither this file nor the rule file below exists on disk; the expected outcomes rest on
    // their names alone.
    const QUrl text = QUrl::fromLocalFile(dir.filePath(u"notes.txt"_qs));
    const QUrl rules = QUrl::fromLocalFile(dir.filePath(u"X.HUSHMARK"_qs));
    const QUrl web(u"https://example.com/a.txt"_qs);
    // Handed to drop() as a callback. Of the URLs here it says yes only to the folder made above.
    auto isDir = [](const QUrl& url) { return QFileInfo(url.toLocalFile()).isDir(); };

    // The three flags stand in the order in which drop() takes them. Restore mode refuses a lone
    // text file but takes the same file together with a rule file as a batch. One web address is
    // enough to refuse the whole drop.
    struct Row {
        const char* name;
        QList<QUrl> urls;
        bool reading, unavailable, restoring;
        Kind kind;
    } rows[] = {
        {"one file", {text}, false, false, false, Kind::read},
        {"one folder in restore mode", {folder}, false, false, true, Kind::batch},
        {"a path ending in a separator", {folderSlash}, false, false, false, Kind::batch},
        {"a text file in restore mode", {text}, false, false, true, Kind::refuse},
        {"a rule file in restore mode, any case", {rules}, false, false, true, Kind::read},
        {"several files in restore mode", {text, rules}, false, false, true, Kind::batch},
        {"a file and a web address", {text, web}, false, false, false, Kind::refuse},
        {"nothing", {}, false, false, false, Kind::refuse},
        {"while reading", {text}, true, false, false, Kind::refuse},
        {"while paused", {folder}, false, true, false, Kind::refuse},
    };
    for (const auto& row : rows) {
        const auto outcome = WorkspaceDecisions::drop(row.urls, row.reading, row.unavailable, row.restoring, isDir);
        EXPECT_EQ(outcome.kind, row.kind) << row.name;
        // A batch has to pass on all dropped URLs in their order. For the other outcomes only the
        // kind is compared.
        if (row.kind == Kind::batch) EXPECT_EQ(outcome.urls, row.urls) << row.name;
    }
}

TEST(WorkspaceDecisionsTest, MaskRange)
{
    const QString emoji = u"a\U0001F600b"_qs;  // the emoji is two units
    // The units are a at 0, the two halves of the emoji at 1 and 2, and b at 3, four in all. A
    // range is a start and a length, so this one covers the whole pair.
    EXPECT_EQ(WorkspaceDecisions::maskRange(emoji, {1, 2}), (TextRange{1, 2}));
    // Ends at 3 + 1 = 4, exactly the end of the text, which is still allowed.
    EXPECT_EQ(WorkspaceDecisions::maskRange(emoji, {3, 1}), (TextRange{3, 1}));
    EXPECT_FALSE(WorkspaceDecisions::maskRange(emoji, {2, 2}));  // starts inside the pair
    EXPECT_FALSE(WorkspaceDecisions::maskRange(emoji, {0, 2}));  // ends inside the pair
    // An empty range has nothing to mask.
    EXPECT_FALSE(WorkspaceDecisions::maskRange(emoji, {1, 0}));
    // Ends at 3 + 2 = 5, one past the four units. It is refused rather than cut short.
    EXPECT_FALSE(WorkspaceDecisions::maskRange(emoji, {3, 2}));
    EXPECT_FALSE(WorkspaceDecisions::maskRange(emoji, {-1, 2}));
}

// "Try example" shows every kind of replacement it promises with the default
// preferences: the people, the company (by the sample rule's code name), the e-mail
// address and the phone number.
TEST(WorkspaceDecisionsTest, TheSampleLetterShowsItsReplacementsWithTheDefaults)
{
    const Protector protect = Session::standardProtector(Preferences::defaults(), DetectorChoice::standard, {});
    const QString out = QString::fromStdU16String(protect(WorkspaceDecisions::sampleText().toStdU16String()).text);
    // Each piece is looked for on its own in the whole output, so a name masked in one place and
    // left in another fails too. The conversion from UTF-8 matters for the umlaut.
    for (const char* visible : {"Jana", "Keller", "FNX", "jana.keller@example.com", "151 23456789", "Jürgen"})
        EXPECT_FALSE(out.contains(QString::fromUtf8(visible))) << visible << " in " << out.toStdString();
    // The words around the code name show that it stands in the place of the original, and that
    // the sentence was not simply dropped.
    EXPECT_TRUE(out.contains(u"Please contact BLUE about"_qs)) << out.toStdString();
}

} // namespace
} // namespace hushmark
