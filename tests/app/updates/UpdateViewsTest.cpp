// AppUpdater's published values, its delegate answers, and the two views that show
// them: the menu entry and the "Updates" settings section.
#include "SessionFakes.h"
#include "app/settings/UpdateSettingsView.h"
#include "app/updates/AppUpdater.h"
#include "app/updates/BuildSettings.h"
#include "app/updates/UpdateMenuItems.h"
#include "app/window/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace hushmark {
namespace {

const QUrl alphaPage(QStringLiteral("https://downloads.example.com/alpha"));
const QString unavailableText = QStringLiteral(
    "Automatic updates are unavailable in this build. Download the signed alpha installer to enable updates.");

std::string validInfo()
{
    return nlohmann::json{{UpdateConfiguration::Keys::feed, "https://updates.example.com/appcast.xml"},
                          {UpdateConfiguration::Keys::publicKey, QByteArray(32, '\x07').toBase64().toStdString()},
                          {UpdateConfiguration::Keys::verifyBeforeExtraction, true},
                          {UpdateConfiguration::Keys::requireSignedFeed, true},
                          {UpdateConfiguration::Keys::signedFeedFailureExpiration, 0},
                          {UpdateConfiguration::Keys::installerLauncher, true}}
        .dump();
}

class UpdateViewsTest : public ::testing::Test {
protected:
    std::unique_ptr<AppUpdater> makeUpdater(std::string info)
    {
        AppUpdaterServices services;
        services.info = std::move(info);
        services.alphaDownloads = alphaPage;
        services.openURL = [this](const QUrl& url) { opened.append(url); };
        services.updater.settingsFile = folder.filePath(QStringLiteral("updates.ini"));
        services.updater.locations = {folder.filePath(QStringLiteral("Downloads")), QString()};
        // A check here would need a network; these tests never start one.
        services.updater.network.route = [](const QUrl&) { return QUrl(QStringLiteral("https://0.0.0.0/")); };
        auto updater = std::make_unique<AppUpdater>(std::move(services));
        updater->start();
        return updater;
    }

    template <typename T>
    T* shown(QWidget* in, const QString& text)
    {
        for (T* w : in->findChildren<T*>())
            if (w->text() == text && w->isVisible()) return w;
        return nullptr;
    }

    QTemporaryDir folder;
    QList<QUrl> opened;
};

TEST_F(UpdateViewsTest, StartIsEffectiveOnce)
{
    auto updater = makeUpdater(validInfo());
    Updater* first = updater->controller();
    ASSERT_TRUE(first);
    updater->start();
    EXPECT_EQ(updater->controller(), first);
    EXPECT_EQ(updater->findChildren<Updater*>().size(), 1);
    EXPECT_TRUE(updater->automaticAvailable());
    EXPECT_TRUE(updater->canCheck());
}

TEST_F(UpdateViewsTest, WithoutConfigurationOnlyTheDownloadsPageIsOffered)
{
    for (const std::string& info : {std::string("{}"), std::string("not json")}) {
        auto updater = makeUpdater(info);
        EXPECT_FALSE(updater->controller());
        EXPECT_FALSE(updater->automaticAvailable());
        EXPECT_FALSE(updater->feedURLString());

        QMenu menu;
        UpdateMenuItems items(*updater, &menu);
        ASSERT_EQ(menu.actions().size(), 1);
        EXPECT_EQ(items.action()->text(), QStringLiteral("Open Alpha Downloads…"));
        EXPECT_TRUE(items.action()->isEnabled());
        items.action()->trigger();

        UpdateSettingsView view(*updater);
        view.show();
        EXPECT_EQ(view.title(), QStringLiteral("Updates"));
        EXPECT_TRUE(shown<QLabel>(&view, unavailableText));
        EXPECT_FALSE(shown<QCheckBox>(&view, QStringLiteral("Automatically check for updates")));
        EXPECT_FALSE(shown<QPushButton>(&view, QStringLiteral("Check for Updates…")));
        QPushButton* alpha = shown<QPushButton>(&view, QStringLiteral("Open Alpha Downloads…"));
        ASSERT_TRUE(alpha);
        EXPECT_GT(alpha->mapTo(&view, QPoint()).y(), shown<QLabel>(&view, unavailableText)->mapTo(&view, QPoint()).y());
        QTest::mouseClick(alpha, Qt::LeftButton);
    }
    EXPECT_EQ(opened, QList<QUrl>({alphaPage, alphaPage, alphaPage, alphaPage}));
}

TEST_F(UpdateViewsTest, WithConfigurationTheSwitchesFollowTheUpdater)
{
    auto updater = makeUpdater(validInfo());
    QMenu menu;
    UpdateMenuItems items(*updater, &menu);
    EXPECT_EQ(items.action()->text(), QStringLiteral("Check for Updates…"));
    EXPECT_TRUE(items.action()->isEnabled());

    UpdateSettingsView view(*updater);
    view.show();
    EXPECT_FALSE(shown<QLabel>(&view, unavailableText));
    QCheckBox* checks = shown<QCheckBox>(&view, QStringLiteral("Automatically check for updates"));
    QCheckBox* installs = shown<QCheckBox>(&view, QStringLiteral("Download updates and install when the app quits"));
    QPushButton* check = shown<QPushButton>(&view, QStringLiteral("Check for Updates…"));
    QPushButton* alpha = shown<QPushButton>(&view, QStringLiteral("Open Alpha Downloads…"));
    ASSERT_TRUE(checks && installs && check && alpha);
    EXPECT_GT(alpha->mapTo(&view, QPoint()).y(), check->mapTo(&view, QPoint()).y());
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(checks->isChecked());
    EXPECT_FALSE(installs->isEnabled());

    QTest::mouseClick(checks, Qt::LeftButton);
    EXPECT_TRUE(updater->automaticallyChecks());
    EXPECT_TRUE(checks->isChecked());
    EXPECT_TRUE(installs->isEnabled());
    QTest::mouseClick(installs, Qt::LeftButton);
    EXPECT_TRUE(updater->automaticallyInstalls());

    QTest::mouseClick(checks, Qt::LeftButton);
    EXPECT_FALSE(updater->automaticallyChecks());
    EXPECT_FALSE(installs->isEnabled());
    EXPECT_TRUE(installs->isChecked());

    // The preference lives with the updater: a new one reads it back.
    auto again = makeUpdater(validInfo());
    EXPECT_FALSE(again->automaticallyChecks());
    EXPECT_TRUE(again->automaticallyInstalls());
}

TEST_F(UpdateViewsTest, DelegateRefusesWhatTheConfigurationDoesNotPermit)
{
    auto updater = makeUpdater(validInfo());
    EXPECT_EQ(updater->feedURLString(), QStringLiteral("https://updates.example.com/appcast.xml"));
    struct Case {
        std::optional<QUrl> archive;
        QString type;
        bool proceeds;
    };
    const Case cases[] = {
        {QUrl(QStringLiteral("https://updates.example.com/Hushmark-0.2.0.AppImage")), QStringLiteral("application"), true},
        {QUrl(QStringLiteral("https://mirror.example.com/Hushmark-0.2.0.AppImage")), QStringLiteral("application"), false},
        {QUrl(QStringLiteral("https://updates.example.com/Hushmark-0.2.0.AppImage")), QStringLiteral("package"), false},
        {std::nullopt, QStringLiteral("application"), false},
    };
    for (const Case& c : cases) {
        UpdateItem item;
        item.archive = c.archive;
        item.installationType = c.type;
        const auto refusal = updater->mayProceed(item, UpdateCheck::userInitiated);
        EXPECT_EQ(!refusal, c.proceeds);
        if (!refusal) continue;
        EXPECT_EQ(refusal->domain, QString::fromUtf8(UpdateBuildSettings::applicationId.data()) + QStringLiteral(".update"));
        EXPECT_EQ(refusal->code, 1);
        EXPECT_EQ(refusal->description, QStringLiteral("The update could not be verified for this private release channel."));
    }
    // Without a configuration every update is refused.
    auto unconfigured = makeUpdater("{}");
    UpdateItem item;
    item.archive = QUrl(QStringLiteral("https://updates.example.com/Hushmark-0.2.0.AppImage"));
    EXPECT_TRUE(unconfigured->mayProceed(item, UpdateCheck::scheduled));
}

TEST_F(UpdateViewsTest, MainWindowHelpMenuHoldsTheEntry)
{
    auto updater = makeUpdater("{}");
    testing::SessionHarness harness;
    MainWindow window(harness.start());
    window.setUpdater(*updater);
    QStringList titles;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu())
            for (QAction* action : menu->menu()->actions()) titles.append(menu->text() + u'/' + action->text());
    EXPECT_TRUE(titles.contains(QStringLiteral("&Help/Open Alpha Downloads…"))) << titles.join(u',').toStdString();
}

} // namespace
} // namespace hushmark
