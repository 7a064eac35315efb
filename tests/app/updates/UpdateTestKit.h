// What the update tests build at run time: Ed25519 keys that sign feeds and archives, a
// self-signed TLS certificate for made-up host names, and a loopback HTTPS server that
// answers GET requests from a table of paths. Nothing here reaches beyond 127.0.0.1.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>

#include <memory>

class QSslServer;
struct evp_pkey_st;

namespace hushmark::testing {

class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const;  // 32 raw bytes
    QByteArray sign(const QByteArray& message) const;  // 64 raw bytes

private:
    evp_pkey_st* key_;
};

// A feed document with the signature trailer appended.
QByteArray signedFeed(const QByteArray& xml, const SigningKey& key);

// One feed item.
QByteArray feedItem(const QString& version, const QString& url, qint64 length, const QByteArray& signature,
                    const QString& installationType = QStringLiteral("application"));
QByteArray feedDocument(const QList<QByteArray>& items);

struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
};
// Self-signed, for the given DNS names, valid from an hour ago for a day.
TestCertificate makeCertificate(const QStringList& names);

class LoopbackServer {
public:
    explicit LoopbackServer(const TestCertificate& tls);
    ~LoopbackServer();

    quint16 port() const;
    // Body served with status 200 for a path.
    void serve(const QString& path, const QByteArray& body) { bodies_[path] = body; }
    // Every path requested so far.
    const QStringList& requests() const { return requests_; }

private:
    std::unique_ptr<QSslServer> server_;
    QMap<QString, QByteArray> bodies_;
    QStringList requests_;
};

} // namespace hushmark::testing
