#include "app/updates/BuildSettings.h"
#include "app/updates/UpdateConfiguration.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using Keys = UpdateConfiguration::Keys;

QString denied(int i)
{
    const auto d = UpdateBuildSettings::deniedDomains.at(std::size_t(i));
    return QString::fromUtf8(d.data(), qsizetype(d.size()));
}

QString key(QByteArray bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

nlohmann::json validInfo()
{
    return {{Keys::feed, "https://updates.example.com/appcast.xml"},
            {Keys::publicKey, key(QByteArray(32, '\x07')).toStdString()},
            {Keys::verifyBeforeExtraction, true},
            {Keys::requireSignedFeed, true},
            {Keys::signedFeedFailureExpiration, 0},
            {Keys::installerLauncher, true}};
}

TEST(UpdateConfiguration, FeedAddresses)
{
    const QString longPath = QStringLiteral("https://updates.example.com/");
    const QString atLimit = longPath + QString(2048 - longPath.size() - 4, u'a') + QStringLiteral(".xml");
    struct Case {
        QString text;
        bool accepted;
    };
    const Case cases[] = {
        {QStringLiteral("https://updates.example.com/appcast.xml"), true},
        {QStringLiteral("HTTPS://Updates.Example.com/appcast.xml"), true},
        {QStringLiteral("https://updates.example.com:443/appcast.xml"), true},
        {QStringLiteral("https://updates.example.com/appcast.XML"), true},
        {QStringLiteral("https://updates.example.com/feeds/appcast.xml/"), true},
        {atLimit, true},
        {atLimit + u'l', false},
        {QStringLiteral("http://updates.example.com/appcast.xml"), false},
        {QStringLiteral("https://updates.example.com:8443/appcast.xml"), false},
        {QStringLiteral("https://updates.example.com/appcast.xml?channel=alpha"), false},
        {QStringLiteral("https://updates.example.com/appcast.xml?"), false},
        {QStringLiteral("https://updates.example.com/appcast.xml#top"), false},
        {QStringLiteral("https://updates.example.com/appcast.xml#"), false},
        {QStringLiteral("https://release@updates.example.com/appcast.xml"), false},
        {QStringLiteral("https://release:secret@updates.example.com/appcast.xml"), false},
        {QStringLiteral("https://@updates.example.com/appcast.xml"), false},
        {QStringLiteral("https://updates.example.com./appcast.xml"), false},
        {QStringLiteral("https:///appcast.xml"), false},
        {QStringLiteral("updates.example.com/appcast.xml"), false},
        {QStringLiteral("https://updates example.com/appcast.xml"), false},
        {QString(), false},
        // Named hosts only: no dotless host, no IP address.
        {QStringLiteral("https://updates/appcast.xml"), false},
        {QStringLiteral("https://192.0.2.10/appcast.xml"), false},
        {QStringLiteral("https://[2001:db8::1]/appcast.xml"), false},
        // The code-hosting service's domains and every subdomain of them.
        {QStringLiteral("https://") + denied(0) + QStringLiteral("/hushmark/appcast.xml"), false},
        {QStringLiteral("https://") + denied(1) + QStringLiteral("/hushmark/main/appcast.xml"), false},
        {QStringLiteral("https://hushmark.") + denied(2) + QStringLiteral("/appcast.xml"), false},
        {QStringLiteral("https://api.") + denied(0) + QStringLiteral("/appcast.xml"), false},
        {QStringLiteral("https://") + denied(0).toUpper() + QStringLiteral("/appcast.xml"), false},
        {QStringLiteral("https://not") + denied(0) + QStringLiteral("/appcast.xml"), true},
        // The path must name an XML file.
        {QStringLiteral("https://updates.example.com/appcast.json"), false},
        {QStringLiteral("https://updates.example.com/"), false},
        {QStringLiteral("https://updates.example.com/.xml"), false},
        {QStringLiteral("https://updates.example.com/appcast."), false},
    };
    for (const Case& c : cases) {
        const auto url = UpdateConfiguration::feedURL(c.text);
        EXPECT_EQ(url.has_value(), c.accepted) << c.text.toStdString();
    }
}

TEST(UpdateConfiguration, Settings)
{
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool accepted;
    };
    const auto set = [](const char* k, nlohmann::json value) { return [=](nlohmann::json& j) { j[k] = value; }; };
    const auto drop = [](const char* k) { return [=](nlohmann::json& j) { j.erase(k); }; };
    const std::string key32 = key(QByteArray(32, '\x07')).toStdString();
    const Case cases[] = {
        {"all six settings", [](nlohmann::json&) {}, true},
        {"another valid key", set(Keys::publicKey, key(QByteArray::fromHex("00ff").repeated(16)).toStdString()), true},
        {"feed over http", set(Keys::feed, "http://updates.example.com/appcast.xml"), false},
        {"feed missing", drop(Keys::feed), false},
        {"feed not text", set(Keys::feed, 42), false},
        {"key of 31 bytes", set(Keys::publicKey, key(QByteArray(31, '\x07')).toStdString()), false},
        {"key of 33 bytes", set(Keys::publicKey, key(QByteArray(33, '\x07')).toStdString()), false},
        {"key of 32 zero bytes", set(Keys::publicKey, key(QByteArray(32, '\0')).toStdString()), false},
        {"key without its final =", set(Keys::publicKey, key32.substr(0, 43)), false},
        {"key with a line break", set(Keys::publicKey, key32.substr(0, 20) + "\n" + key32.substr(20)), false},
        {"key in the URL alphabet", set(Keys::publicKey, key(QByteArray(32, '\xfb')).replace(u'+', u'-').replace(u'/', u'_').toStdString()), false},
        {"key missing", drop(Keys::publicKey), false},
        {"verification off", set(Keys::verifyBeforeExtraction, false), false},
        {"verification as text", set(Keys::verifyBeforeExtraction, "true"), false},
        {"verification as 1", set(Keys::verifyBeforeExtraction, 1), false},
        {"verification missing", drop(Keys::verifyBeforeExtraction), false},
        {"unsigned feed allowed", set(Keys::requireSignedFeed, false), false},
        {"signed-feed setting missing", drop(Keys::requireSignedFeed), false},
        {"failure expiration 1", set(Keys::signedFeedFailureExpiration, 1), false},
        {"failure expiration as text", set(Keys::signedFeedFailureExpiration, "0"), false},
        {"failure expiration as 0.0", set(Keys::signedFeedFailureExpiration, 0.0), false},
        {"failure expiration as false", set(Keys::signedFeedFailureExpiration, false), false},
        {"failure expiration missing", drop(Keys::signedFeedFailureExpiration), false},
        {"installer off", set(Keys::installerLauncher, false), false},
        {"installer missing", drop(Keys::installerLauncher), false},
    };
    for (const Case& c : cases) {
        nlohmann::json info = validInfo();
        c.change(info);
        EXPECT_EQ(UpdateConfiguration::fromInfo(info.dump()).has_value(), c.accepted) << c.name;
    }
    for (const char* text : {"", "{}", "[]", "null", "{\"feedURL\": ", "\"https://updates.example.com/appcast.xml\""})
        EXPECT_FALSE(UpdateConfiguration::fromInfo(text)) << text;

    const auto configuration = UpdateConfiguration::fromInfo(validInfo().dump());
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->feed(), QUrl(QStringLiteral("https://updates.example.com/appcast.xml")));
    EXPECT_EQ(configuration->publicKey(), QByteArray(32, '\x07'));
}

TEST(UpdateConfiguration, DevelopmentBuildCarriesNone)
{
    if (UpdateBuildSettings::info != "{}") GTEST_SKIP() << "this build names update settings";
    EXPECT_FALSE(UpdateConfiguration::fromBuild());
}

TEST(UpdateConfiguration, Archives)
{
    const auto configuration = UpdateConfiguration::fromInfo(validInfo().dump());
    ASSERT_TRUE(configuration);
    struct Case {
        const char* url;
        const char* type;
        bool permitted;
    };
    const Case cases[] = {
        {"https://updates.example.com/Hushmark-0.2.0.AppImage", "application", true},
        {"https://updates.example.com/releases/Hushmark-0.2.0.ZIP", "application", true},
        {"https://UPDATES.example.com:443/Hushmark-0.2.0.zip", "application", true},
        {"https://updates.example.com/Hushmark-0.2.0.zip", "package", false},
        {"https://updates.example.com/Hushmark-0.2.0.zip", "Application", false},
        {"https://updates.example.com/Hushmark-0.2.0.zip", "", false},
        {"https://mirror.example.com/Hushmark-0.2.0.zip", "application", false},
        {"https://example.com/Hushmark-0.2.0.zip", "application", false},
        {"https://updates.example.com/Hushmark-0.2.0.pkg", "application", false},
        {"https://updates.example.com/Hushmark-0.2.0.deb", "application", false},
        {"https://updates.example.com/Hushmark-0.2.0.tar.gz", "application", false},
        {"https://updates.example.com/.zip", "application", false},
        {"https://updates.example.com/Hushmark-0.2.0.zip?token=1", "application", false},
        {"https://updates.example.com/Hushmark-0.2.0.zip#x", "application", false},
        {"http://updates.example.com/Hushmark-0.2.0.zip", "application", false},
        {"https://updates.example.com:8443/Hushmark-0.2.0.zip", "application", false},
        {"https://release@updates.example.com/Hushmark-0.2.0.zip", "application", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(configuration->permitsArchive(QUrl(QString::fromUtf8(c.url)), QString::fromUtf8(c.type)), c.permitted)
            << c.url << " " << c.type;
}

} // namespace
} // namespace hushmark
