// Keeps one Hushmark per user: the first process listens on a local socket in the
// user's private runtime folder, and a later `hushmark` or `hushmark --protect-selection`
// hands its request to it and prints the answer.
//
// The socket lives in a 0700 folder of $XDG_RUNTIME_DIR, never in the shared temporary
// folder, so no other user can listen in place of the application and receive the
// selected text; peers of another user are refused as well.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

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

// The socket's path; creates its 0700 folder. Empty when there is no private runtime
// folder to put it in.
QString socketPath();

struct Answer {
    enum class Kind {
        noInstance,  // nobody listens: start one
        lost,        // the instance went away before it answered
        answered,
    };
    Kind kind = Kind::noInstance;
    QString error;  // when answered: the error sentence, empty on success
};

// Sends a request to the running instance and waits for its answer.
Answer send(const QString& path, const InstanceRequest& request);

// Reads standard input up to one byte past maxPayload(), so an endless stream still ends.
QByteArray readSelection(FILE* input);

} // namespace SingleInstance

class InstanceServer final : public QObject {
    Q_OBJECT
public:
    // Answers a request: call `reply` once, with an error sentence or none. It may be
    // called later (after a prompt) or never, if the server is gone.
    using Handler = std::function<void(const InstanceRequest&, std::function<void(std::optional<QString>)> reply)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at path; a socket file left by a crashed instance is replaced, one that
    // answers is not. False when another instance listens or the socket can't be made.
    bool listen(const QString& path);

private:
    void accept();
    void readFrom(QLocalSocket* socket);

    Handler handler_;
    QLocalServer* server_;
};

} // namespace hushmark
