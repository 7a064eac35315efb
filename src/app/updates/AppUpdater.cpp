/*
 * Builds the updater from a valid configuration and copies its state into properties that views
 * can bind to. Control flows one way: setters and checks go to the updater, its change signals
 * call mirror(), and mirror() updates the fields and emits this object's own signals. In the other
 * direction the updater asks this object, as its delegate, for the feed address and for permission
 * to proceed, and both answers come from configuration_. Until start() succeeds there is no
 * controller, and the setters and checks do nothing.
 */
#include "app/updates/AppUpdater.h"

#include "app/updates/BuildSettings.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace hushmark {

namespace {

// Stores the value before emitting, so a slot that reads the property sees the new one, and stays
// silent when nothing changed.
template <typename Emit>
void assign(bool& field, bool value, Emit emitChange)
{
    if (field == value) return;
    field = value;
    emitChange();
}

} // namespace

AppUpdater::AppUpdater(AppUpdaterServices services, QObject* parent) : QObject(parent), services_(std::move(services))
{
    // Filled in here so that start() and openAlphaDownloads() can use openURL without testing it.
    if (!services_.openURL) services_.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

AppUpdater::~AppUpdater() = default;

void AppUpdater::start()
{
    if (started_) return;
    // Set before anything can fail, so an invalid configuration or a failed start is not tried
    // again.
    started_ = true;
    configuration_ = services_.info ? UpdateConfiguration::fromInfo(*services_.info) : UpdateConfiguration::fromBuild();
    if (!configuration_) return;

    UpdaterServices updaterServices = services_.updater;
    if (!updaterServices.driver) updaterServices.driver = UpdateDriver::dialogs(services_.openURL);
    // configuration_ must be set by now: the updater holds this object as its delegate, and
    // feedURLString() reads it.
    auto* updater = new Updater(configuration_->publicKey(), *this, std::move(updaterServices), this);
    if (updater->start()) {
        // Silent: the views then offer the downloads page.
        delete updater;
        // Without a configuration feedURLString() has no address and mayProceed() refuses every
        // item.
        configuration_.reset();
        return;
    }
    controller_ = updater;
    connect(updater, &Updater::canCheckForUpdatesChanged, this, &AppUpdater::mirror);
    connect(updater, &Updater::automaticallyChecksForUpdatesChanged, this, &AppUpdater::mirror);
    connect(updater, &Updater::automaticallyDownloadsUpdatesChanged, this, &AppUpdater::mirror);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, updater, &Updater::installPending);
    assign(automaticAvailable_, true, [this] { emit automaticAvailableChanged(); });
    // The signals were connected only after the updater started, so the first values have to be
    // fetched by hand.
    mirror();
}

void AppUpdater::mirror()
{
    if (!controller_) return;
    assign(canCheck_, controller_->canCheckForUpdates(), [this] { emit canCheckChanged(); });
    assign(automaticallyChecks_, controller_->automaticallyChecksForUpdates(), [this] { emit automaticallyChecksChanged(); });
    assign(automaticallyInstalls_, controller_->automaticallyDownloadsUpdates(), [this] { emit automaticallyInstallsChanged(); });
}

void AppUpdater::setAutomaticallyChecks(bool on)
{
    // The property is not written here; it follows when the updater reports the change and
    // mirror() runs.
    if (controller_) controller_->setAutomaticallyChecksForUpdates(on);
}

void AppUpdater::setAutomaticallyInstalls(bool on)
{
    if (controller_) controller_->setAutomaticallyDownloadsUpdates(on);
}

void AppUpdater::checkForUpdates()
{
    if (canCheck_ && controller_) controller_->checkForUpdates();
}

void AppUpdater::openAlphaDownloads()
{
    if (services_.alphaDownloads) services_.openURL(*services_.alphaDownloads);
}

QString AppUpdater::errorDomain()
{
    return QString::fromUtf8(UpdateBuildSettings::applicationId.data(), qsizetype(UpdateBuildSettings::applicationId.size())) +
           QStringLiteral(".update");
}

std::optional<QString> AppUpdater::feedURLString() const
{
    if (!configuration_) return std::nullopt;
    return configuration_->feed().toString(QUrl::FullyEncoded);
}

// No value means the update may go on. An item without an archive address, or a call without a
// configuration, gets the error; the kind of check makes no difference.
std::optional<UpdateError> AppUpdater::mayProceed(const UpdateItem& item, UpdateCheck) const
{
    if (item.archive && configuration_ && configuration_->permitsArchive(*item.archive, item.installationType))
        return std::nullopt;
    return UpdateError{errorDomain(), 1, QString::fromUtf8(refusal)};
}

} // namespace hushmark
