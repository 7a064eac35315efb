/*
 * Runs an update from the check to the installed file as a chain of callbacks: check() fetches the
 * feed, feedArrived() verifies it and picks an item, proceed() decides whether to ask, download()
 * stages the archive, and archiveArrived() verifies and installs it or keeps it for
 * installPending(). busy_ is held through the whole chain, so one check runs at a time. Each way
 * out must clear it, mostly through finish(), or no later check could start. start() has to
 * succeed first, since check() does nothing before that.
 */
#include "app/updates/Updater.h"

#include "app/updates/BuildSettings.h"
#include "app/updates/Ed25519.h"
#include "app/updates/UpdateConfiguration.h"

#include <QDesktopServices>

namespace hushmark {

namespace {

namespace Sentence {
const char* const feedUnreadable = "The update information could not be loaded.";
const char* const feedUnverified = "The update information could not be verified.";
const char* const notSaved = "The update could not be saved.";
const char* const notDownloaded = "The update could not be downloaded.";
const char* const archiveUnverified = "The downloaded update could not be verified and was deleted.";
const char* const notInstalled = "The update could not be installed.";
} // namespace Sentence

const QString automaticallyChecksKey = QStringLiteral("Updates/automaticallyChecks");
// Backs automaticallyDownloadsUpdates(), although the key says "Installs". Renaming it would drop
// the stored choice.
const QString automaticallyInstallsKey = QStringLiteral("Updates/automaticallyInstalls");
const QString lastCheckKey = QStringLiteral("Updates/lastCheck");
// The hourly tick only asks whether a check is due; the daily interval is measured from the stored
// date, so it also holds across restarts.
constexpr std::chrono::hours scheduleTick{1};

} // namespace

// A staged archive with the place chosen for it. It is shared because the download callback, a
// copyable std::function, has to keep the file open until the transfer ends.
struct Updater::Pending {
    std::unique_ptr<QTemporaryFile> file;
    UpdateInstaller::Target target;
    UpdateItem item;
};

// The installer, the settings and the network read services_, not the moved-from parameter, so
// services_ must stay declared before them. The delegate is kept by reference and must outlive
// this object.
Updater::Updater(QByteArray publicKey, const UpdaterDelegate& delegate, UpdaterServices services, QObject* parent)
    : QObject(parent),
      publicKey_(std::move(publicKey)),
      delegate_(delegate),
      services_(std::move(services)),
      installer_(services_.locations.downloads.isEmpty() ? UpdateLocations::system() : services_.locations),
      settings_(services_.settingsFile.isEmpty() ? std::make_unique<QSettings>()
                                                 : std::make_unique<QSettings>(services_.settingsFile, QSettings::IniFormat)),
      network_(new UpdateNetwork(services_.network, this))
{
    if (!services_.driver)
        services_.driver = UpdateDriver::dialogs([](const QUrl& url) { QDesktopServices::openUrl(url); });
    if (services_.runningVersion.isEmpty())
        services_.runningVersion = QString::fromUtf8(UpdateBuildSettings::version.data(), qsizetype(UpdateBuildSettings::version.size()));
    schedule_.setInterval(scheduleTick);
    connect(&schedule_, &QTimer::timeout, this, &Updater::checkIfDue);
}

Updater::~Updater() = default;

// A failed start changes nothing, so it can be tried again; a repeated call after success returns
// none and does not restart the schedule.
std::optional<QString> Updater::start()
{
    if (started_) return std::nullopt;
    if (publicKey_.size() != Ed25519::keyBytes) return QStringLiteral("The update key is unusable.");
    const auto feed = delegate_.feedURLString();
    if (!feed || !UpdateConfiguration::feedURL(*feed)) return QStringLiteral("The update feed is unusable.");
    started_ = true;
    schedule_.start();
    // Without this the first check would wait for the first hourly tick. It runs from the event
    // loop, after start() has returned.
    QTimer::singleShot(0, this, &Updater::checkIfDue);
    emit canCheckForUpdatesChanged();
    return std::nullopt;
}

bool Updater::automaticallyChecksForUpdates() const
{
    return settings_->value(automaticallyChecksKey, false).toBool();
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    if (on == automaticallyChecksForUpdates()) return;
    settings_->setValue(automaticallyChecksKey, on);
    emit automaticallyChecksForUpdatesChanged();
}

bool Updater::automaticallyDownloadsUpdates() const
{
    return settings_->value(automaticallyInstallsKey, false).toBool();
}

void Updater::setAutomaticallyDownloadsUpdates(bool on)
{
    if (on == automaticallyDownloadsUpdates()) return;
    settings_->setValue(automaticallyInstallsKey, on);
    emit automaticallyDownloadsUpdatesChanged();
}

void Updater::checkForUpdates()
{
    check(UpdateCheck::userInitiated);
}

// With a last check at 10:00, a tick at 09:30 the next day sees 84,600 seconds, less than 86,400,
// and returns; the 10:30 tick sees 88,200 and checks. With no stored date a check is due at once.
void Updater::checkIfDue()
{
    if (!automaticallyChecksForUpdates()) return;
    const QDateTime last = settings_->value(lastCheckKey).toDateTime();
    const qint64 interval = std::chrono::duration_cast<std::chrono::seconds>(checkInterval).count();
    // A last check in the future (a clock set back) does not postpone checks for ever.
    if (last.isValid() && last <= now() && last.secsTo(now()) < interval) return;
    check(UpdateCheck::scheduled);
}

QDateTime Updater::now() const
{
    return services_.now ? services_.now() : QDateTime::currentDateTimeUtc();
}

void Updater::setBusy(bool busy)
{
    if (busy_ == busy) return;
    busy_ = busy;
    emit canCheckForUpdatesChanged();
}

void Updater::check(UpdateCheck kind)
{
    if (!canCheckForUpdates()) return;
    setBusy(true);
    // Stored before the outcome is known, so a failed check also counts and the next scheduled one
    // waits a full day. A check by the user postpones it in the same way.
    settings_->setValue(lastCheckKey, now());
    const auto text = delegate_.feedURLString();
    const auto feed = text ? UpdateConfiguration::feedURL(*text) : std::nullopt;
    if (!feed) return finish(kind, QString::fromUtf8(Sentence::feedUnreadable));
    network_->fetch(*feed, UpdateFeed::maximumBytes,
                    [this, kind](std::optional<QByteArray> bytes) { feedArrived(kind, bytes); });
}

void Updater::feedArrived(UpdateCheck kind, const std::optional<QByteArray>& feed)
{
    if (!feed) return finish(kind, QString::fromUtf8(Sentence::feedUnreadable));
    // The signature covers the bytes as they came; nothing is parsed before it holds.
    const auto signedPart = UpdateFeed::verified(*feed, publicKey_);
    if (!signedPart) return finish(kind, QString::fromUtf8(Sentence::feedUnverified));
    const auto items = UpdateFeed::parse(*signedPart);
    if (!items) return finish(kind, QString::fromUtf8(Sentence::feedUnreadable));
    const auto item = UpdateFeed::newest(*items, services_.runningVersion);
    if (!item) {
        if (kind == UpdateCheck::userInitiated) services_.driver->upToDate(services_.runningVersion);
        return finish(kind, std::nullopt);
    }
    // The delegate's refusal comes before any offer or download; finish() shows its sentence only
    // for a check the user started.
    if (const auto refusal = delegate_.mayProceed(*item, kind)) return finish(kind, refusal->description);
    proceed(kind, *item);
}

// Skips the question only for a scheduled check with automatic downloads on and an AppImage that
// can be replaced in place. Every other case asks the driver, even in a scheduled check, and a
// declined offer ends without a message.
void Updater::proceed(UpdateCheck kind, const UpdateItem& item)
{
    const bool quietly = kind == UpdateCheck::scheduled && automaticallyDownloadsUpdates() &&
                         installer_.target(item) == UpdateInstaller::Target::appImage;
    if (quietly) return download(item, false);
    if (!services_.driver->offer(item, services_.runningVersion)) return finish(kind, std::nullopt);
    download(item, true);
}

void Updater::download(UpdateItem item, bool installNow)
{
    // From here on the user is waiting for this update (or it installs at quit).
    const UpdateCheck kind = installNow ? UpdateCheck::userInitiated : UpdateCheck::scheduled;
    if (!item.archive || item.length < 0 || item.signature.isEmpty())
        return finish(kind, QString::fromUtf8(Sentence::archiveUnverified));
    auto staged = std::make_shared<Pending>();
    // The place is decided once and kept with the file, so install() uses the same one that
    // staging did, even if the folder's state changes meanwhile.
    staged->target = installer_.target(item);
    staged->file = installer_.stage(staged->target);
    staged->item = std::move(item);
    if (!staged->file) return finish(kind, QString::fromUtf8(Sentence::notSaved));
    network_->download(*staged->item.archive, staged->item.length, *staged->file,
                       [this, staged, installNow](bool complete) { archiveArrived(staged, complete, installNow); });
}

void Updater::archiveArrived(std::shared_ptr<Pending> staged, bool complete, bool installNow)
{
    const UpdateCheck kind = installNow ? UpdateCheck::userInitiated : UpdateCheck::scheduled;
    if (!complete) return finish(kind, QString::fromUtf8(Sentence::notDownloaded));
    // Dropping `staged` removes the hidden file, so an unverified archive never stays.
    if (!UpdateInstaller::verify(*staged->file, staged->item.length, staged->item.signature, publicKey_))
        return finish(kind, QString::fromUtf8(Sentence::archiveUnverified));
    if (!installNow) {
        // A newer background download takes the place of an earlier one, whose staged file is
        // deleted with its last owner.
        pending_ = std::move(staged);
        return finish(kind, std::nullopt);
    }
    const auto path = installer_.install(*staged->file, staged->target, staged->item);
    if (!path) return finish(kind, QString::fromUtf8(Sentence::notInstalled));
    // Cleared before the driver is told, so a new check is already possible while it shows the
    // result.
    setBusy(false);
    services_.driver->installed(*path, staged->target == UpdateInstaller::Target::appImage);
}

void Updater::installPending()
{
    if (!pending_) return;
    // Taking the update out first means it is tried once only. If the move fails, the staged file
    // is deleted when `pending` goes out of scope.
    const auto pending = std::move(pending_);
    installer_.install(*pending->file, pending->target, pending->item);
}

// Ends a check that did not install at once. Failures of scheduled checks are dropped here, so
// callers can pass their sentence without looking at the kind.
void Updater::finish(UpdateCheck kind, const std::optional<QString>& failure)
{
    setBusy(false);
    if (failure && kind == UpdateCheck::userInitiated) services_.driver->failed(*failure);
}

} // namespace hushmark
