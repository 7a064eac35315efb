// HTTPS transfers of the updater: TLS verification always on, no redirect followed,
// every body bounded in size and every transfer in time.
#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace hushmark {

struct UpdateNetworkOptions {
    // Certificates to trust instead of the system's; empty: the system's.
    QList<QSslCertificate> trusted;
    // Where a request really connects. The certificate is still checked against the
    // requested host, so tests can serve a named host from a loopback address.
    std::function<QUrl(const QUrl&)> route;
    // A transfer that makes no progress for this long fails.
    std::chrono::milliseconds timeout{60'000};
};

class UpdateNetwork final : public QObject {
    Q_OBJECT
public:
    using Options = UpdateNetworkOptions;

    explicit UpdateNetwork(Options options = {}, QObject* parent = nullptr);
    ~UpdateNetwork() override;

    // The body of a 200 answer of at most `limit` bytes; none for anything else.
    void fetch(const QUrl& url, qint64 limit, std::function<void(std::optional<QByteArray>)> done);
    // Writes the body of a 200 answer into `file`; true only when it was exactly
    // `length` bytes. The file must stay open until `done` is called.
    void download(const QUrl& url, qint64 length, QFile& file, std::function<void(bool)> done);

private:
    QNetworkReply* get(const QUrl& url);

    Options options_;
    QNetworkAccessManager* manager_;
};

} // namespace hushmark
