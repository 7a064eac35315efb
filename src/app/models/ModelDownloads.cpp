/*
 * Downloads a model's files one after another into a staging folder, verifies each on a worker
 * thread, and renames the folder into place once all have passed. The single running install lives
 * in current_. install() prepares it, then startFile(), fileFinished(), verifyFile() and
 * fileVerified() take turns for each file until commit() ends the round. Success, failure and
 * cancellation all end in finish(), which destroys the install, so a method must not touch
 * current_ or a reference to it afterwards. Only the destructor tears an install down without
 * finish(), because it reports nothing.
 */
#include "app/models/ModelDownloads.h"

#include "app/session/ErrorSentence.h"
#include "core/files/FileSystem.h"
#include "inference/ModelError.h"

#include <QFile>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cctype>
#include <system_error>

namespace hushmark {

const QString ModelDownloads::insecureRedirect =
    QStringLiteral("The server redirected the download to an address that is not secure.");
const QString ModelDownloads::noHubAddress = QStringLiteral("This build has no address to download models from.");

namespace {

const QString kFailed = QStringLiteral("Download failed. ");
// What the network layer says of a transfer it was told to stop.
const QString kStopped = QStringLiteral("Operation canceled");
const QString kTimedOut = QStringLiteral("The request timed out.");

QString invalid() { return kFailed + QString::fromUtf8(ModelError::sentence(ModelError::Kind::invalid)); }

// Staging folders are named by an upper-case UUID; revisions are lower-case hex, so a
// name of this form is always one of ours.
bool isStagingName(const std::string& name)
{
    if (name.size() != 36) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can hold,
        // hence the cast.
        const auto c = static_cast<unsigned char>(name[i]);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // A dash is required at the four separator positions; elsewhere a digit or an upper-case A
        // to F. One lower-case letter is enough to reject the name.
        if (dash ? c != '-' : !std::isxdigit(c) || std::islower(c)) return false;
    }
    return true;
}

// Redirects are followed only to HTTPS; a hub on this machine over plain HTTP (tests)
// may also redirect to plain HTTP on this machine, a hub elsewhere never.
bool isAllowedTarget(const QUrl& url, bool loopbackHub)
{
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http") || !loopbackHub) return false;
    const QString host = url.host();
    // QHostAddress parses literal addresses only and looks nothing up, so the name localhost has
    // to be compared separately.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// The default for options_.removeFolder. commit() and remove() learn of a failure only through an
// exception, so a replacement must throw as well.
void removeWithFileSystem(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);  // a folder already gone is no error
    if (error) throw FileSystem::fileError(error.value(), folder, "couldn\u2019t be removed");
}

// A folder only the user can enter, as every folder the application creates.
std::error_code makePrivateFolder(const std::filesystem::path& folder)
{
    return std::error_code(FileSystem::makePrivateFolder(folder), std::generic_category());
}

// Runs on a pool thread, so it works on its arguments alone and never touches the ModelDownloads
// object. An empty string means the file passed; an exception is turned into its sentence here,
// since the watcher carries only a string.
QString verifyOffThread(const ModelAsset& asset, const std::filesystem::path& file, const std::function<void()>& hook)
{
    if (hook) hook();
    try {
        asset.verify(file);  // never cancelled: it completes, and a cancel is seen after it
        return {};
    } catch (const std::exception& e) {
        return kFailed + errorSentence(e);
    }
}

} // namespace

// The state of one install, from install() to finish(). Handlers check that current_ still holds
// the install they belong to before they use it.
struct ModelDownloads::Install {
    DetectorChoice choice;
    ModelSelection selection;
    std::filesystem::path folder;
    // Empty until prepare() has made the folder and again after commit() has renamed it, so
    // cleanup removes only a folder that is still staging.
    std::filesystem::path staging;
    std::size_t index = 0;
    // Sizes of the files already verified, added up; the current file's bytes come on top for the
    // progress.
    std::uint64_t offset = 0;
    std::uint64_t total = 0;
    bool userCancelled = false;
    bool overflow = false;                  // the body grew past the file's size
    std::optional<QString> abortReason;     // another failure that stopped the transfer
    std::unique_ptr<QNetworkAccessManager> network;
    // Set only while a transfer runs. It is null during verification, when a cancel can do no more
    // than set its flag.
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QFile> file;
    std::unique_ptr<QTimer> fileTimer;
    std::unique_ptr<QFutureWatcher<QString>> verification;
};

ModelDownloads::ModelDownloads(ModelDownloadOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    if (!options_.catalog) options_.catalog = &ModelCatalog::builtIn();
    if (options_.modelsRoot.empty()) options_.modelsRoot = defaultModelsRoot();
    if (!options_.removeFolder) options_.removeFolder = removeWithFileSystem;
    if (options_.systemProxy) QNetworkProxyFactory::setUseSystemConfiguration(true);
    // Must come before any install starts, since the folder of a running install has the same kind
    // of name and would be removed too.
    removeStaleStaging();
    findInstalled();
}

ModelDownloads::~ModelDownloads()
{
    if (!current_) return;
    // Nothing is reported any more, and no event loop may run to delete things later.
    const std::unique_ptr<Install> done = std::move(current_);
    if (done->reply) {
        // abort() sends finished at once, so the connections go first, or fileFinished() would run
        // during destruction.
        done->reply->disconnect(this);
        done->reply->abort();
    }
    // Dropping the watcher does not wait for the verification. The file and the network are closed
    // before the staging folder they feed is removed.
    done->verification.reset();
    done->file.reset();
    done->network.reset();
    if (!done->staging.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(done->staging, ignored);
    }
}

void ModelDownloads::removeStaleStaging()
{
    std::error_code error;
    // With a models folder that does not exist, the error overload gives an empty range and the
    // loop is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(options_.modelsRoot, error)) {
        std::error_code ignored;
        if (isStagingName(entry.path().filename().string()) && entry.is_directory(ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

void ModelDownloads::findInstalled()
{
    std::set<DetectorChoice> found = catalog().installed(options_.modelsRoot);
    if (found != installed_) {
        installed_ = std::move(found);
        emit installedChanged();
    }
}

void ModelDownloads::install(DetectorChoice choice, ModelSelection selection)
{
    // One install at a time. Both members are tested because finish() empties current_ before it
    // clears installing_, and a slot called in between must not start another install. The
    // standard detector has nothing to download.
    if (installing_ || current_ || choice == DetectorChoice::standard) return;
    installing_ = choice;
    emit installingChanged();
    setProgress(0);
    setError(std::nullopt);

    current_ = std::make_unique<Install>();
    current_->choice = choice;
    current_->selection = std::move(selection);
    // finish() also serves an install that never got a network or a file; it skips whatever is
    // unset.
    if (std::optional<QString> failure = prepare(*current_)) return finish(std::move(failure));
    current_->network = std::make_unique<QNetworkAccessManager>();
    if (!options_.systemProxy) current_->network->setProxy(QNetworkProxy::NoProxy);
    startFile();
}

// Every setting that becomes a path or an address is checked before any folder is
// touched; then the staging folder is made.
std::optional<QString> ModelDownloads::prepare(Install& in)
{
    const ModelEntry& entry = catalog().entry(in.choice);
    if (!isHubAddress(catalog().hub())) return kFailed + noHubAddress;
    if (!isRevision(entry.revision) || !isRepository(entry.repository) || entry.files.empty()) return invalid();
    in.folder = catalog().folder(in.choice, options_.modelsRoot);
    in.total = entry.bytes();

    std::error_code error;
    if (!std::filesystem::is_directory(options_.modelsRoot, error)) {
        error.clear();
        std::filesystem::create_directories(options_.modelsRoot.parent_path(), error);
        if (!error) error = makePrivateFolder(options_.modelsRoot);
    }
    // Staging is made inside the models folder so that commit() can rename it into place: a rename
    // does not work across file systems.
    const std::filesystem::path staging =
        options_.modelsRoot / QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    if (!error) error = makePrivateFolder(staging);
    if (error)
        return kFailed + errorSentence(FileSystem::fileError(error.value(), options_.modelsRoot, "couldn\u2019t be written"));
    in.staging = staging;
    return std::nullopt;
}

void ModelDownloads::startFile()
{
    Install& in = *current_;
    // Catches a cancel that came while the previous file was being verified, when there was no
    // reply to abort.
    if (in.userCancelled) return finish(std::nullopt);
    const ModelEntry& entry = catalog().entry(in.choice);
    const ModelAsset& asset = entry.files[in.index];

    in.file = std::make_unique<QFile>(QFile::decodeName((in.staging / asset.fileName()).c_str()));
    if (!in.file->open(QIODevice::WriteOnly | QIODevice::Truncate)) return finish(kFailed + in.file->errorString());

    const QUrl url(QString::fromStdString(catalog().hub() + entry.repository + "/resolve/" + entry.revision + "/" +
                                          asset.path));
    QNetworkRequest request(url);
    // No cookies and no cache: each file is requested from the network, and nothing about the
    // request is kept.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // With this policy a redirect waits until redirectAllowed is emitted, which gives the
    // redirected handler its chance to refuse the target.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(options_.transferTimeoutMs);
    in.overflow = false;
    in.abortReason.reset();
    in.reply = in.network->get(request);
    connectTransfer(in.reply, asset.size);

    in.fileTimer = std::make_unique<QTimer>();
    in.fileTimer->setSingleShot(true);
    connect(in.fileTimer.get(), &QTimer::timeout, this, [this] { abortTransfer(kFailed + kTimedOut); });
    // The transfer timeout above ends a connection on which nothing moves; this timer limits the
    // whole file, so a server that sends a trickle of bytes is stopped too.
    in.fileTimer->start(options_.fileTimeoutMs);
}

void ModelDownloads::connectTransfer(QNetworkReply* reply, std::uint64_t limit)
{
    // A signal of an earlier reply, or one that arrives after the install ended, must not act on
    // the present install.
    const auto current = [this, reply] { return current_ && current_->reply == reply; };
    connect(reply, &QNetworkReply::redirected, this, [this, reply, current](const QUrl& target) {
        if (!current()) return;
        if (isAllowedTarget(target, catalog().hub().starts_with("http:")))
            emit reply->redirectAllowed();
        else
            abortTransfer(kFailed + insecureRedirect);
    });
    // The body goes straight to the staging file; a byte past the file's size stops it.
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, limit, current] {
        if (!current()) return;
        const QByteArray bytes = reply->readAll();
        QFile& out = *current_->file;
        // Checked before writing, so the file never grows past its size: with a limit of 1000 and
        // 900 bytes written, a piece of 101 is refused whole.
        if (std::uint64_t(out.size()) + std::uint64_t(bytes.size()) > limit) {
            current_->overflow = true;
            // The abort runs fileFinished() and finish() before it returns, so current_ is gone
            // and the handler has to leave here.
            return abortTransfer(std::nullopt);
        }
        if (out.write(bytes) != bytes.size()) return abortTransfer(kFailed + out.errorString());
        // The network layer throttles its progress signal; every piece written counts here.
        setProgress(double(current_->offset + std::uint64_t(out.size())) / double(current_->total));
    });
    // A second guard on the size, by the count the network layer reports, for bytes that have not
    // yet been read here.
    connect(reply, &QNetworkReply::downloadProgress, this, [this, limit, current](qint64 received, qint64) {
        if (!current() || std::uint64_t(received) <= limit) return;
        current_->overflow = true;
        abortTransfer(std::nullopt);
    });
    connect(reply, &QNetworkReply::finished, this, [this, current] {
        if (current()) fileFinished();
    });
}

// Stops the running transfer; its finished signal (sent at once) ends the install.
void ModelDownloads::abortTransfer(std::optional<QString> reason)
{
    if (!current_ || !current_->reply) return;
    // The first reason is kept; a later one would only be a consequence of it.
    if (reason && !current_->abortReason) current_->abortReason = std::move(reason);
    current_->reply->abort();
}

void ModelDownloads::fileFinished()
{
    Install& in = *current_;
    QNetworkReply* reply = in.reply;
    // Cleared so that finish() does not abort a reply that has already ended. deleteLater() leaves
    // the object usable for the rest of this method.
    in.reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    in.fileTimer.reset();
    const std::uint64_t limit = catalog().entry(in.choice).files[in.index].size;
    // Bytes that arrived without a readyRead of their own are still in the reply; they pass the
    // same size check as the others.
    if (!in.userCancelled && !in.abortReason && !in.overflow && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        if (std::uint64_t(in.file->size()) + std::uint64_t(rest.size()) > limit)
            in.overflow = true;
        else if (in.file->write(rest) != rest.size())
            in.abortReason = kFailed + in.file->errorString();
    }
    // The result is kept and judged last, so a cancel or a network failure is reported ahead of a
    // write error. Closing first makes sure the verification reads a complete file.
    const bool written = in.file->flush();
    in.file->close();

    // What stopped the transfer on purpose comes before the reply's own error, which would merely
    // say that it was cancelled.
    if (in.userCancelled) return finish(std::nullopt);
    // finish() takes its argument by value, so the text is copied before the install that holds it
    // is destroyed.
    if (in.abortReason) return finish(in.abortReason);
    if (in.overflow) return finish(kFailed + kStopped);
    // The status decides before any network error: a 404 is a verification failure.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) return finish(invalid());
    if (reply->error() != QNetworkReply::NoError) return finish(kFailed + reply->errorString());
    // No network error but no HTTP status either: there is no proof of a 200, so the file is not
    // accepted.
    if (!status.isValid()) return finish(invalid());
    if (!written) return finish(kFailed + in.file->errorString());
    verifyFile();
}

void ModelDownloads::verifyFile()
{
    Install& in = *current_;
    // A copy, as is the path passed below: the verification can outlast the install and must not
    // refer to it.
    const ModelAsset asset = catalog().entry(in.choice).files[in.index];
    in.verification = std::make_unique<QFutureWatcher<QString>>();
    connect(in.verification.get(), &QFutureWatcher<QString>::finished, this, [this] {
        // result() returns a copy, which stays valid when fileVerified() destroys the watcher.
        if (current_ && current_->verification) fileVerified(current_->verification->result());
    });
    in.verification->setFuture(QtConcurrent::run(verifyOffThread, asset, in.staging / asset.fileName(),
                                                 options_.beforeVerify));
}

void ModelDownloads::fileVerified(const QString& failure)
{
    Install& in = *current_;
    in.verification.reset();
    if (!failure.isEmpty()) return finish(failure);
    in.offset += catalog().entry(in.choice).files[in.index].size;
    ++in.index;
    // The next file starts only after this one has passed, so commit() is reached with every file
    // verified. For three files, index reaches 3 and the comparison fails.
    if (in.index < catalog().entry(in.choice).files.size()) return startFile();
    commit();
}

// Replaces the model's folder with the verified staging folder, then selects the model.
void ModelDownloads::commit()
{
    Install& in = *current_;
    // The last chance to cancel: from here on the old folder is replaced.
    if (in.userCancelled) return finish(std::nullopt);
    try {
        std::error_code error;
        // The old folder has to go first, since a rename cannot replace a directory that is not
        // empty.
        if (std::filesystem::exists(in.folder, error)) options_.removeFolder(in.folder);
        if (!error) std::filesystem::rename(in.staging, in.folder, error);
        if (error) throw FileSystem::fileError(error.value(), in.folder, "couldn\u2019t be replaced");
    } catch (const std::exception& e) {
        return finish(kFailed + errorSentence(e));
    }
    // The staging path no longer exists under that name; clearing it tells finish() that there is
    // nothing to remove.
    in.staging.clear();
    installed_.insert(in.choice);
    emit installedChanged();
    setProgress(1);
    // The model is selected only once it is in place and listed as installed.
    if (in.selection.set) in.selection.set(in.choice);
    finish(std::nullopt);
}

void ModelDownloads::finish(std::optional<QString> failure)
{
    // Taken out of current_ first, so signals sent during the cleanup find no install to act on.
    const std::unique_ptr<Install> done = std::move(current_);
    if (done) {
        if (done->reply) {
            done->reply->disconnect(this);
            done->reply->abort();
            done->reply->deleteLater();
        }
        done->fileTimer.reset();
        done->file.reset();
        // A running verification completes on its own; nothing waits for its result.
        done->verification.reset();
        if (!done->staging.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(done->staging, ignored);
        }
        // Its replies may still be on the stack that called here.
        if (done->network) done->network.release()->deleteLater();
    }
    // A cancelled install ends without an error, even if its verification failed after the cancel.
    if (failure && !(done && done->userCancelled)) setError(std::move(failure));
    // Cleared before the signal, so a slot that reacts to it may start the next install.
    installing_.reset();
    emit installingChanged();
}

void ModelDownloads::cancel()
{
    if (!current_) return;
    // The flag must be set before the abort, whose finished signal arrives at once and reads it.
    // During verification the flag alone has to do: it is seen when the result comes in.
    current_->userCancelled = true;
    if (current_->reply) current_->reply->abort();  // its finished signal ends the install
}

void ModelDownloads::remove(DetectorChoice choice, ModelSelection selection)
{
    if (choice == DetectorChoice::standard || installing_) return;
    // The selection moves to the standard detector before the folder goes, so it never names a
    // model that is being deleted.
    if (selection.get && selection.set && selection.get() == choice) selection.set(DetectorChoice::standard);
    try {
        options_.removeFolder(catalog().folder(choice, options_.modelsRoot));
    } catch (const std::exception& e) {
        setError(errorSentence(e));
        return;
    }
    // Reached only when the removal did not throw, so a model whose folder could not be removed
    // stays listed.
    if (installed_.erase(choice)) emit installedChanged();
    setError(std::nullopt);
}

void ModelDownloads::setProgress(double value)
{
    // An unchanged value sends no signal, which spares the windows needless updates.
    if (value == progress_) return;
    progress_ = value;
    emit progressChanged();
}

void ModelDownloads::setError(std::optional<QString> value)
{
    if (value == error_) return;
    error_ = std::move(value);
    emit errorChanged();
}

} // namespace hushmark
