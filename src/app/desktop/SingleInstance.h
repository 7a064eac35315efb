// Keeps one Hushmark per user: the process that holds the instance lock listens on a
// local socket in the user's private runtime folder, and a later `hushmark` or
// `hushmark --protect-selection` hands its request to it and prints the answer.
//
// Only the lock decides which process is the instance: a busy or frozen instance that
// does not answer keeps its socket, and nothing found at the socket's path makes a
// second instance. The lock and the socket live in a 0700 folder of $XDG_RUNTIME_DIR,
// never in the shared temporary folder, so no other user can listen in place of the
// application and receive the selected text; peers of another user are refused too.
#pragma once

#include "app/session/Scheduler.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

class QLocalServer;
class QLocalSocket;

namespace hushmark {

struct InstanceRequest {
    enum class Kind : char { show = 'S', protect = 'P' };
    Kind kind = Kind::show;
    // The selection for protect, as sent: UTF-8, at most maxPayload bytes.
    QByteArray payload;
};

namespace SingleInstance {

// A text of more than this many UTF-8 bytes has more than 150,000 UTF-16 units, so
// nothing beyond it is ever read or sent.
qsizetype maxPayload();

// Why a second process could not reach the instance, for the person who started it.
extern const QString noRuntimeFolder;
extern const QString notAnswering;

// The application's 0700 folder inside the runtime folder (the value of
// XDG_RUNTIME_DIR), created when missing. Empty when the runtime folder is not
// absolute, not a folder, not the user's own or not 0700, or when the application's
// folder is not a private folder of the user: nothing falls back to a shared place.
QString privateFolder(const QByteArray& runtimeDir);
// The socket's path in that folder.
QString socketPath(const QString& folder);

struct Answer {
    enum class Kind {
        noInstance,  // nobody listens: start one
        lost,        // the instance went away before it answered
        answered,
    };
    Kind kind = Kind::noInstance;
    QString error;  // when answered: the error sentence, empty on success
};

// Sends a request to the running instance and waits for its answer. Connecting is
// tried again for `patience`, for an instance that holds the lock but is still starting.
Answer send(const QString& path, const InstanceRequest& request,
            std::chrono::milliseconds patience = std::chrono::milliseconds(0));

// Reads standard input up to one byte past maxPayload(), so an endless stream still ends.
QByteArray readSelection(FILE* input);

} // namespace SingleInstance

// The single-instance guarantee: an advisory lock on a file in the private folder,
// held from construction for the life of the object (so of the process). The lock's
// descriptor is closed on exec, so the processes the instance starts never hold it.
class InstanceLock final {
public:
    explicit InstanceLock(const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process (or another lock object) holds it.
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

class InstanceServer final : public QObject {
    Q_OBJECT
public:
    // Answers a request: call `reply` once, with an error sentence or none. It may be
    // called later (after a prompt) or never, if the server is gone. `requester` is
    // destroyed when the requesting process goes away before its answer.
    using Handler = std::function<void(const InstanceRequest&, std::function<void(std::optional<QString>)> reply,
                                       QObject* requester)>;

    // What a process that connects and sends slowly, or never finishes its request, can
    // hold: a connection whose request is not complete in time is dropped, and one that
    // would pass either cap is refused.
    struct Limits {
        std::chrono::milliseconds requestTime{std::chrono::seconds(5)};
        int incompleteConnections = 16;
        // Across those connections: room for a few requests of the largest size.
        qsizetype bufferedBytes = 4 * SingleInstance::maxPayload();
    };

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    InstanceServer(Handler handler, std::shared_ptr<Scheduler> scheduler, Limits limits, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at path, for the process that holds the InstanceLock: whatever is at the
    // path (a socket left by a crashed instance, a link, a file, an empty folder) is
    // the user's own leftover in the private folder and is replaced. False when the
    // socket can't be made there (a path too long for a socket, a folder that isn't
    // empty).
    bool listen(const QString& path);

    // Connections whose request is still incomplete, and the bytes held for them.
    int incompleteConnections() const { return int(incomplete_.size()); }
    qsizetype bufferedBytes() const { return buffered_; }

private:
    // A request on its way: the header until its length is known, then the payload,
    // with room for all of it reserved once so reading never copies what came before.
    struct Incoming {
        QByteArray header;
        QByteArray payload;
        qsizetype length = -1;  // of the payload, once the header is complete
    };

    void accept();
    void readFrom(QLocalSocket* socket);
    // Reads what the request still lacks; true when it is complete or the socket was dropped.
    bool receive(QLocalSocket* socket, Incoming& incoming);
    void answer(QLocalSocket* socket, InstanceRequest request);
    void release(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    Handler handler_;
    std::shared_ptr<Scheduler> scheduler_;
    Limits limits_;
    QLocalServer* server_;
    std::unordered_map<QLocalSocket*, Incoming> incomplete_;
    qsizetype buffered_ = 0;
};

} // namespace hushmark
