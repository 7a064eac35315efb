/*
 * Fetches small bodies into memory and streams large ones into a file, both through get(), which
 * builds the HTTPS request. Bytes are taken as they arrive and counted against a limit, and the
 * finished handler drains the rest and reports once through `done`. When get() refuses an address,
 * `done` runs before the call returns; otherwise it runs later, from the reply's signals.
 */
#include "app/updates/UpdateNetwork.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>

namespace hushmark {

namespace {

// With redirects left unfollowed, a 302 can finish without a network error, so the status must be
// exactly 200 as well.
bool succeeded(QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::NoError &&
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

} // namespace

UpdateNetwork::UpdateNetwork(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), manager_(new QNetworkAccessManager(this))
{
}

UpdateNetwork::~UpdateNetwork() = default;

QNetworkReply* UpdateNetwork::get(const QUrl& url)
{
    if (url.scheme() != QLatin1String("https")) return nullptr;
    const QUrl target = options_.route ? options_.route(url) : url;
    // The route may change the address but not the scheme, so a rerouted request cannot fall back
    // to plain HTTP.
    if (target.scheme() != QLatin1String("https")) return nullptr;
    QNetworkRequest request(target);
    if (target.host() != url.host()) request.setPeerVerifyName(url.host());
    // A redirect would leave the addresses the update rules accepted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(options_.timeout.count()));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options_.trusted.isEmpty()) tls.setCaCertificates(options_.trusted);
    request.setSslConfiguration(tls);
    return manager_->get(request);
}

void UpdateNetwork::fetch(const QUrl& url, qint64 limit, std::function<void(std::optional<QByteArray>)> done)
{
    QNetworkReply* reply = get(url);
    if (!reply) return done(std::nullopt);
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge, limit] {
        // Asking for one byte more than allowed is enough to notice an oversized body: with a
        // limit of 10, at most 11 bytes are held, and the eleventh triggers the abort. The flag is
        // set before abort() because that emits finished at once, and its handler reads the flag.
        body->append(reply->read(limit + 1 - body->size()));
        if (body->size() > limit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, tooLarge, limit, done = std::move(done)] {
        reply->deleteLater();
        if (!*tooLarge && succeeded(reply)) body->append(reply->read(limit + 1 - body->size()));
        if (*tooLarge || !succeeded(reply) || body->size() > limit) return done(std::nullopt);
        done(std::move(*body));
    });
}

void UpdateNetwork::download(const QUrl& url, qint64 length, QFile& file, std::function<void(bool)> done)
{
    QNetworkReply* reply = get(url);
    if (!reply) return done(false);
    auto written = std::make_shared<qint64>(0);
    auto failed = std::make_shared<bool>(false);
    // Shared by both handlers. Bytes reach the file before the status is judged, so its content
    // means nothing until `done` reports true. A read takes at most 1 MiB, or one byte past the
    // declared length, which marks the body as too long.
    auto drain = [reply, written, failed, length, &file] {
        while (!*failed && reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->read(std::min<qint64>(qint64(1) << 20, length + 1 - *written));
            if (chunk.isEmpty()) break;
            *written += chunk.size();
            if (*written > length || file.write(chunk) != chunk.size()) {
                *failed = true;
                reply->abort();
            }
        }
    };
    connect(reply, &QNetworkReply::readyRead, reply, drain);
    connect(reply, &QNetworkReply::finished, this, [reply, written, failed, length, &file, drain, done = std::move(done)] {
        reply->deleteLater();
        if (succeeded(reply)) drain();
        // A short body fails here, a long one already in drain. The flush matters because the
        // caller next examines the file through its size and a mapping.
        done(!*failed && succeeded(reply) && *written == length && file.flush());
    });
}

} // namespace hushmark
