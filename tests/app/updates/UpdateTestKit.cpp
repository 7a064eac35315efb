#include "updates/UpdateTestKit.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <stdexcept>

namespace hushmark::testing {

namespace {

QByteArray pem(const std::function<int(BIO*)>& write)
{
    BIO* bio = BIO_new(BIO_s_mem());
    if (write(bio) != 1) throw std::runtime_error("PEM output failed");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, size);
    BIO_free(bio);
    return out;
}

} // namespace

SigningKey::SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!key_) throw std::runtime_error("Ed25519 key generation failed");
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(key_);
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(32, '\0');
    std::size_t size = 32;
    EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &size);
    return raw;
}

QByteArray SigningKey::sign(const QByteArray& message) const
{
    QByteArray signature(64, '\0');
    std::size_t size = 64;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.constData()), std::size_t(message.size()));
    EVP_MD_CTX_free(context);
    return signature;
}

QByteArray signedFeed(const QByteArray& xml, const SigningKey& key)
{
    return xml + "<!-- hm-signature: " + key.sign(xml).toBase64() + " -->\n";
}

QByteArray feedItem(const QString& version, const QString& url, qint64 length, const QByteArray& signature,
                    const QString& installationType)
{
    return QStringLiteral("<item><title>Hushmark %1</title><version>%1</version>"
                          "<description>Notes for %1 &amp; more</description>"
                          "<enclosure url=\"%2\" length=\"%3\" signature=\"%4\" installationType=\"%5\"/></item>")
        .arg(version, url, QString::number(length), QString::fromLatin1(signature.toBase64()), installationType)
        .toUtf8();
}

QByteArray feedDocument(const QList<QByteArray>& items)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"><channel><title>Hushmark</title>";
    for (const QByteArray& item : items) xml += item;
    return xml + "</channel></rss>\n";
}

TestCertificate makeCertificate(const QStringList& names)
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* x509 = X509_new();
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
    X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509), 86400);
    X509_set_pubkey(x509, key);
    X509_NAME* name = X509_get_subject_name(x509);
    const QByteArray common = names.first().toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common.constData()), -1, -1, 0);
    X509_set_issuer_name(x509, name);
    X509V3_CTX context;
    X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
    const QByteArray alternatives = (QStringLiteral("DNS:") + names.join(QStringLiteral(",DNS:"))).toUtf8();
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, alternatives.constData()},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(x509, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(x509, key, EVP_sha256());
    TestCertificate out;
    out.certificate = QSslCertificate(pem([&](BIO* b) { return PEM_write_bio_X509(b, x509); }));
    out.key = QSslKey(pem([&](BIO* b) { return PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); }),
                      QSsl::Ec);
    X509_free(x509);
    EVP_PKEY_free(key);
    return out;
}

LoopbackServer::LoopbackServer(const TestCertificate& tls) : server_(std::make_unique<QSslServer>())
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tls.certificate);
    configuration.setPrivateKey(tls.key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_->setSslConfiguration(configuration);
    server_->setHandshakeTimeout(5000);
    if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("loopback server did not start");
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                if (!request->contains("\r\n\r\n")) return;
                const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
                const QString path = line.size() > 1 ? QString::fromUtf8(line[1]) : QString();
                requests_.append(path);
                const auto body = bodies_.find(path);
                const QByteArray status = body == bodies_.end() ? "404 Not Found" : "200 OK";
                const QByteArray content = body == bodies_.end() ? QByteArray() : *body;
                socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(content.size()) +
                              "\r\nConnection: close\r\n\r\n" + content);
                socket->disconnectFromHost();
            });
        }
    });
}

LoopbackServer::~LoopbackServer() = default;

quint16 LoopbackServer::port() const
{
    return server_->serverPort();
}

} // namespace hushmark::testing
