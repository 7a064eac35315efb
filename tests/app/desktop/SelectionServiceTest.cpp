/*
 * Checks how selected text reaches the session of the desktop app: directly through
 * SelectionService, over a local socket, or from the tray menu. The service checks the text, then
 * whether the session is busy, asks before it replaces existing text, and reports through a reply
 * callback. SelectionServiceTest swaps the window and the question for a Probe, which records the
 * calls and lets a test answer when it likes. SingleInstanceTest builds on that fixture: a client
 * on a second thread sends a request, the server on the test's thread hands it to the same
 * service, and the answer travels back. Other tests cover the instance lock, the private folder
 * and the two icons.
 */
#include "SessionFakes.h"

#include "app/desktop/MenuIcon.h"
#include "app/desktop/SelectionService.h"
#include "app/desktop/SingleInstance.h"
#include "app/desktop/TrayIcon.h"

#include <QAction>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using testing::SessionHarness;
using testing::waitUntil;

// These texts are compared in full, so a change of wording in the service must be repeated here.
const QString kNoText = u"Select plain text before using Hushmark."_qs;
const QString kTooLong = u"Select a shorter passage for Hushmark."_qs;
const QString kBusy = u"Finish your current Hushmark operation and try again."_qs;

// Answers of the service, and a prompt the test answers by hand.
struct Probe {
    // One entry for each answer, in order. A nullopt entry means "answered without an error"; a
    // request that still waits leaves no entry at all.
    std::vector<std::optional<QString>> replies;
    // The answer callbacks stay here after use, so a test can also call one late, when its
    // question has already been withdrawn.
    std::vector<std::function<void(bool)>> prompts;
    int reveals = 0;
    // Counts calls of the closer that the prompt returns, which is how the service withdraws a
    // question.
    int dismissals = 0;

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
        // A prompt takes the callback for the user's answer and returns a function that closes the
        // question. This one only stores the callback, so a request stays open until the test
        // calls it.
        service->setPrompt([this](std::function<void(bool)> answer) {
            probe.prompts.push_back(std::move(answer));
            return std::function<void()>([this] { ++probe.dismissals; });
        });
    }

    // Declared before the service so that it is destroyed after it: members go in reverse order,
    // and the service was built on the harness's session.
    SessionHarness harness;
    Session* session = nullptr;
    std::unique_ptr<SelectionService> service;
    Probe probe;
};

// The limit counts the UTF-16 units of a QString: 150'000 pass and 150'001 are refused.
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
        // Starting each row with no replies lets the size check below prove exactly one answer per
        // request.
        probe.replies.clear();
        service->protectSelection(row.text, probe.reply());
        ASSERT_EQ(probe.replies.size(), 1u) << row.name;
        EXPECT_EQ(probe.replies.front(), row.error) << row.name;
    }
    // A refused text neither brings up the window nor touches the input.
    EXPECT_EQ(probe.reveals, 0);
    EXPECT_TRUE(session->source().isEmpty());

    // Exactly the limit is accepted, and with an empty input nobody is asked.
    service->protectSelection(QString(150'000, u'a'), probe.reply());
    // The reply to the last row of the table is still at the front, so the new one has to be read
    // from the back.
    EXPECT_EQ(probe.replies.back(), std::nullopt);
    EXPECT_EQ(session->source().size(), 150'000);
    EXPECT_TRUE(probe.prompts.empty());
    EXPECT_EQ(probe.reveals, 1);
}

TEST_F(SelectionServiceTest, RefusesWhileBusyAfterTheTextChecks)
{
    // A batch set on the session is enough to make it count as busy; no scan has to run.
    session->setBatch(Session::BatchRequest{QUuid::createUuid(), {}});
    service->protectSelection(QString(), probe.reply());
    service->protectSelection(u"Anna"_qs, probe.reply());
    // Both requests arrive while the session is busy, yet the empty one gets the text error. That
    // fixes the order of the checks: text first, busy second.
    EXPECT_EQ(probe.replies, (std::vector<std::optional<QString>>{kNoText, kBusy}));
    EXPECT_TRUE(session->source().isEmpty());
}

TEST_F(SelectionServiceTest, AsksBeforeReplacingText)
{
    harness.protect(u"Dear Anna"_qs);
    session->decide(ReviewDecision::visible(), 0);
    // Without a decision in place, the later check that replacing clears the decisions would pass
    // with nothing to clear.
    ASSERT_FALSE(session->decisions().empty());

    service->protectSelection(u"new text"_qs, probe.reply());
    ASSERT_EQ(probe.prompts.size(), 1u);
    EXPECT_TRUE(probe.replies.empty()) << "the answer waits for the prompt";

    // A second request while the prompt is open is refused.
    service->protectSelection(u"third"_qs, probe.reply());
    // This single reply belongs to the third text; the second request is still waiting for its
    // prompt.
    ASSERT_EQ(probe.replies.size(), 1u);
    EXPECT_EQ(probe.replies.back(), kBusy);

    probe.prompts.back()(false);  // Cancel
    // Cancelling is not an error: the reply changes from kBusy to nullopt, while the text and the
    // decisions stay.
    EXPECT_EQ(probe.replies.back(), std::nullopt);
    EXPECT_EQ(session->source(), u"Dear Anna"_qs);
    EXPECT_FALSE(session->decisions().empty());

    service->protectSelection(u"new text"_qs, probe.reply());
    // Two prompts in all, one for each time "new text" was sent, so the refused request opened
    // none.
    ASSERT_EQ(probe.prompts.size(), 2u);
    probe.prompts.back()(true);  // Replace
    EXPECT_EQ(probe.replies.back(), std::nullopt);
    EXPECT_EQ(session->source(), u"new text"_qs);
    EXPECT_TRUE(session->decisions().empty());
    EXPECT_FALSE(session->result().has_value());
    EXPECT_TRUE(session->busy()) << "the new text is being scanned";
}

TEST_F(SelectionServiceTest, ReplacePromptDefaultsToCancel)
{
    QWidget parent;
    parent.show();
    // The real alert takes the place of the probe's prompt, so from here on the answer comes from
    // its buttons.
    service->setPrompt(SelectionService::replacePrompt([&] { return &parent; }));
    session->setSource(u"current"_qs);
    // Cancel has to come first: it leaves "current" in the session, so the second pass again has
    // text to ask about.
    for (bool replace : {false, true}) {
        service->protectSelection(u"selected"_qs, probe.reply());
        // The open one: an answered alert may not have been deleted yet.
        QMessageBox* box = nullptr;
        for (QMessageBox* candidate : parent.findChildren<QMessageBox*>(u"replacePrompt"_qs))
            if (candidate->isVisible()) box = candidate;
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), u"Replace the current text?"_qs);
        EXPECT_EQ(box->informativeText(), u"Continuing clears the current review and restore mappings."_qs);
        EXPECT_EQ(box->defaultButton()->text(), u"Cancel"_qs);
        if (replace) {
            for (QAbstractButton* b : box->buttons())
                if (b->text() == u"Replace"_qs) b->click();
        } else {
            // Return presses the default button, so the unchanged text below shows that a hasty
            // key press replaces nothing.
            QTest::keyClick(box, Qt::Key_Return);
        }
        // Replies add up over both passes: one after Cancel, two after Replace.
        ASSERT_TRUE(waitUntil([&] { return probe.replies.size() == (replace ? 2u : 1u); }));
        EXPECT_EQ(session->source(), replace ? u"selected"_qs : u"current"_qs);
    }
}

// The process that asked has gone: its question closes, nothing is replaced, and the
// next request is not refused as busy.
TEST_F(SelectionServiceTest, ThePromptClosesWhenTheRequesterGoesAway)
{
    session->setSource(u"current"_qs);
    // A bare QObject stands in for the connection of the asking process; destroying it is what
    // tells the service that the requester has gone.
    auto requester = std::make_unique<QObject>();
    service->protectSelection(u"selected"_qs, probe.reply(), requester.get());
    ASSERT_EQ(probe.prompts.size(), 1u);
    requester.reset();
    EXPECT_EQ(probe.dismissals, 1);
    probe.prompts.front()(true);  // a late Replace from the closing prompt changes nothing
    // Nobody is left to answer, so neither the withdrawal nor the late callback produces a reply.
    EXPECT_TRUE(probe.replies.empty());
    EXPECT_EQ(session->source(), u"current"_qs);

    // Answered first: the requester's later departure closes nothing.
    auto next = std::make_unique<QObject>();
    service->protectSelection(u"second"_qs, probe.reply(), next.get());
    // That a second prompt opens at all shows the withdrawn request no longer counts as busy.
    ASSERT_EQ(probe.prompts.size(), 2u);
    probe.prompts.back()(true);
    next.reset();
    // Still the one dismissal from the first requester.
    EXPECT_EQ(probe.dismissals, 1);
    EXPECT_EQ(session->source(), u"second"_qs);

    // The real alert closes too.
    QWidget parent;
    parent.show();
    service->setPrompt(SelectionService::replacePrompt([&] { return &parent; }));
    auto third = std::make_unique<QObject>();
    service->protectSelection(u"third"_qs, probe.reply(), third.get());
    // A QPointer turns null when the box is deleted, so the wait below can accept either a hidden
    // alert or a deleted one without touching freed memory.
    QPointer<QMessageBox> box = parent.findChild<QMessageBox*>(u"replacePrompt"_qs);
    ASSERT_TRUE(box);
    third.reset();
    ASSERT_TRUE(waitUntil([&] { return !box || !box->isVisible(); }));
    EXPECT_EQ(session->source(), u"second"_qs);
}

TEST_F(SelectionServiceTest, DecodesRequests)
{
    // The bytes 0xff and 0xfe cannot occur in UTF-8. Such input is answered as "no plain text"
    // instead of being passed on with replacement characters.
    service->handle({InstanceRequest::Kind::protect, QByteArray("\xff\xfe", 2)}, probe.reply());
    // One UTF-16 unit needs at most three bytes in UTF-8, so a text of 150'000 units fits into
    // 450'000 bytes. One byte more must be too long, whatever it contains.
    service->handle({InstanceRequest::Kind::protect, QByteArray(3 * 150'000 + 1, 'a')}, probe.reply());
    service->handle({InstanceRequest::Kind::show, {}}, probe.reply());
    // The literal is split before the last "e" because a hex escape takes every hex digit that
    // follows: "\x9fe" would be read as one oversized character.
    service->handle({InstanceRequest::Kind::protect, QByteArray("Gr\xc3\xbc\xc3\x9f" "e")}, probe.reply());
    EXPECT_EQ(probe.replies, (std::vector<std::optional<QString>>{kNoText, kTooLong, std::nullopt, std::nullopt}));
    // The show request and the accepted text each reveal the window; the two refusals do not.
    EXPECT_EQ(probe.reveals, 2);
    EXPECT_EQ(session->source(), u"Grüße"_qs);
}

// Adds the socket layer on top of the service fixture, so replies that crossed the socket can be
// compared with the same texts as direct ones.
class SingleInstanceTest : public SelectionServiceTest {
protected:
    // Sends from another thread, as another process would, while this one serves.
    std::optional<QString> sendAndServe(const QString& path, InstanceRequest request)
    {
        // The server answers from the test's own thread, so the request needs another one; sent
        // from here, it would wait for an answer that this thread is not free to give.
        auto answer = std::async(std::launch::async, [&] { return SingleInstance::send(path, request); });
        EXPECT_TRUE(waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        const SingleInstance::Answer a = answer.get();
        // Here nullopt means that no answer came. A success arrives as an empty string, which is
        // why callers compare with QString(), unlike the service's own reply, where nullopt is the
        // success.
        if (a.kind != SingleInstance::Answer::Kind::answered) return std::nullopt;
        return a.error;
    }

    InstanceServer::Handler handler()
    {
        // Passing the requester on is what lets the service close its question when that object is
        // destroyed.
        return [this](const InstanceRequest& request, auto reply, QObject* requester) {
            service->handle(request, std::move(reply), requester);
        };
    }
};

TEST_F(SingleInstanceTest, SocketLivesInAPrivateFolder)
{
    const QString folder = SingleInstance::privateFolder(qgetenv("XDG_RUNTIME_DIR"));
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    struct stat info{};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: access for the owner and for
    // nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(QFileInfo(SingleInstance::socketPath(folder)).path(), folder);
}

// A runtime folder that another user could reach is refused, never repaired or
// replaced by a shared one.
TEST_F(SingleInstanceTest, RefusesARuntimeFolderThatIsNotPrivate)
{
    const QString root = harness.path(u"runtime"_qs);
    const QByteArray open = QFile::encodeName(root + u"/open"_qs);
    const QByteArray own = QFile::encodeName(root + u"/own"_qs);
    const QByteArray link = QFile::encodeName(root + u"/link"_qs);
    const QByteArray taken = QFile::encodeName(root + u"/taken"_qs);
    ASSERT_EQ(mkdir(QFile::encodeName(root).constData(), 0700), 0);
    ASSERT_EQ(mkdir(open.constData(), 0700), 0);
    // The umask can take bits away from the mode given to mkdir but does not affect chmod, so the
    // folder surely ends up as 0755.
    ASSERT_EQ(chmod(open.constData(), 0755), 0);
    ASSERT_EQ(mkdir(own.constData(), 0700), 0);
    ASSERT_EQ(symlink(own.constData(), link.constData()), 0);
    ASSERT_EQ(mkdir(taken.constData(), 0700), 0);
    ASSERT_EQ(mkdir((taken + "/hushmark").constData(), 0755), 0);  // our folder, left open

    struct Row {
        const char* name;
        QByteArray runtime;
        bool accepted;
    } rows[] = {
        {"unset", QByteArray(), false},
        {"relative", "runtime", false},
        {"missing", QFile::encodeName(root + u"/missing"_qs), false},
        {"readable by others", open, false},
        {"a link to a private folder", link, false},
        {"our folder in it is readable by others", taken, false},
        {"private", own, true},
    };
    for (const Row& row : rows) {
        const QString folder = SingleInstance::privateFolder(row.runtime);
        // An empty folder name is how privateFolder reports a refusal.
        EXPECT_EQ(!folder.isEmpty(), row.accepted) << row.name;
    }
    struct stat info{};
    ASSERT_EQ(stat(open.constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u) << "a refused folder is left as it was";
    // Refusal comes before anything is created, so no subfolder appears in the open one.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(open + "/hushmark")));
}

TEST_F(SingleInstanceTest, OneLockHolderAtATime)
{
    const QString folder = harness.path(u"locks"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    auto first = std::make_unique<InstanceLock>(folder);
    ASSERT_TRUE(first->held());
    // A second lock is refused within the same process too. It is a temporary, gone at the end of
    // this statement, and its end must not release the first.
    EXPECT_FALSE(InstanceLock(folder).held());
    // In another process too, and not through a process the holder started.
    const pid_t child = fork();
    // The child exits with 0 when the lock was refused to it, so 0 is the good result. _exit skips
    // the exit handlers and destructors copied from the parent, among them the one for the copy of
    // the first lock.
    if (child == 0) _exit(InstanceLock(folder).held() ? 1 : 0);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child that crashed is ruled out
    // first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    first.reset();
    EXPECT_TRUE(InstanceLock(folder).held());
}

TEST_F(SingleInstanceTest, ForwardsRequestsAndAnswers)
{
    const QString path = harness.path(u"instance"_qs);
    InstanceServer server(handler());
    ASSERT_TRUE(server.listen(path));

    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, {}}), kNoText);
    // 150'001 ASCII bytes are far below three bytes per unit, so the request passes the byte check
    // and is refused for its decoded length.
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, QByteArray(150'001, 'a')}), kTooLong);
    // More than the cap is cut on the way and still answered.
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, QByteArray(600'000, 'a')}), kTooLong);
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, "Dear Anna"}), QString());
    EXPECT_EQ(session->source(), u"Dear Anna"_qs);
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::show, {}}), QString());
    // "Dear Anna" and the show request count; the three refused requests reveal nothing.
    EXPECT_EQ(probe.reveals, 2);
}

// A process that cannot reach the lock holder gives up and says so; it never becomes a
// second instance, however the first one behaves.
TEST_F(SingleInstanceTest, AnInstanceThatDoesNotAcceptIsNotReplaced)
{
    const QString path = harness.path(u"frozen"_qs);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zero-filled, so the path copied in below without its terminator still ends in a zero byte.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 0), 0);  // a frozen instance: nobody accepts, the backlog fills
    for (int i = 0; i < 8; ++i) {
        // Non-blocking, because once the backlog is full a blocking connect would hang the test
        // itself.
        const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Called on the test's thread, as no server runs in this process; the test ends only if send
    // gives up by itself.
    const SingleInstance::Answer answer = SingleInstance::send(path, {InstanceRequest::Kind::protect, "Anna"});
    EXPECT_NE(answer.kind, SingleInstance::Answer::Kind::answered);
    struct stat info{};
    // lstat looks at the path itself and does not follow a link, so something put in the socket's
    // place would show.
    ASSERT_EQ(lstat(bytes.constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode)) << "the socket stays in place";
    ::close(fd);
}

// The lock holder owns the socket's path: what a crash or a stray command left there
// is replaced; a path no socket can have is reported.
TEST_F(SingleInstanceTest, TheLockHolderReplacesWhatIsAtTheSocketPath)
{
    const QString folder = harness.path(u"sockets"_qs);
    ASSERT_TRUE(QDir().mkpath(folder + u"/folder"_qs));
    // The link dangles: "elsewhere" is not created here. If listen followed the link, the socket
    // would appear under that name, which the check after the loop would catch.
    ASSERT_TRUE(QFile::link(folder + u"/elsewhere"_qs, folder + u"/link"_qs));
    for (const QString& name : {u"folder"_qs, u"link"_qs}) {
        InstanceServer server(handler());
        ASSERT_TRUE(server.listen(folder + u"/"_qs + name)) << name.toStdString();
        EXPECT_EQ(sendAndServe(folder + u"/"_qs + name, {InstanceRequest::Kind::show, {}}), QString());
    }
    EXPECT_FALSE(QFileInfo::exists(folder + u"/elsewhere"_qs)) << "a link is removed, never followed";
    InstanceServer tooLong(handler());
    // On Linux a socket address holds 108 bytes of path, so a name of 120 characters exceeds it
    // even without the folder.
    EXPECT_FALSE(tooLong.listen(folder + u"/"_qs + QString(120, u'x')));
}

TEST_F(SingleInstanceTest, AnInstanceThatGoesAwayBeforeAnsweringIsNoNewStart)
{
    const QString path = harness.path(u"leaving"_qs);
    bool asked = false;
    // This handler lets the reply go unused, so the client is still waiting when the server is
    // destroyed.
    auto server = std::make_unique<InstanceServer>([&](const InstanceRequest&, auto, QObject*) { asked = true; });
    ASSERT_TRUE(server->listen(path));
    auto answer = std::async(std::launch::async, [&] { return SingleInstance::send(path, {InstanceRequest::Kind::show, {}}); });
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    server.reset();  // quits without answering
    ASSERT_TRUE(waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // "lost" is kept apart from "noInstance": an instance did take the request, so the sender must
    // not conclude that none is running.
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
        // Strictly less, so that the copy fits and one zero byte remains to end the path.
        ASSERT_LT(size_t(bytes.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    // Closing a bound socket does not remove its file. This check makes sure the test really
    // starts from a leftover.
    ASSERT_TRUE(QFileInfo::exists(path));
    // With nobody listening the connection is refused at once, and that is the case reported as
    // "noInstance".
    EXPECT_EQ(SingleInstance::send(path, {InstanceRequest::Kind::show, {}}).kind, SingleInstance::Answer::Kind::noInstance);
    InstanceServer server(handler());
    ASSERT_TRUE(server.listen(path));
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::show, {}}), QString());
}

// Processes that connect and never finish their request hold neither connections nor
// memory for long: a cap refuses more connections, another refuses more bytes, a timer
// drops the slow, and a connection that goes frees what was held for it.
TEST_F(SingleInstanceTest, BoundsWhatIncompleteRequestsHold)
{
    const QString path = harness.path(u"slow"_qs);
    // Time moves only when the test calls advance, so the five-second limit is checked to the
    // millisecond without waiting.
    auto scheduler = std::make_shared<testing::ManualScheduler>();
    const qsizetype largest = SingleInstance::maxPayload();
    InstanceServer::Limits limits;
    limits.requestTime = std::chrono::seconds(5);
    limits.incompleteConnections = 3;
    // Room for two of the largest requests, each with its five header bytes. The connection cap is
    // three, so the two limits can be told apart below.
    limits.bufferedBytes = 2 * (5 + largest);
    InstanceServer server(handler(), scheduler, limits);
    ASSERT_TRUE(server.listen(path));

    // The header is one leading byte and then the payload length as four bytes, big-endian: 1 + 4
    // = 5.
    QByteArray header(5, '\0');
    header[0] = 'P';
    qToBigEndian<quint32>(quint32(largest), header.data() + 1);
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    const auto connectClients = [&](int count, const QByteArray& bytes) {
        // Dropping the old sockets first closes them, so each round counts only its own
        // connections.
        clients.clear();
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<QLocalSocket>());
            clients.back()->connectToServer(path);
            ASSERT_TRUE(clients.back()->waitForConnected(1000));
            clients.back()->write(bytes);
            clients.back()->flush();
        }
    };
    // Counts from the client's side, where a refused or dropped connection shows as no longer
    // connected.
    const auto connected = [&] {
        return std::count_if(clients.begin(), clients.end(),
                             [](const auto& c) { return c->state() == QLocalSocket::ConnectedState; });
    };

    // Silent connections: three are held, the rest refused; none outlives its time.
    connectClients(12, {});
    ASSERT_TRUE(waitUntil([&] { return connected() == 3; }));
    EXPECT_EQ(server.incompleteConnections(), 3);
    // A connection that has sent no header has announced no length, so nothing is set aside for
    // it.
    EXPECT_EQ(server.bufferedBytes(), 0);
    // 4999 ms is just short of the limit and all three stay; the next millisecond makes 5000 and
    // drops them.
    scheduler->advance(std::chrono::milliseconds(4999));
    EXPECT_EQ(server.incompleteConnections(), 3);
    scheduler->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(server.incompleteConnections(), 0);
    EXPECT_TRUE(waitUntil([&] { return connected() == 0; }));

    // Headers for the largest request and a little of it: room for two; closing frees it.
    connectClients(3, header + QByteArray(1000, 'a'));
    // The connection cap would admit all three, so it is the byte cap that turns the third away:
    // three announced requests need 3 * (5 + largest), and only two fit.
    ASSERT_TRUE(waitUntil([&] { return connected() == 2 && server.incompleteConnections() == 2; }));
    // The announced size is counted, not what has arrived: each client sent only 1005 bytes, yet
    // each takes up 5 + largest.
    EXPECT_EQ(server.bufferedBytes(), 2 * (5 + largest));
    clients.clear();
    ASSERT_TRUE(waitUntil([&] { return server.incompleteConnections() == 0; }));
    EXPECT_EQ(server.bufferedBytes(), 0);

    // A request that arrives whole is still answered, and holds nothing afterwards.
    EXPECT_EQ(sendAndServe(path, {InstanceRequest::Kind::protect, "Dear Anna"}), QString());
    EXPECT_EQ(session->source(), u"Dear Anna"_qs);
    EXPECT_EQ(server.bufferedBytes(), 0);
}

TEST_F(SingleInstanceTest, ReadsAtMostOneByteOverTheCap)
{
    std::FILE* in = std::tmpfile();
    const std::string big(size_t(SingleInstance::maxPayload()) + 1000, 'x');
    std::fwrite(big.data(), 1, big.size(), in);
    std::rewind(in);
    // The input is 1000 bytes longer than maxPayload, and the result stops exactly there.
    EXPECT_EQ(SingleInstance::readSelection(in).size(), SingleInstance::maxPayload());
    std::fclose(in);
}

TEST_F(SelectionServiceTest, TrayMenu)
{
    int reveals = 0;
    // The tray works on the session and has a reveal callback of its own, so this test counts
    // reveals locally and not in the probe.
    TrayIcon tray(*session, [&] { ++reveals; }, [] {});
    QStringList titles;
    for (QAction* a : tray.menu()->actions()) titles << (a->isSeparator() ? u"-"_qs : a->text());
    EXPECT_EQ(titles, (QStringList{u"Show Hushmark"_qs, u"Protect Clipboard Text"_qs, u"-"_qs, u"Settings…"_qs,
                                   u"Quit Hushmark"_qs}));

    harness.protect(u"Anna"_qs);
    // Restoring is switched on beforehand so that the test can see the clipboard action switch it
    // off.
    session->setRestoring(true);
    harness.clipboard->content = u"from the clipboard"_qs;
    tray.protectClipboardAction()->trigger();
    EXPECT_EQ(reveals, 1);
    EXPECT_FALSE(session->restoring());
    EXPECT_EQ(session->source(), u"from the clipboard"_qs);
}

// The picture must read on a black panel and on a white one: every drawn pixel keeps
// a contrast of at least 3:1 against both.
TEST(TrayIconTest, PictureReadsOnLightAndDarkPanels)
{
    // Relative luminance as WCAG defines it: channel undoes the sRGB curve, and the weights add up
    // to 1, so black gives 0 and white gives 1.
    auto luminance = [](QColor c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const QImage image = TrayIcon::picture().toImage();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels on smoothed edges are partly transparent and take on the panel's colour, so
            // only fully opaque ones are measured.
            if (c.alpha() < 255) continue;
            ++drawn;
            const double l = luminance(c);
            // Contrast is (lighter + 0.05) / (darker + 0.05). Against black this needs a luminance
            // of at least 0.10, against white at most 0.30, so the picture's colours have to lie
            // between the two.
            ASSERT_GE((l + 0.05) / 0.05, 3.0) << "against black";
            ASSERT_GE(1.05 / (l + 0.05), 3.0) << "against white";
        }
    // An empty picture would pass the loop without a single check, so a minimum of drawn pixels is
    // required.
    EXPECT_GT(drawn, 100);
}

TEST_F(SelectionServiceTest, TrayOpensItsMenuOnALeftClickAndTurnsUpWithALateTray)
{
    bool available = false;
    // The last argument tells the icon whether the desktop has a tray; the test flips the flag to
    // play a panel that starts late.
    TrayIcon tray(*session, [] {}, [] {}, nullptr, [&] { return available; });
    QSignalSpy appeared(&tray, &TrayIcon::appeared);
    EXPECT_FALSE(tray.show());
    tray.recheck();
    EXPECT_EQ(appeared.count(), 0);
    available = true;  // a panel with a tray starts
    tray.recheck();
    EXPECT_EQ(appeared.count(), 1);
    tray.recheck();
    EXPECT_EQ(appeared.count(), 1) << "once";

    tray.activate(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(tray.menu()->isVisible());
    // Hidden again first, so that a visible menu after the double click could only come from that
    // click.
    tray.menu()->hide();
    tray.activate(QSystemTrayIcon::DoubleClick);
    EXPECT_FALSE(tray.menu()->isVisible());
}

TEST(MenuIconTest, DrawsTheSquareWithItsCutsAndTheBlock)
{
    const QImage image = MenuIcon::pixmap(Qt::black).toImage();
    ASSERT_EQ(image.size(), QSize(42, 36));
    // Coordinates are in units of two pixels, so the image of 42 by 36 pixels spans 21 by 18
    // units: (19, 11) reads pixel (38, 22), and (0.2, 0.2) the corner pixel (0, 0).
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
