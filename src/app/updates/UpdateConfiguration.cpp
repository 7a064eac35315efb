/*
 * Decides whether the built-in update settings describe an acceptable channel, and then which
 * archives that channel may deliver. fromInfo() passes JSON text through one check after another
 * and stops at the first failure, so an object made this way has a checked feed address and key.
 * Feed and archive addresses share the rules of secureComponents(); feedURL() adds host and file
 * type rules, and permitsArchive() ties the archive to the feed's host. No failure is explained to
 * the caller: the result is simply none or false.
 */
#include "app/updates/UpdateConfiguration.h"

#include "app/updates/BuildSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace hushmark {

namespace {

constexpr qsizetype maximumAddressBytes = 2048;

// The authority as written: QUrl cannot represent an empty user ("https://@host/"), so
// user information is recognised by any "@" between "//" and the path.
QStringView rawAuthority(const QString& text)
{
    const qsizetype start = text.indexOf(QLatin1String("//"));
    if (start < 0) return {};
    QStringView rest = QStringView(text).mid(start + 2);
    const auto end = std::find_if(rest.begin(), rest.end(), [](QChar c) { return c == u'/' || c == u'?' || c == u'#'; });
    return rest.first(end - rest.begin());
}

QString lowerHost(const QUrl& url)
{
    return url.host(QUrl::FullyEncoded).toLower();
}

// Matches a domain and its subdomains but not names that merely end alike: an entry "example.com"
// covers "a.example.com", not "myexample.com". The comparison is case-sensitive, so the host must
// come from lowerHost().
bool isDenied(const QString& host)
{
    return std::any_of(UpdateBuildSettings::deniedDomains.begin(), UpdateBuildSettings::deniedDomains.end(),
                       [&](std::string_view domain) {
                           const QString d = QString::fromUtf8(domain.data(), qsizetype(domain.size()));
                           return host == d || host.endsWith(u'.' + d);
                       });
}

// Strict base64 of exactly 32 bytes, in canonical form, not all zero.
std::optional<QByteArray> decodedKey(const nlohmann::json& value)
{
    if (!value.is_string()) return std::nullopt;
    const QByteArray text = QByteArray::fromStdString(value.get<std::string>());
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // 32 bytes encode to 44 characters. Encoding the result again and comparing refuses other
    // spellings of the same bytes, such as one without padding.
    if (!decoded || decoded.decoded.size() != 32 || decoded.decoded.toBase64() != text) return std::nullopt;
    if (std::all_of(decoded.decoded.begin(), decoded.decoded.end(), [](char c) { return c == 0; })) return std::nullopt;
    return decoded.decoded;
}

// The type must be boolean; 1 or "true" does not count, nor does a missing setting.
bool isTrue(const nlohmann::json& info, const char* key)
{
    const auto it = info.find(key);
    return it != info.end() && it->is_boolean() && it->get<bool>();
}

bool isIntegerZero(const nlohmann::json& info, const char* key)
{
    // Only an integer passes: 0.0, false and "0" are refused.
    const auto it = info.find(key);
    return it != info.end() && it->is_number_integer() && it->get<long long>() == 0;
}

} // namespace

std::optional<QUrl> UpdateConfiguration::secureComponents(const QString& text)
{
    if (text.toUtf8().size() > maximumAddressBytes) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    if (url.scheme().toLower() != QLatin1String("https")) return std::nullopt;
    const QString host = url.host(QUrl::FullyEncoded);
    // "example.com." names the same host as "example.com" but would miss the text comparisons in
    // isDenied() and permitsArchive().
    if (host.isEmpty() || host.endsWith(u'.')) return std::nullopt;
    // -1 means the address names no port; 443 spells out the https default.
    if (url.port() != -1 && url.port() != 443) return std::nullopt;
    if (rawAuthority(text).contains(u'@') || !url.userInfo().isEmpty()) return std::nullopt;
    if (url.hasQuery() || url.hasFragment()) return std::nullopt;
    return url;
}

std::optional<QUrl> UpdateConfiguration::feedURL(const QString& text)
{
    const auto url = secureComponents(text);
    if (!url) return std::nullopt;
    const QString host = lowerHost(*url);
    const QByteArray bytes = host.toUtf8();
    // Requires a dot and at least one letter, which refuses "localhost" and plain IPv4 addresses
    // such as 192.168.0.1.
    if (!host.contains(u'.') || std::none_of(bytes.begin(), bytes.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return std::nullopt;
    if (isDenied(host)) return std::nullopt;
    if (!url->isValid()) return std::nullopt;
    if (pathExtension(*url).toLower() != QLatin1String("xml")) return std::nullopt;
    return url;
}

std::optional<UpdateConfiguration> UpdateConfiguration::fromInfo(std::string_view info)
{
    // With exceptions off, malformed text yields a discarded value, which is not an object and so
    // fails the next test.
    const nlohmann::json json = nlohmann::json::parse(info, nullptr, false);
    if (!json.is_object()) return std::nullopt;

    const auto feedEntry = json.find(Keys::feed);
    // The type test must precede get(), which throws on a mismatch.
    if (feedEntry == json.end() || !feedEntry->is_string()) return std::nullopt;
    auto feed = feedURL(QString::fromStdString(feedEntry->get<std::string>()));
    if (!feed) return std::nullopt;

    const auto keyEntry = json.find(Keys::publicKey);
    if (keyEntry == json.end()) return std::nullopt;
    auto key = decodedKey(*keyEntry);
    if (!key) return std::nullopt;

    if (!isTrue(json, Keys::verifyBeforeExtraction) || !isTrue(json, Keys::requireSignedFeed)) return std::nullopt;
    if (!isIntegerZero(json, Keys::signedFeedFailureExpiration)) return std::nullopt;
    if (!isTrue(json, Keys::installerLauncher)) return std::nullopt;
    return UpdateConfiguration(std::move(*feed), std::move(*key));
}

std::optional<UpdateConfiguration> UpdateConfiguration::fromBuild()
{
    return fromInfo(UpdateBuildSettings::info);
}

bool UpdateConfiguration::permitsArchive(const QUrl& archive, const QString& installationType) const
{
    if (installationType != QLatin1String("application")) return false;
    // The archive address comes from a feed item, so it passes the same rules as the feed address
    // before its host is compared.
    const auto url = secureComponents(archive.toString(QUrl::FullyEncoded));
    if (!url) return false;
    const QString host = lowerHost(*url);
    const QString feedHost = lowerHost(feed_);
    if (host.isEmpty() != feedHost.isEmpty()) return false;
    // The hosts must be equal: with a feed on updates.example.com, an archive on cdn.example.com
    // or on a subdomain of the feed's host is refused.
    if (host != feedHost) return false;
    const QString extension = pathExtension(*url).toLower();
    return extension == QLatin1String("appimage") || extension == QLatin1String("zip");
}

const std::optional<QUrl>& UpdateConfiguration::alphaDownloads()
{
    // Worked out on the first call and kept, so the returned reference stays valid for later
    // callers.
    static const std::optional<QUrl> page = []() -> std::optional<QUrl> {
        const QUrl url(QString::fromUtf8(UpdateBuildSettings::alphaDownloads.data(),
                                         qsizetype(UpdateBuildSettings::alphaDownloads.size())),
                       QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return std::nullopt;
        return url;
    }();
    return page;
}

QString UpdateConfiguration::pathExtension(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.endsWith(u'/')) path.chop(1);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // -1 is a name without a dot and 0 one that starts with its only dot. "/a/feed.XML/" gives
    // "XML", while ".xml" and "feed." give nothing. Case is kept, so callers lower it before
    // comparing.
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot + 1);
}

} // namespace hushmark
