/*
 * Checks how text selected elsewhere reaches the session: first the service's text, busy and
 * replace checks, then the local socket that carries requests from another process, and finally
 * the tray menu and its icon. The service tests run over a SessionHarness, while a Probe collects
 * replies, reveals and prompts to be counted. In the socket tests a request is sent from a second
 * thread, goes through InstanceServer to the same service on the test's thread, and its answer
 * travels back. That path only moves while the test's thread processes events.
 */
#include "SessionFakes.h"

#include "app/MenuIcon.h"
#include "app/SelectionService.h"
#include "app/SingleInstance.h"
#include "app/TrayIcon.h"

#include <QAction>
#include <QLocalServer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::SessionHarness;
using testing::waitUntil;

const QString kNoText = u"Select plain text before using Hushmark."_qs;
const QString kTooLong = u"Select a shorter passage for Hushmark."_qs;
const QString kBusy = u"Finish your current Hushmark operation and try again."_qs;

// Answers of the service, and a prompt the test answers by hand.
struct Probe {
    // One entry per answered request, in order. nullopt is an answer without an error, which a
    // cancelled prompt gives too; a request still waiting leaves no entry.
    std::vector<std::optional<QString>> replies;
    // Stored rather than called, so a test can act while the prompt is open. Calling one with true
    // replaces the text, with false keeps it.
    std::vector<std::function<void(bool)>> prompts;
    int reveals = 0;

    // The closure points at this probe, so the probe must stay in place while a reply can still
    // arrive.
    SelectionService::Reply reply()
    {
        return [this](std::optional<QString> error) { replies.push_back(error); };
    }
};

class SelectionServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = &harness.start();
        service = std::make_unique<SelectionService>(*session);
        service->setReveal([this] { ++probe.reveals; });
        service->setPrompt([this](std::function<void(bool)> answer) { probe.prompts.push_back(std::move(answer)); });
    }

    // Declared before the service, which is built on the harness's session: members are destroyed
    // in reverse order, so the service goes first.
    SessionHarness harness;
    Session* session = nullptr;
    std::unique_ptr<SelectionService> service;
    Probe probe;
};

TEST_F(SelectionServiceTest, ChecksTheTextFirst)
{
    struct Row {
        const char* name;
        std::optional<QString> text;
        std::optional<QString> error;
    } rows[] = {
        {"no plain text", std::nullopt, kNoText},
        {"empty", QString(), kNoText},
        {"one unit too long", QString(150'001, u'a'), kTooLong},
    };
    for (const auto& row : rows) {
        // Without this, front() would still be the first row's answer.
        probe.replies.clear();
        service->protectSelection(row.text, probe.reply());
        ASSERT_EQ(probe.replies.size(), 1u) << row.name;
        EXPECT_EQ(probe.replies.front(), row.error) << row.name;
    }
    // A refused text neither reveals the window nor reaches the session.
    EXPECT_EQ(probe.reveals, 0);
    EXPECT_TRUE(session->source().isEmpty());

    // Exactly the limit is accepted, and with an empty input nobody is asked.
    service->protectSelection(QString(150'000, u'a'), probe.reply());
    // back(), because the refusal from the last row is still in the list.
    EXPECT_EQ(probe.replies.back(), std::nullopt);
    EXPECT_EQ(session->source().size(), 150'000);
    EXPECT_TRUE(probe.prompts.empty());
    EXPECT_EQ(probe.reveals, 1);
}

TEST_F(SelectionServiceTest, RefusesWhileBusyAfterTheTextChecks)
{
    // A batch makes the session busy without a scan. The empty text must still get kNoText and not
    // kBusy, which shows that the text is checked first.
    session->setBatch(Session::BatchRequest{QUuid::createUuid(), {}});
    service->protectSelection(QString(), probe.reply());
    service->protectSelection(u"Anna"_qs, probe.reply());
    EXPECT_EQ(probe.replies, (std::vector<std::optional<QString>>{kNoText, kBusy}));
    EXPECT_TRUE(session->source().isEmpty());
}

TEST_F(SelectionServiceTest, AsksBeforeReplacingText)
{
    harness.protect(u"Dear Anna"_qs);
    // A decision gives the review something to lose, so the test can tell a kept review from a
    // cleared one.
    session->decide(ReviewDecision::visible(), 0);
    ASSERT_FALSE(session->decisions().empty());

    service->protectSelection(u"new text"_qs, probe.reply());
    ASSERT_EQ(probe.prompts.size(), 1u);
    EXPECT_TRUE(probe.replies.empty()) << "the answer waits for the prompt";

    // A second request while the prompt is open is refused.
    service->protectSelection(u"third"_qs, probe.reply());
    ASSERT_EQ(probe.replies.size(), 1u);
    EXPECT_EQ(probe.replies.back(), kBusy);

    probe.prompts.back()(false);  // Cancel
    EXPECT_EQ(probe.replies.back(), std::nullopt);
    EXPECT_EQ(session->source(), u"Dear Anna"_qs);
    EXPECT_FALSE(session->decisions().empty());

    service->protectSelection(u"new text"_qs, probe.reply());
    // Two prompts for three requests so far, since the one refused as busy opened none.
    ASSERT_EQ(probe.prompts.size(), 2u);
    probe.prompts.back()(true);  // Replace
    EXPECT_EQ(probe.replies.back(), std::nullopt);
    EXPECT_EQ(session->source(), u"new text"_qs);
    EXPECT_TRUE(session->decisions().empty());
    EXPECT_FALSE(session->result().has_value());
    // Nothing advances the manual scheduler here, so the scan's pause cannot end and the busy
    // state is stable to check.
    EXPECT_TRUE(session->busy()) << "the new text is being scanned";
}

TEST_F(SelectionServiceTest, ReplacePromptDefaultsToCancel)
{
    QWidget parent;
    parent.show();
    // Swaps the probe's recorded prompt for the real message box, which is then looked up as a
    // child of this parent.
    service->setPrompt(SelectionService::replacePrompt([&] { return &parent; }));
    session->setSource(u"current"_qs);
    // Cancel has to come first: it expects the original text to survive, and the second pass
    // replaces it.
    for (bool replace : {false, true}) {
        service->protectSelection(u"selected"_qs, probe.reply());
        auto* box = parent.findChild<QMessageBox*>(u"replacePrompt"_qs);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), u"Replace the current text?"_qs);
        EXPECT_EQ(box->informativeText(), u"Continuing clears the current review and restore mappings."_qs);
        EXPECT_EQ(box->defaultButton()->text(), u"Cancel"_qs);
        if (replace) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == u"Replace"_qs) b->click();
        } else {
            // Return presses the default button, so this tests the default by its effect as well
            // as by its label.
            QTest::keyClick(box, Qt::Key_Return);
        }
        // Replies are not cleared between passes, so the count is 1 after Cancel and 2 after
        // Replace.
        ASSERT_TRUE(waitUntil([&] { return probe.replies.size() == (replace ? 2u : 1u); }));
        EXPECT_EQ(session->source(), replace ? u"selected"_qs : u"current"_qs);
    }
}

TEST_F(SelectionServiceTest, DecodesRequests)
{
    // These two bytes are not valid UTF-8, and such a payload counts as no plain text.
    service->handle({InstanceRequest::Kind::protect, QByteArray("\xff\xfe", 2)}, probe.reply());
    // A UTF-16 unit needs at most 3 bytes in UTF-8, so 150'000 units fit in 450'000 bytes; this
    // payload has 450'001.
    service->handle({InstanceRequest::Kind::protect, QByteArray(3 * 150'000 + 1, 'a')}, probe.reply());
    service->handle({InstanceRequest::Kind::show, {}}, probe.reply());
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    service->handle({InstanceRequest::Kind::protect, QByteArray("Gr\xc3\xbc\xc3\x9f" "e")}, probe.reply());
    EXPECT_EQ(probe.replies, (std::vector<std::optional<QString>>{kNoText, kTooLong, std::nullopt, std::nullopt}));
    // One reveal for the show request and one for the accepted text; the two refusals add none.
    EXPECT_EQ(probe.reveals, 2);
    EXPECT_EQ(session->source(), u"Grüße"_qs);
}

class SingleInstanceTest : public SelectionServiceTest {
protected:
    // Sends from another thread, as another process would, while this one serves.
    std::optional<QString> sendAndServe(const QString& path, InstanceRequest request)
    {
        auto answer = std::async(std::launch::async, [&] { return SingleInstance::send(path, request); });
        // Polls with a zero wait so that events keep running here. Blocking in get() straight away
        // would stop the server that has to answer, and neither side could go on.
        EXPECT_TRUE(waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const SingleInstance::Answer a = answer.get();
        // Here nullopt means that no answer came, unlike in Probe::replies; an answer without an
        // error compares equal to QString().
        if (a.kind != SingleInstance::Answer::Kind::answered) return std::nullopt;
        return a.error;
    }

    InstanceServer::Handler handler()
    {
        return [this](const InstanceRequest& request, auto reply) { service->handle(request, std::move(reply)); };
    }
};

TEST_F(SingleInstanceTest, SocketLivesInAPrivateFolder)
{
    const QString path = SingleInstance::socketPath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    struct stat info{};
    // Looks at the folder that holds the socket, not at the socket itself.
    ASSERT_EQ(stat(QFile::encodeName(QFileInfo(path).path()).constData(), &info), 0);
    // The mask drops the file type bits; 0700 leaves access to the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, ForwardsRequestsAndAnswers)
{
    const QString path = harness.path(u"instance"_qs);
    InstanceServer server(handler());
    ASSERT_TRUE(server.listen(path));

    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, {}}), kNoText);
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, QByteArray(150'001, 'a')}), kTooLong);
    // More than the cap is cut on the way and still answered.
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, QByteArray(600'000, 'a')}), kTooLong);
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, "Dear Anna"}), QString());
    EXPECT_EQ(session->source(), u"Dear Anna"_qs);
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::show, {}}), QString());
    // The accepted text and the show request; the three refused payloads reveal nothing.
    EXPECT_EQ(probe.reveals, 2);

    // A second instance does not take over a socket that answers.
    InstanceServer second(handler());
    EXPECT_FALSE(second.listen(path));
}

TEST_F(SingleInstanceTest, AnInstanceThatGoesAwayBeforeAnsweringIsNoNewStart)
{
    const QString path = harness.path(u"leaving"_qs);
    bool asked = false;
    auto server = std::make_unique<InstanceServer>([&](const InstanceRequest&, auto) { asked = true; });
    ASSERT_TRUE(server->listen(path));
    auto answer = std::async(std::launch::async, [&] { return SingleInstance::send(path, {InstanceRequest::Kind::show, {}}); });
    // The server may only go once the request has arrived. If it left earlier, the sender might
    // find no instance at all, which is a different answer.
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    server.reset();  // quits without answering
    ASSERT_TRUE(waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(answer.get().kind, SingleInstance::Answer::Kind::lost);
}

TEST_F(SingleInstanceTest, ReplacesAStaleSocket)
{
    const QString path = harness.path(u"stale"_qs);
    {
        // A crashed instance leaves its socket file behind: bound, nobody listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        // Strictly less, so that at least one zero byte of the cleared address remains to end the
        // path.
        ASSERT_LT(size_t(bytes.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        // bind creates the socket file, and closing the descriptor does not remove it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(path));
    // With nobody listening the answer is noInstance, not lost: no request was ever taken.
    EXPECT_EQ(SingleInstance::send(path, {InstanceRequest::Kind::show, {}}).kind, SingleInstance::Answer::Kind::noInstance);
    InstanceServer server(handler());
    ASSERT_TRUE(server.listen(path));
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::show, {}}), QString());
}

TEST_F(SingleInstanceTest, ReadsAtMostOneByteOverTheCap)
{
    std::FILE* in = std::tmpfile();
    const std::string big(size_t(SingleInstance::maxPayload()) + 1000, 'x');
    std::fwrite(big.data(), 1, big.size(), in);
    // Writing leaves the position at the end, where there would be nothing to read.
    std::rewind(in);
    EXPECT_EQ(SingleInstance::readSelection(in).size(), SingleInstance::maxPayload());
    std::fclose(in);
}

TEST_F(SelectionServiceTest, TrayMenu)
{
    int reveals = 0;
    TrayIcon tray(*session, [&] { ++reveals; }, [] {});
    QStringList titles;
    // Separators become "-", so one list comparison covers titles, order and grouping.
    for (QAction* a : tray.menu()->actions()) titles << (a->isSeparator() ? u"-"_qs : a->text());
    EXPECT_EQ(titles, (QStringList{u"Show Hushmark"_qs, u"Protect Clipboard Text"_qs, u"-"_qs, u"Settings…"_qs,
                                   u"Quit Hushmark"_qs}));

    harness.protect(u"Anna"_qs);
    // Restore mode and an existing text are set up so that the action has to leave the one and
    // replace the other.
    session->setRestoring(true);
    harness.clipboard->content = u"from the clipboard"_qs;
    tray.protectClipboardAction()->trigger();
    EXPECT_EQ(reveals, 1);
    EXPECT_FALSE(session->restoring());
    EXPECT_EQ(session->source(), u"from the clipboard"_qs);
}

TEST(MenuIconTest, DrawsTheSquareWithItsCutsAndTheBlock)
{
    const QImage image = MenuIcon::pixmap(Qt::black).toImage();
    ASSERT_EQ(image.size(), QSize(42, 36));
    // Coordinates are in a 21 by 18 grid drawn at two pixels per unit: (19, 11) reads pixel (38,
    // 22), and (0.2, 0.2) truncates to the corner pixel (0, 0).
    auto alphaAt = [&](double x, double y) { return qAlpha(image.pixel(int(x * 2), int(y * 2))); };
    EXPECT_EQ(alphaAt(3, 3), 255);       // inside the square
    EXPECT_EQ(alphaAt(8, 6), 0);         // upper cut
    EXPECT_EQ(alphaAt(10, 11), 0);       // lower cut, inside the square
    EXPECT_EQ(alphaAt(19, 11), 255);     // the block beside it, drawn over again
    EXPECT_EQ(alphaAt(19, 3), 0);        // outside everything
    EXPECT_EQ(alphaAt(0.2, 0.2), 0);     // the rounded corner
}

} // namespace
} // namespace hushmark
