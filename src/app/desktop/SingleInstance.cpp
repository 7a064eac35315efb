/*
 * Provides a lock file that one process can hold and a local socket over which others send it a
 * request and wait for the answer. Both directions use the same frame of kind, length and payload.
 * send() writes one frame and blocks until one comes back. On the other side accept() admits a
 * connection, readFrom() and receive() collect its frame piece by piece, and answer() gives it to
 * the handler, whose reply ends the connection. incomplete_ and buffered_ track unfinished
 * requests, and release() gives their share back.
 */
#include "app/desktop/SingleInstance.h"

#include "core/documents/BatchExport.h"
#include "core/files/FileSystem.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QtEndian>

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hushmark {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kRetryPauseMs = 200;
constexpr qsizetype kHeaderSize = 5;  // kind, then the payload's length (32-bit big endian)
constexpr char kAnswerOk = 'K';
constexpr char kAnswerError = 'E';
constexpr qint64 kReadAhead = 64 * 1024;

QByteArray frame(char kind, const QByteArray& payload)
{
    // A payload of "abc" gives 8 bytes: the kind, then 0, 0, 0, 3 and the three letters.
    QByteArray bytes(kHeaderSize, '\0');
    bytes[0] = kind;
    qToBigEndian<quint32>(quint32(payload.size()), bytes.data() + 1);
    return bytes + payload;
}

// A complete frame at the start of buffer: its kind and payload; none while incomplete.
std::optional<std::pair<char, QByteArray>> takeFrame(QByteArray& buffer, qsizetype limit, bool* tooLarge)
{
    if (buffer.size() < kHeaderSize) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer.constData() + 1);
    if (qsizetype(length) > limit) {
        *tooLarge = true;
        return std::nullopt;
    }
    if (buffer.size() < kHeaderSize + qsizetype(length)) return std::nullopt;
    std::pair<char, QByteArray> out{buffer[0], buffer.mid(kHeaderSize, length)};
    buffer.remove(0, kHeaderSize + length);
    return out;
}

bool sameUser(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

// A real directory (not a link), owned by us, readable by nobody else.
bool ownPrivateDirectory(const QByteArray& path)
{
    struct stat info{};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 0777) == 0700;
}

} // namespace

namespace SingleInstance {

const QString noRuntimeFolder = QStringLiteral(
    "Hushmark needs a private runtime folder: XDG_RUNTIME_DIR must name an absolute folder that belongs to you "
    "and that only you can open (mode 0700).");
const QString notAnswering =
    QStringLiteral("Hushmark is already running but does not answer. Try again in a moment.");

QString privateFolder(const QByteArray& runtimeDir)
{
    // The runtime folder is refused rather than repaired: it is the session's, and a
    // wrong one may be a place other users can reach.
    if (!runtimeDir.startsWith('/') || !ownPrivateDirectory(runtimeDir)) return {};
    const QByteArray folder = runtimeDir + "/hushmark";
    if (FileSystem::makePrivateFolder(folder.constData()) != 0) return {};
    return QFile::decodeName(folder);
}

QString socketPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("instance"));
}

// The one extra byte lets a cut-off text be told from one that just fits, which
// SelectionService::handle() relies on.
qsizetype maxPayload()
{
    // One UTF-16 unit takes at most three UTF-8 bytes.
    return 3 * qsizetype(BatchExport::textLimit) + 1;
}

Answer send(const QString& path, const InstanceRequest& request, std::chrono::milliseconds patience)
{
    QLocalSocket socket;
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(kConnectTimeoutMs)) break;
        socket.abort();
        // The time limit is checked only after a failed attempt, so one attempt is made even with
        // no patience at all.
        if (std::chrono::steady_clock::now() >= giveUp) return {};
        QThread::msleep(kRetryPauseMs);
    }
    // Cut to the most the server accepts; a longer frame would be dropped there without an answer.
    socket.write(frame(char(request.kind), request.payload.left(maxPayload())));
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(-1)) return {Answer::Kind::lost, {}};
    // The answer may wait for the user's decision in a prompt: no time limit.
    QByteArray buffer;
    for (;;) {
        bool tooLarge = false;
        if (auto answer = takeFrame(buffer, maxPayload(), &tooLarge)) {
            if (answer->first == kAnswerOk) return {Answer::Kind::answered, {}};
            return {Answer::Kind::answered, QString::fromUtf8(answer->second)};
        }
        // lost differs from the empty answer above: a connection existed, so the request may have
        // arrived.
        if (tooLarge || !socket.waitForReadyRead(-1)) return {Answer::Kind::lost, {}};
        buffer += socket.readAll();
    }
}

QByteArray readSelection(FILE* input)
{
    QByteArray bytes;
    char chunk[65536];
    while (bytes.size() < maxPayload()) {
        const size_t want = size_t(std::min<qsizetype>(sizeof chunk, maxPayload() - bytes.size()));
        const size_t got = fread(chunk, 1, want, input);
        if (got == 0) break;
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

} // namespace SingleInstance

InstanceLock::InstanceLock(const QString& folder)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("lock")));
    // O_CLOEXEC keeps the descriptor out of programs this process starts; one that inherited it
    // would hold the lock after this process ended. O_NOFOLLOW refuses a link in place of the
    // file.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return;
    // flock belongs to this open file: a second open, in this process or another, is
    // refused while this one lives, and the kernel drops it when the process ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

InstanceLock::~InstanceLock()
{
    // Closing gives up the lock. The file stays, because removing it would let one process lock
    // the deleted file while another locks a new one of the same name.
    if (fd_ >= 0) ::close(fd_);
}

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : InstanceServer(std::move(handler), Scheduler::timers(), Limits{}, parent)
{
}

InstanceServer::InstanceServer(Handler handler, std::shared_ptr<Scheduler> scheduler, Limits limits, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), scheduler_(std::move(scheduler)), limits_(limits),
      server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer()
{
    // The connected functions use incomplete_ and buffered_, and those members are gone by the
    // time QObject deletes its children.
    server_->close();
    // Its connections go while what they refer to is still here.
    delete server_;
}

bool InstanceServer::listen(const QString& path)
{
    if (path.isEmpty()) return false;
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info{};
    // Whatever stands at the path is removed first. lstat keeps to the entry itself, so a link
    // goes and its target stays; a directory with content makes rmdir fail and listen() return
    // false.
    if (lstat(bytes.constData(), &info) == 0) {
        const int removed = S_ISDIR(info.st_mode) ? rmdir(bytes.constData()) : unlink(bytes.constData());
        if (removed != 0) return false;
    }
    return server_->listen(path);
}

void InstanceServer::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!sameUser(socket) || incompleteConnections() >= limits_.incompleteConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        incomplete_.emplace(socket, Incoming{});
        // Bounds what the socket itself reads ahead of the request.
        socket->setReadBufferSize(kReadAhead);
        // Both this signal and destroyed() release the entry; the second finds nothing and
        // returns, so the bytes are given back once.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            release(socket);
            socket->deleteLater();
        });
        connect(socket, &QObject::destroyed, this, [this, socket] { release(socket); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        QPointer<QLocalSocket> guard(socket);
        // The limit covers the sending of the request only. Once that is complete the entry is
        // gone and the timer does nothing, so the user may take any time over a prompt.
        scheduler_->after(limits_.requestTime, socket, [this, guard] {
            if (guard && incomplete_.contains(guard.data())) drop(guard.data());
        });
        // Data may have arrived before readyRead was connected, and no signal would follow for it.
        readFrom(socket);
    }
}

void InstanceServer::readFrom(QLocalSocket* socket)
{
    const auto found = incomplete_.find(socket);
    if (found == incomplete_.end()) {
        // After its request, a requester has nothing more to say.
        socket->skip(socket->bytesAvailable());
        return;
    }
    Incoming& incoming = found->second;
    // The second test catches a connection that receive() dropped: incoming then refers to an
    // erased entry.
    if (!receive(socket, incoming) || !incomplete_.contains(socket)) return;
    InstanceRequest request;
    request.kind = incoming.header[0] == char(InstanceRequest::Kind::protect) ? InstanceRequest::Kind::protect
                                                                              : InstanceRequest::Kind::show;
    request.payload = std::move(incoming.payload);
    // The payload was moved out first, since release() erases the entry. Releasing before the
    // handler runs means a request waiting for its answer no longer takes up a connection slot or
    // buffer space.
    release(socket);
    answer(socket, std::move(request));
}

bool InstanceServer::receive(QLocalSocket* socket, Incoming& incoming)
{
    if (incoming.length < 0) {
        const QByteArray more = socket->read(kHeaderSize - incoming.header.size());
        incoming.header += more;
        buffered_ += more.size();
        if (incoming.header.size() < kHeaderSize) return false;
        const qsizetype length = qFromBigEndian<quint32>(incoming.header.constData() + 1);
        // The announced length counts in full before any payload is read, so all unfinished
        // requests share one limit. With 90 of 100 bytes taken, a request announcing 11 is
        // dropped.
        if (length > SingleInstance::maxPayload() || buffered_ + length > limits_.bufferedBytes) {
            drop(socket);
            return true;
        }
        incoming.length = length;
        incoming.payload.reserve(length);
        buffered_ += length;
    }
    const qsizetype have = incoming.payload.size();
    const qsizetype want = std::min(incoming.length - have, socket->bytesAvailable());
    if (want > 0) {
        incoming.payload.resize(have + want);
        const qint64 got = socket->read(incoming.payload.data() + have, want);
        // read() can give fewer bytes than asked, or -1. Shrinking to what came keeps size() the
        // count of real bytes, on which the next call and the completeness test build.
        incoming.payload.resize(have + std::max<qint64>(got, 0));
    }
    return incoming.payload.size() == incoming.length;
}

void InstanceServer::answer(QLocalSocket* socket, InstanceRequest request)
{
    QPointer<QLocalSocket> guard(socket);
    handler_(
        request,
        [guard](std::optional<QString> error) {
            if (!guard) return;
            guard->write(error ? frame(kAnswerError, error->toUtf8()) : frame(kAnswerOk, {}));
            guard->flush();
            // Pending bytes are still written before the socket closes; disconnected() then has it
            // deleted.
            guard->disconnectFromServer();
        },
        socket);
}

// Forgets a connection's incomplete request and frees what was held for it.
void InstanceServer::release(QLocalSocket* socket)
{
    const auto found = incomplete_.find(socket);
    if (found == incomplete_.end()) return;
    // A header cut short after 3 bytes gives back 3, since length is still negative; a full header
    // announcing 100 bytes gives back 105.
    buffered_ -= found->second.header.size() + std::max<qsizetype>(found->second.length, 0);
    incomplete_.erase(found);
}

void InstanceServer::drop(QLocalSocket* socket)
{
    release(socket);
    socket->abort();
    socket->deleteLater();
}

} // namespace hushmark
