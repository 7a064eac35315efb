// Connects the application to its updater and publishes what the update views show:
// whether automatic updates exist in this build, whether a check may start now, and the
// two automatic-update preferences (mirrors of the updater's own). The updater starts
// only with a valid update configuration; as its delegate this object supplies the feed
// address and refuses every update whose archive the configuration does not permit.
#pragma once

#include "app/updates/UpdateConfiguration.h"
#include "app/updates/Updater.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

namespace hushmark {

struct AppUpdaterServices {
    // The update information; none: the one built into this binary.
    std::optional<std::string> info;
    // The downloads page.
    std::optional<QUrl> alphaDownloads = UpdateConfiguration::alphaDownloads();
    // Opens a page in the default browser; empty: QDesktopServices.
    std::function<void(const QUrl&)> openURL;
    UpdaterServices updater;
};

class AppUpdater final : public QObject, private UpdaterDelegate {
    Q_OBJECT
    Q_PROPERTY(bool automaticAvailable READ automaticAvailable NOTIFY automaticAvailableChanged)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY canCheckChanged)
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks NOTIFY automaticallyChecksChanged)
    Q_PROPERTY(bool automaticallyInstalls READ automaticallyInstalls NOTIFY automaticallyInstallsChanged)

public:
    static constexpr const char* refusal = "The update could not be verified for this private release channel.";

    explicit AppUpdater(AppUpdaterServices services = {}, QObject* parent = nullptr);
    ~AppUpdater() override;

    bool automaticAvailable() const { return automaticAvailable_; }
    bool canCheck() const { return canCheck_; }
    bool automaticallyChecks() const { return automaticallyChecks_; }
    bool automaticallyInstalls() const { return automaticallyInstalls_; }

    // Effective once: reads the configuration and starts the updater when it is valid.
    void start();
    void setAutomaticallyChecks(bool on);
    void setAutomaticallyInstalls(bool on);
    void checkForUpdates();
    bool canOpenAlphaDownloads() const { return services_.alphaDownloads.has_value(); }
    void openAlphaDownloads();

    // "<application id>.update", the domain of a refused update.
    static QString errorDomain();

    // The delegate's answers, also for tests.
    std::optional<QString> feedURLString() const override;
    std::optional<UpdateError> mayProceed(const UpdateItem& item, UpdateCheck check) const override;

    // The running updater; none before start() or without a configuration.
    Updater* controller() const { return controller_; }

signals:
    void automaticAvailableChanged();
    void canCheckChanged();
    void automaticallyChecksChanged();
    void automaticallyInstallsChanged();

private:
    void mirror();

    bool automaticAvailable_ = false;
    bool canCheck_ = false;
    bool automaticallyChecks_ = false;
    bool automaticallyInstalls_ = false;
    bool started_ = false;
    Updater* controller_ = nullptr;
    std::optional<UpdateConfiguration> configuration_;
    AppUpdaterServices services_;
};

} // namespace hushmark
