// The updater behind AppUpdater: it keeps the two automatic-update preferences, checks
// the signed feed on demand or once a day, asks its delegate before any download, and
// downloads, verifies and installs an update. Nothing unverified is ever kept: the feed
// is checked against the public key before it is parsed, the archive's length and
// signature before it leaves its hidden staging file.
#pragma once

#include "app/updates/UpdateDriver.h"
#include "app/updates/UpdateFeed.h"
#include "app/updates/UpdateInstaller.h"
#include "app/updates/UpdateNetwork.h"

#include <QDateTime>
#include <QObject>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace hushmark {

enum class UpdateCheck { userInitiated, scheduled };

// A refused update: an error domain, a code and the sentence the driver shows.
struct UpdateError {
    QString domain;
    int code = 0;
    QString description;
};

class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // The feed address; none stops every check.
    virtual std::optional<QString> feedURLString() const = 0;
    // None lets the update proceed; anything else refuses it before its download.
    virtual std::optional<UpdateError> mayProceed(const UpdateItem& item, UpdateCheck check) const = 0;
};

// What the updater reaches outside itself; the application leaves them empty.
struct UpdaterServices {
    UpdateNetwork::Options network;
    // Empty downloads folder: the system's locations.
    UpdateLocations locations;
    // None: message boxes.
    std::shared_ptr<UpdateDriver> driver;
    // INI file of the preferences; empty for the application's QSettings.
    QString settingsFile;
    // Empty: this build's version.
    QString runningVersion;
    // Empty: the wall clock (the daily check survives restarts, so it is a date).
    std::function<QDateTime()> now;
};

class Updater final : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::hours checkInterval{24};

    Updater(QByteArray publicKey, const UpdaterDelegate& delegate, UpdaterServices services, QObject* parent = nullptr);
    ~Updater() override;

    // Starts the daily schedule; an error sentence when the key or the feed is unusable.
    std::optional<QString> start();

    bool canCheckForUpdates() const { return started_ && !busy_; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates() const;
    void setAutomaticallyDownloadsUpdates(bool on);

    // A check the user asked for: its outcome is shown.
    void checkForUpdates();
    // The scheduled check, when automatic checks are on and the last one is a day old.
    void checkIfDue();
    // Installs an update that was downloaded and verified in the background.
    void installPending();
    bool hasPendingInstall() const { return pending_ != nullptr; }

signals:
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();
    void automaticallyDownloadsUpdatesChanged();

private:
    struct Pending;

    void check(UpdateCheck kind);
    void feedArrived(UpdateCheck kind, const std::optional<QByteArray>& feed);
    void proceed(UpdateCheck kind, const UpdateItem& item);
    void download(UpdateItem item, bool installNow);
    void archiveArrived(std::shared_ptr<Pending> staged, bool complete, bool installNow);
    void finish(UpdateCheck kind, const std::optional<QString>& failure);
    void setBusy(bool busy);
    QDateTime now() const;

    QByteArray publicKey_;
    const UpdaterDelegate& delegate_;
    UpdaterServices services_;
    UpdateInstaller installer_;
    std::unique_ptr<QSettings> settings_;
    UpdateNetwork* network_;
    QTimer schedule_;
    bool started_ = false;
    bool busy_ = false;
    std::shared_ptr<Pending> pending_;
};

} // namespace hushmark
