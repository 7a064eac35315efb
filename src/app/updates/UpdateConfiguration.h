// Whether this build may update itself, and which feed and archives it accepts. The six
// update settings come from the update information built into the binary; they are
// accepted only when they describe a strictly secured channel. Pure functions: nothing
// here is stored or logged.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <string_view>

namespace hushmark {

class UpdateConfiguration {
public:
    // The names of the six settings in the update information, in the order checked.
    struct Keys {
        static constexpr const char* feed = "feedURL";
        static constexpr const char* publicKey = "publicEd25519Key";
        static constexpr const char* verifyBeforeExtraction = "verifyBeforeExtraction";
        static constexpr const char* requireSignedFeed = "requireSignedFeed";
        static constexpr const char* signedFeedFailureExpiration = "signedFeedFailureExpiration";
        static constexpr const char* installerLauncher = "installerLauncher";
    };

    // A configuration from the update information (a JSON object), or none when any
    // setting is missing, of another type or refused.
    static std::optional<UpdateConfiguration> fromInfo(std::string_view info);
    // The same for the information built into this binary.
    static std::optional<UpdateConfiguration> fromBuild();

    // An https feed address on an ordinary named host outside the denied domains,
    // whose path ends in ".xml"; none otherwise.
    static std::optional<QUrl> feedURL(const QString& text);

    // Whether an update's archive may be downloaded: installation type "application",
    // a secure address on the feed's host, an ".appimage" or ".zip" file.
    bool permitsArchive(const QUrl& archive, const QString& installationType) const;

    // The downloads page; none when the build names no https address for it.
    static const std::optional<QUrl>& alphaDownloads();

    const QUrl& feed() const { return feed_; }
    // The 32 raw bytes of the Ed25519 key that signs the feed and every archive.
    const QByteArray& publicKey() const { return publicKey_; }

    // The last path component's extension as the URL's own rule gives it: trailing
    // slashes ignored, none for a name that only starts with a dot.
    static QString pathExtension(const QUrl& url);

private:
    UpdateConfiguration(QUrl feed, QByteArray publicKey) : feed_(std::move(feed)), publicKey_(std::move(publicKey)) {}

    static std::optional<QUrl> secureComponents(const QString& text);

    QUrl feed_;
    QByteArray publicKey_;
};

} // namespace hushmark
