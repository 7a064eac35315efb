/*
 * Carries one request and one answer between two processes over a local socket. The client side
 * frames the request, writes it and blocks until a whole answer or a disconnect. The server side
 * collects bytes for each connection until a frame is complete, hands the request to the handler
 * and writes the reply whenever the handler calls back. Both directions use the same frame layout
 * and size limit, so a change to either must be made for both ends.
 */
#include "app/SingleInstance.h"

#include "documents/BatchExport.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hushmark {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr qsizetype kHeaderSize = 5;  // kind, then the payload's length (32-bit big endian)
constexpr char kAnswerOk = 'K';
constexpr char kAnswerError = 'E';

// Kind 'P' with the payload "ab" becomes seven bytes: 'P', 0, 0, 0, 2, 'a', 'b'.
QByteArray frame(char kind, const QByteArray& payload)
{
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
    // Checked as soon as the header is there, before the payload has been collected. An empty
    // result alone means that more bytes are needed; tooLarge tells the caller that waiting is
    // pointless.
    if (qsizetype(length) > limit) {
        *tooLarge = true;
        return std::nullopt;
    }
    if (buffer.size() < kHeaderSize + qsizetype(length)) return std::nullopt;
    std::pair<char, QByteArray> out{buffer[0], buffer.mid(kHeaderSize, length)};
    buffer.remove(0, kHeaderSize + length);
    return out;
}

// Asks the kernel who is at the other end, so the answer does not depend on anything the peer
// sends. A failed lookup counts as another user.
bool sameUser(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == getuid();
}

// The folder must be ours alone: a real directory (not a link), owned by us, 0700.
bool privateFolder(const QByteArray& path)
{
    // An existing folder is the normal case after the first run; the checks below decide whether
    // it will do.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info{};
    // lstat does not follow links, so a link fails the directory test even when it points to a
    // directory.
    if (lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return false;
    if ((info.st_mode & 0777) != 0700 && chmod(path.constData(), 0700) != 0) return false;
    return true;
}

} // namespace

namespace SingleInstance {

qsizetype maxPayload()
{
    // One UTF-16 unit takes at most three UTF-8 bytes.
    return 3 * qsizetype(BatchExport::textLimit) + 1;
}

QString socketPath()
{
    // Qt checks that the runtime folder is the user's own and 0700.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) return {};
    const QString folder = QDir(runtime).filePath(QStringLiteral("hushmark"));
    if (!privateFolder(QFile::encodeName(folder))) return {};
    return QDir(folder).filePath(QStringLiteral("instance"));
}

Answer send(const QString& path, const InstanceRequest& request)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // A default Answer has the kind noInstance, which tells the caller to start one.
    if (!socket.waitForConnected(kConnectTimeoutMs)) return {};
    // Cut here because the server drops a longer frame without answering it.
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
        if (tooLarge || !socket.waitForReadyRead(-1)) return {Answer::Kind::lost, {}};
        buffer += socket.readAll();
    }
}

QByteArray readSelection(FILE* input)
{
    QByteArray bytes;
    char chunk[65536];
    while (bytes.size() < maxPayload()) {
        // The last read shrinks to what is left, so the total never passes maxPayload(). End of
        // input and a read error both give 0 and end the loop.
        const size_t want = size_t(std::min<qsizetype>(sizeof chunk, maxPayload() - bytes.size()));
        const size_t got = fread(chunk, 1, want, input);
        if (got == 0) break;
        bytes.append(chunk, qsizetype(got));
    }
    return bytes;
}

} // namespace SingleInstance

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this))
{
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer()
{
    server_->close();
}

bool InstanceServer::listen(const QString& path)
{
    if (path.isEmpty()) return false;
    // With access options Qt binds elsewhere and renames the socket into place, which
    // would silently take the path from a running instance: ask first.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(kConnectTimeoutMs)) return false;
    if (server_->listen(path)) return true;
    // Any other error leaves the file at the path alone.
    if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
    // Nobody answered: a crashed instance left the file.
    QLocalServer::removeServer(path);
    return server_->listen(path);
}

void InstanceServer::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!sameUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes that arrived before readyRead was connected might not be signalled again. With
        // nothing there yet, this call just stores an empty buffer.
        readFrom(socket);
    }
}

// May run many times for one request. The partial frame and the done mark are properties of the
// socket, so they need no table here and vanish with the connection.
void InstanceServer::readFrom(QLocalSocket* socket)
{
    auto buffer = socket->property("hm_buffer").toByteArray() + socket->readAll();
    if (socket->property("hm_done").toBool()) return;
    bool tooLarge = false;
    auto received = takeFrame(buffer, SingleInstance::maxPayload(), &tooLarge);
    if (tooLarge) {
        socket->abort();
        return;
    }
    if (!received) {
        socket->setProperty("hm_buffer", buffer);
        return;
    }
    socket->setProperty("hm_buffer", QByteArray());
    // Set before the handler runs: a prompt opened there can process further readyRead signals,
    // which must not start a second request on this connection.
    socket->setProperty("hm_done", true);
    InstanceRequest request;
    // A kind byte other than 'P' counts as show.
    request.kind = received->first == char(InstanceRequest::Kind::protect) ? InstanceRequest::Kind::protect
                                                                          : InstanceRequest::Kind::show;
    request.payload = received->second;
    QPointer<QLocalSocket> guard(socket);
    // The reply may come long after the client has left and its socket was deleted; the guard is
    // null by then and the answer is dropped.
    handler_(request, [guard](std::optional<QString> error) {
        if (!guard) return;
        guard->write(error ? frame(kAnswerError, error->toUtf8()) : frame(kAnswerOk, {}));
        guard->flush();
        guard->disconnectFromServer();
    });
}

} // namespace hushmark
