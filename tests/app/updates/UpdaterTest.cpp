// The updater end to end against a loopback HTTPS server: only a feed signed by the
// configured key, naming a newer release whose archive lies on the feed's host and
// verifies, leads to an installed file, and nothing is ever written outside the
// downloads folder or the AppImage's place.
#include "app/updates/AppUpdater.h"
#include "updates/UpdateTestKit.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

using namespace hushmark::testing;

// FakeDriver stores this fixed word when upToDate() is called, dropping the sentence it was given.
// The three failure texts below must match word for word, because failed() stores what the updater
// passes.
const QString upToDateSentence = QStringLiteral("up to date");
const QString feedUnverified = QStringLiteral("The update information could not be verified.");
const QString archiveUnverified = QStringLiteral("The downloaded update could not be verified and was deleted.");
const QString notDownloaded = QStringLiteral("The update could not be downloaded.");

// Stands in for the user interface and records what the updater reports. An empty outcome means
// nothing has been reported yet; check() and the scheduled tests rely on that, and a later report
// overwrites an earlier one.
class FakeDriver final : public UpdateDriver {
public:
    bool offer(const UpdateItem& item, const QString&) override
    {
        // Recorded before the answer is returned, so a declined offer is still visible to the
        // test.
        offered.append(item.version);
        return accept;
    }
    void upToDate(const QString&) override { outcome = upToDateSentence; }
    void failed(const QString& sentence) override { outcome = sentence; }
    void installed(const QString& path, bool replaced) override
    {
        outcome = QStringLiteral("installed");
        installedPath = path;
        replacedApplication = replaced;
    }

    bool accept = true;
    QStringList offered;
    QString outcome;
    QString installedPath;
    bool replacedApplication = false;
};

// The global generator gives different bytes on each run, so tests compare against the payload
// member and not a fixed value.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char& b : bytes) b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

class UpdaterTest : public ::testing::Test {
public:
    // The archive is served for every test, so a test that expects no download has to look at the
    // server's request log.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("Downloads"));
        server.serve(QStringLiteral("/Hushmark-0.2.0.AppImage"), payload);
    }

    QString downloads() const { return root.filePath(QStringLiteral("Downloads")); }
    QString appImagePath() const { return root.filePath(QStringLiteral("app/Hushmark.AppImage")); }

    // Call this before makeUpdater(), which copies appImage into the updater's locations. Without
    // it appImage stays empty, and installs go to the downloads folder as a new file.
    void runAsAppImage()
    {
        QDir(root.path()).mkpath(QStringLiteral("app"));
        QFile file(appImagePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the running version");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        appImage = appImagePath();
    }

    // Builds and starts an updater over the fixture's current state. The driver is shared with the
    // fixture, so a test can read the results while the updater still owns its own reference.
    std::unique_ptr<AppUpdater> makeUpdater()
    {
        const nlohmann::json info = {
            {UpdateConfiguration::Keys::feed, "https://updates.test/appcast.xml"},
            {UpdateConfiguration::Keys::publicKey, key.publicKey().toBase64().toStdString()},
            {UpdateConfiguration::Keys::verifyBeforeExtraction, true},
            {UpdateConfiguration::Keys::requireSignedFeed, true},
            {UpdateConfiguration::Keys::signedFeedFailureExpiration, 0},
            {UpdateConfiguration::Keys::installerLauncher, true},
        };
        AppUpdaterServices services;
        services.info = info.dump();
        services.openURL = [this](const QUrl& url) { opened.append(url); };
        const quint16 port = server.port();
        services.updater.network.trusted = {tls.certificate};
        // Both test host names end up at the loopback server, with path and scheme unchanged. The
        // port is captured by value, so the function does not depend on the server object.
        services.updater.network.route = [port](QUrl url) {
            url.setHost(QStringLiteral("127.0.0.1"));
            url.setPort(port);
            return url;
        };
        // Shorter than the 15 second waits in the tests, so a stalled transfer can end before the
        // test gives up.
        services.updater.network.timeout = std::chrono::seconds(5);
        services.updater.locations = {downloads(), appImage};
        services.updater.driver = driver;
        services.updater.settingsFile = config.filePath(QStringLiteral("updates.ini"));
        // Lies between the versions the feeds name: 0.0.9 is older, 0.1.0 is equal and 0.2.0 is
        // newer.
        services.updater.runningVersion = QStringLiteral("0.1.0");
        // Reads the fixture's member at each call, so a test can move the clock of an updater that
        // already exists.
        services.updater.now = [this] { return now; };
        auto updater = std::make_unique<AppUpdater>(std::move(services));
        updater->start();
        return updater;
    }

    // Makes one feed entry. The file name in the URL stays 0.2.0 whatever the version, since that
    // is the archive SetUp() serves. A negative length means the true payload size, 300,000 bytes,
    // and a missing signature means a valid one by key.
    QByteArray item(const QString& version, const QString& host = QStringLiteral("updates.test"),
                    std::optional<QByteArray> signature = std::nullopt, qint64 length = -1)
    {
        const QString url = QStringLiteral("https://%1/Hushmark-0.2.0.AppImage").arg(host);
        return feedItem(version, url, length < 0 ? payload.size() : length, signature.value_or(key.sign(payload)));
    }

    void serveFeed(const QByteArray& feed) { server.serve(QStringLiteral("/appcast.xml"), feed); }

    // Runs one check the user started and waits for its outcome.
    QString check(AppUpdater& updater)
    {
        EXPECT_TRUE(updater.canCheck());
        updater.checkForUpdates();
        // Waits for an outcome and for the updater to be ready again, so the next step does not
        // start in the middle of a check. The outcome must be empty beforehand, or an old one
        // would satisfy the wait; tests that check twice reset the driver for this reason.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !driver->outcome.isEmpty() && updater.canCheck(); }, 15000));
        return driver->outcome;
    }

    // Every file under the temporary root, hidden ones included, as relative paths.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) out.append(QDir(root.path()).relativeFilePath(it.next()));
        // The iterator promises no order, so the list is sorted to compare reliably.
        out.sort();
        return out;
    }

    // A file that is missing or can't be opened reads as empty, which differs from the payload and
    // so fails the comparison.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir root;
    // Kept apart from root so that the settings file does not appear in files().
    QTemporaryDir config;
    SigningKey key;
    SigningKey otherKey;
    // Names both hosts, so the archive on mirror.test is refused for its host and not for a
    // certificate mismatch.
    TestCertificate tls = makeCertificate({QStringLiteral("updates.test"), QStringLiteral("mirror.test")});
    // Declared after tls because members are initialised in declaration order and the server is
    // built from the certificate.
    LoopbackServer server{tls};
    std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
    QByteArray payload = randomBytes(300'000);
    QString appImage;
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);
    QList<QUrl> opened;
};

TEST_F(UpdaterTest, OnlyAVerifiedNewerReleaseIsInstalled)
{
    // The feed is a function because it needs the fixture's keys and payload, which exist only
    // once the test runs.
    struct Case {
        const char* name;
        std::function<QByteArray(UpdaterTest&)> feed;
        QString outcome;
        QStringList offered;
        bool archiveRequested;
    };
    const QString installed = QStringLiteral("installed");
    const QStringList none;
    const QStringList offered{QStringLiteral("0.2.0")};
    const Case cases[] = {
        {"good feed", [](UpdaterTest& t) { return signedFeed(feedDocument({t.item("0.0.9"), t.item("0.2.0")}), t.key); },
         installed, offered, true},
        {"tampered feed",
         [](UpdaterTest& t) {
             // Signed first and altered afterwards, so the signature no longer covers the text.
             // The replacement has the same length, which leaves the feed's size as it was.
             QByteArray feed = signedFeed(feedDocument({t.item("0.2.0")}), t.key);
             return feed.replace("updates.test/Hushmark", "updates.test/Hushmarc");
         },
         feedUnverified, none, false},
        {"feed signed by another key",
         [](UpdaterTest& t) { return signedFeed(feedDocument({t.item("0.2.0")}), t.otherKey); }, feedUnverified, none, false},
        {"unsigned feed", [](UpdaterTest& t) { return feedDocument({t.item("0.2.0")}); }, feedUnverified, none, false},
        {"downgrade", [](UpdaterTest& t) { return signedFeed(feedDocument({t.item("0.1.0"), t.item("0.0.9")}), t.key); },
         upToDateSentence, none, false},
        {"archive on another host",
         [](UpdaterTest& t) { return signedFeed(feedDocument({t.item("0.2.0", QStringLiteral("mirror.test"))}), t.key); },
         QString::fromUtf8(AppUpdater::refusal), none, false},
        {"archive with a wrong signature",
         [](UpdaterTest& t) {
             // The feed itself is signed by the right key, so the release is offered and
             // downloaded; the archive's own signature is what fails.
             return signedFeed(feedDocument({t.item("0.2.0", QStringLiteral("updates.test"), t.otherKey.sign(t.payload))}), t.key);
         },
         archiveUnverified, offered, true},
        {"archive shorter than declared",
         [](UpdaterTest& t) {
             // Declares 300,001 bytes while the server sends 300,000.
             return signedFeed(feedDocument({t.item("0.2.0", QStringLiteral("updates.test"), std::nullopt, t.payload.size() + 1)}), t.key);
         },
         notDownloaded, offered, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case installed. The folder itself goes too, so a successful case
        // also shows that the updater creates it.
        QDir(downloads()).removeRecursively();
        *driver = FakeDriver();
        serveFeed(c.feed(*this));
        // The request log grows across all cases; looking from this index on counts just the
        // current one.
        const qsizetype before = server.requests().size();
        auto updater = makeUpdater();
        EXPECT_EQ(check(*updater), c.outcome);
        EXPECT_EQ(driver->offered, c.offered);
        EXPECT_EQ(server.requests().mid(before).contains(QStringLiteral("/Hushmark-0.2.0.AppImage")), c.archiveRequested);
        if (c.outcome == installed) {
            EXPECT_EQ(files(), QStringList{QStringLiteral("Downloads/Hushmark-0.2.0.AppImage")});
            EXPECT_EQ(contents(driver->installedPath), payload);
            // False because runAsAppImage() was not called, so there is no AppImage to replace.
            EXPECT_FALSE(driver->replacedApplication);
        } else {
            // An empty list also rules out a partial or rejected download left behind.
            EXPECT_EQ(files(), QStringList());
        }
    }
}

TEST_F(UpdaterTest, SavingNeverReplacesAFileInDownloads)
{
    QFile existing(QDir(downloads()).filePath(QStringLiteral("Hushmark-0.2.0.AppImage")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    existing.close();
    serveFeed(signedFeed(feedDocument({item(QStringLiteral("0.2.0"))}), key));
    auto updater = makeUpdater();
    ASSERT_EQ(check(*updater), QStringLiteral("installed"));
    EXPECT_EQ(contents(existing.fileName()), QByteArray("mine"));
    // The number goes before the extension, so the name still ends in .AppImage.
    EXPECT_EQ(driver->installedPath, QDir(downloads()).filePath(QStringLiteral("Hushmark-0.2.0-2.AppImage")));
    EXPECT_EQ(contents(driver->installedPath), payload);
}

TEST_F(UpdaterTest, RunningAppImageIsReplacedOnlyByAVerifiedOne)
{
    runAsAppImage();
    serveFeed(signedFeed(feedDocument({item(QStringLiteral("0.2.0"), QStringLiteral("updates.test"), otherKey.sign(payload))}), key));
    auto refused = makeUpdater();
    EXPECT_EQ(check(*refused), archiveUnverified);
    EXPECT_EQ(contents(appImagePath()), QByteArray("the running version"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("app/Hushmark.AppImage")});

    *driver = FakeDriver();
    serveFeed(signedFeed(feedDocument({item(QStringLiteral("0.2.0"))}), key));
    auto updater = makeUpdater();
    EXPECT_EQ(check(*updater), QStringLiteral("installed"));
    EXPECT_TRUE(driver->replacedApplication);
    EXPECT_EQ(contents(appImagePath()), payload);
    // The downloaded bytes carry no permissions, so the updater has to make the new file
    // executable for it to start.
    EXPECT_TRUE(QFileInfo(appImagePath()).isExecutable());
    EXPECT_EQ(files(), QStringList{QStringLiteral("app/Hushmark.AppImage")});
}

TEST_F(UpdaterTest, DeclinedOfferDownloadsNothing)
{
    driver->accept = false;
    serveFeed(signedFeed(feedDocument({item(QStringLiteral("0.2.0"))}), key));
    auto updater = makeUpdater();
    updater->checkForUpdates();
    // Waits for the offer where check() waits for an outcome, so the test does not depend on a
    // declined offer reporting one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver->offered.isEmpty() && updater->canCheck(); }, 15000));
    EXPECT_EQ(server.requests(), QStringList{QStringLiteral("/appcast.xml")});
    EXPECT_EQ(files(), QStringList());
}

TEST_F(UpdaterTest, ScheduledCheckInstallsAtQuitAndRunsOncePerDay)
{
    runAsAppImage();
    serveFeed(signedFeed(feedDocument({item(QStringLiteral("0.2.0"))}), key));
    auto updater = makeUpdater();
    Updater* controller = updater->controller();
    ASSERT_TRUE(controller);

    controller->checkIfDue();  // automatic checks are off until switched on
    EXPECT_TRUE(server.requests().isEmpty());

    updater->setAutomaticallyChecks(true);
    updater->setAutomaticallyInstalls(true);
    controller->checkIfDue();
    // With automatic installs on, the verified release becomes a pending install with no offer and
    // no outcome, so the pending state is what can be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->hasPendingInstall() && updater->canCheck(); }, 15000));
    EXPECT_TRUE(driver->offered.isEmpty());
    EXPECT_TRUE(driver->outcome.isEmpty());
    // The running file stays untouched until installPending() is called.
    EXPECT_EQ(contents(appImagePath()), QByteArray("the running version"));

    controller->installPending();
    EXPECT_EQ(contents(appImagePath()), payload);
    EXPECT_EQ(files(), QStringList{QStringLiteral("app/Hushmark.AppImage")});

    const qsizetype requests = server.requests().size();
    // The first check ran at 09:00 on 1 May. This moves the clock to 08:00 the next day, 23 hours
    // later and not yet due; the further hour below reaches exactly 24 hours, which is due.
    now = now.addSecs(23 * 3600);
    controller->checkIfDue();
    EXPECT_EQ(server.requests().size(), requests);
    now = now.addSecs(3600);
    controller->checkIfDue();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() > requests && updater->canCheck(); }, 15000));
}

TEST_F(UpdaterTest, ScheduledCheckFailsSilently)
{
    serveFeed(signedFeed(feedDocument({item(QStringLiteral("0.2.0"))}), otherKey));
    auto updater = makeUpdater();
    updater->setAutomaticallyChecks(true);
    updater->controller()->checkIfDue();
    // No outcome will come, so the wait watches for a request and then for the updater to be ready
    // again. The same feed in a check the user starts would report feedUnverified.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty() && updater->canCheck(); }, 15000));
    EXPECT_TRUE(driver->outcome.isEmpty());
    EXPECT_TRUE(driver->offered.isEmpty());
}

} // namespace
} // namespace hushmark
