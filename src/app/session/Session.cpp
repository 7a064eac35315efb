// State, change handlers and the synchronous commands of the session.
#include "app/session/Session.h"
#include "app/session/Utf16.h"
#include "core/settings/SettingsFile.h"
#include "inference/ModelRuntime.h"

#include "core/documents/IsolatedReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThread>

#include <exception>

namespace hushmark {
namespace {

// The constructor appends the settings file's path and a full stop, hence the trailing space.
const QString kLoadFailurePrefix = QStringLiteral(
    "Couldn’t load your glossary. Protection is paused to avoid using incomplete rules. Check ");
const QString kSaveFailure = QStringLiteral("Couldn’t save your glossary. Changes apply only to this session.");
const QString kNoPlainText = QStringLiteral("Copy some plain text first.");
const QString kCopyFailure = QStringLiteral("Couldn’t copy the text.");

// Fills in the services the caller left empty and keeps the ones it supplied. detectModel has to
// be settled before makeProtector, whose default copies it into its closure: a caller that
// supplies just a detector gets the standard protector running on that detector.
SessionServices withDefaults(SessionServices services)
{
    if (!services.clock) services.clock = Clock::boot();
    if (!services.clipboard) services.clipboard = Clipboard::system();
    if (!services.dialogs) services.dialogs = Dialogs::fileDialogs();
    if (!services.scheduler) services.scheduler = Scheduler::timers();
    if (!services.detectModel) {
        services.detectModel = [](std::u16string_view text, DetectorChoice model) {
            return ModelRuntime::shared().detect(text, model);
        };
    }
    if (!services.makeProtector) {
        services.makeProtector = [detect = services.detectModel](const Preferences& preferences, DetectorChoice model) {
            return Session::standardProtector(preferences, model, detect);
        };
    }
    if (!services.unloadModel) services.unloadModel = [] { ModelRuntime::shared().unload(); };
    if (!services.readDocument) {
        // The installed reader is looked up once, when this closure is built, and reused for later
        // reads.
        services.readDocument = [reader = IsolatedReader::installed()](const std::filesystem::path& file,
                                                                        const CancellationToken& cancel) {
            return IsolatedReader::read(reader, file, cancel);
        };
    }
    return services;
}

} // namespace

// Defaults, services and workers are in place before the settings file is read, because the load
// can end the constructor early: the session then keeps the default preferences, with unavailable_
// set and the reason in issue_.
Session::Session(std::filesystem::path settingsFile, SessionServices services, QObject* parent)
    : QObject(parent),
      preferences_(Preferences::defaults()),
      services_(withDefaults(std::move(services))),
      settingsFile_(std::move(settingsFile)),
      worker_(std::make_unique<SerialWorker>(QStringLiteral("Hushmark.local"))),
      reader_(std::make_unique<SerialWorker>(QStringLiteral("Hushmark.reader")))
{
    userDefaults_ = services_.userDefaultsFile.isEmpty() ? new UserDefaults(this)
                                                         : new UserDefaults(services_.userDefaultsFile, this);
    // A stored value that matches no detector falls back to the standard one.
    model_ = detectorChoiceFromRaw(userDefaults_->detectorChoice()).value_or(DetectorChoice::standard);
    downloads_ = new ModelDownloads(services_.downloads, this);
    // One counter feeds all three, so they start as 1, 2 and 3 and no two kinds of work share a
    // number. Giving a field a new token marks the work begun under its old one as overtaken.
    revision_ = newToken();
    replyRevision_ = newToken();
    importRevision_ = newToken();
    lastAction_ = services_.clock->now();
    stateTimer_.setSingleShot(true);
    stateTimer_.setInterval(0);
    connect(&stateTimer_, &QTimer::timeout, this, &Session::stateChanged);

    Preferences loaded;
    try {
        loaded = SettingsFile::load(settingsFile_);
    } catch (const std::exception&) {
        // Keep the defaults in memory and write nothing: the file on disk may hold rules
        // that a save of the defaults would destroy.
        unavailable_ = true;
        issue_ = kLoadFailurePrefix + QFile::decodeName(settingsFile_.c_str()) + QStringLiteral(".");
        return;
    }
    // Goes through the setter, so settings that differ from the defaults are announced, written
    // back to the file and followed by a scan; settings equal to the defaults cause none of this.
    setPreferences(loaded);
}

Session::~Session()
{
    // A read in progress is killed, never waited for: quitting is never held up.
    readCancel_.cancel();
    // Resetting a worker waits for its running job, so the cancellation has to come first;
    // otherwise this line would sit through the whole read.
    reader_.reset();
    worker_.reset();
}

std::filesystem::path Session::defaultSettingsFile()
{
    return settingsFilePath();
}

void Session::assertGuiThread() const
{
    // Qt normally compiles this check out when QT_NO_DEBUG is defined, so callers must keep to the
    // thread themselves.
    Q_ASSERT_X(QThread::currentThread() == thread(), "Session", "used off the GUI thread");
}

// The first change in a turn of the event loop starts the zero-length timer and later ones find it
// active, so a command that sets five fields still ends in one stateChanged.
void Session::changed()
{
    if (!stateTimer_.isActive()) stateTimer_.start();
}

// Published fields

void Session::setPreferences(const Preferences& preferences)
{
    assertGuiThread();
    // Copied before assign overwrites the field; the comparison that decides about saving needs
    // both values.
    const Preferences old = preferences_;
    assign(preferences_, preferences, &Session::preferencesChanged);
    preferencesChangedFrom(old);
}

// Unchanged preferences count as saved. A failed save does not roll the change back: it stays in
// force in memory, the issue says so, and the scan runs either way.
bool Session::preferencesChangedFrom(const Preferences& old)
{
    if (old == preferences_) return true;
    bool saved = true;
    try {
        SettingsFile::save(preferences_, settingsFile_);
    } catch (const std::exception&) {
        saved = false;
        setIssue(kSaveFailure);
    }
    scan();
    return saved;
}

void Session::setModel(DetectorChoice model)
{
    assertGuiThread();
    const DetectorChoice old = model_;
    assign(model_, model, &Session::modelChanged);
    modelChangedFrom(old);
}

void Session::modelChangedFrom(DetectorChoice old)
{
    if (old == model_) return;
    // Stored in raw form, which the constructor turns back into a choice at the next start.
    userDefaults_->setDetectorChoice(rawValue(model_));
    // Queued behind any scan already on the worker, so a model in use is never dropped.
    worker_->post(services_.unloadModel);
    scan();
}

// Both functions hold a guarded pointer, so they may outlive the session: the getter then answers
// with the standard detector and the setter does nothing.
ModelSelection Session::modelSelection()
{
    const QPointer<Session> session(this);
    return {[session] { return session ? session->model() : DetectorChoice::standard; },
            [session](DetectorChoice model) {
                if (session) session->setModel(model);
            }};
}

void Session::setBatch(const std::optional<BatchRequest>& batch)
{
    assertGuiThread();
    // Requests compare by id as well as files, so opening the sheet again for the same files under
    // a new id still counts as a change.
    assign(batch_, batch, &Session::batchChanged);
}

void Session::setSource(const QString& source)
{
    assertGuiThread();
    // The same text again stops here, without a signal or a scan. In restore mode a new source is
    // scanned too, but input() shows the reply then, so inputChanged stays silent.
    if (!assign(source_, source, &Session::sourceChanged)) return;
    if (!restoring_) emit inputChanged();
    scan();
}

void Session::setReply(const QString& reply)
{
    assertGuiThread();
    if (assign(reply_, reply, &Session::replyChanged) && restoring_) emit inputChanged();
    restore();
}

void Session::setRestored(const QString& restored)
{
    if (assign(restored_, restored, &Session::restoredChanged) && restoring_) emit outputChanged();
}

void Session::setReviewing(const std::optional<int>& reviewing)
{
    assertGuiThread();
    assign(reviewing_, reviewing, &Session::reviewingChanged);
}

void Session::setDecisions(const ReviewDecisions& decisions)
{
    assign(decisions_, decisions, &Session::decisionsChanged);
}

void Session::setOriginalResult(std::optional<Protection> protection)
{
    assign(originalResult_, std::move(protection), &Session::originalResultChanged);
}

void Session::setResult(std::optional<Protection> protection)
{
    // Read before the assignment because canRestore() derives from result_. Going from an empty
    // mapping to two entries emits canRestoreChanged; going from two to three does not.
    const bool couldRestore = canRestore();
    if (!assign(result_, std::move(protection), &Session::resultChanged)) return;
    if (!restoring_) emit outputChanged();
    if (couldRestore != canRestore()) emit canRestoreChanged();
}

void Session::setBusy(bool busy)
{
    assign(busy_, busy, &Session::busyChanged);
}

// Flipping the mode swaps what input() and output() return, so both signals go out even though no
// text was edited. The field is set directly rather than through assign, which is why changed() is
// called by hand.
void Session::setRestoring(bool restoring)
{
    assertGuiThread();
    if (restoring_ == restoring) return;
    restoring_ = restoring;
    setCopied(false);  // "Copied" speaks of the other mode's output
    emit restoringChanged();
    emit inputChanged();
    emit outputChanged();
    changed();
}

void Session::setSettingsMessage(const std::optional<QString>& message)
{
    assertGuiThread();
    assign(settingsMessage_, message, &Session::settingsMessageChanged);
}

void Session::setCopied(bool copied)
{
    assign(copied_, copied, &Session::copiedChanged);
}

void Session::setIssue(const std::optional<QString>& issue)
{
    assertGuiThread();
    assign(issue_, issue, &Session::issueChanged);
}

void Session::setReading(bool reading)
{
    assign(reading_, reading, &Session::readingChanged);
}

// Derived values

const QString& Session::input() const
{
    return restoring_ ? reply_ : source_;
}

QString Session::output() const
{
    if (restoring_) return restored_;
    return result_ ? qstringOf(result_->text) : QString();
}

bool Session::canRestore() const
{
    return result_ && !result_->mapping.empty();
}

// Commands

void Session::decide(std::optional<ReviewDecision> decision, int index)
{
    assertGuiThread();
    if (!originalResult_ || restoring_) return;
    // With three findings, indexes 0 to 2 pass and 3 is ignored.
    if (index < 0 || static_cast<size_t>(index) >= originalResult_->findings.size()) return;
    // Removing a decision is treated like an approval, so it is also accepted for a match that
    // does not permit changes.
    const bool onlyApproval = !decision || decision->kind == ReviewDecision::Kind::approve;
    if (!originalResult_->permitsChange(index) && !onlyApproval) return;

    lastAction_ = services_.clock->now();
    // Edited as a copy so that assign can compare it with the current decisions and signal a real
    // difference.
    ReviewDecisions decisions = decisions_;
    if (decision)
        decisions[index] = *decision;
    else
        decisions.erase(index);
    setDecisions(decisions);
    setCopied(false);
    // The reply is emptied even when the decision repeats the current one.
    setReply(QString());
    // Built from the original protection and all decisions, not from the result on show, so
    // decisions do not pile up: approving match 2 and then removing that decision leads back to
    // the earlier result.
    setResult(originalResult_->reviewed(source_.toStdU16String(), decisions_));
}

// Unlike decide, this also runs in restore mode and without a protection, where the result simply
// becomes none.
void Session::resetReview()
{
    assertGuiThread();
    lastAction_ = services_.clock->now();
    setDecisions({});
    setCopied(false);
    setReply(QString());
    setResult(originalResult_);
}

void Session::paste()
{
    assertGuiThread();
    const std::optional<QString> text = services_.clipboard->text();
    // Without text on the clipboard the current input stays as it is.
    if (!text) {
        setIssue(kNoPlainText);
        return;
    }
    // No length test here: the scan and the restoration skip texts over the limit.
    if (restoring_)
        setReply(*text);
    else
        setSource(*text);
}

void Session::clear()
{
    assertGuiThread();
    importRevision_ = newToken();  // a document read still running never reaches the input
    readCancel_.cancel();           // and its reader process ends
    setReading(false);
    // Leaving restore mode comes before the texts are emptied, so that emptying the source is
    // reported as an input change.
    setRestoring(false);
    setSource(QString());
    setReply(QString());
    setCopied(false);
}

// With the last action at 100 s, a call at 999 s does nothing and one at 1000 s clears, since
// exactly 900 s counts as expired.
void Session::expire()
{
    assertGuiThread();
    if (services_.clock->now() - lastAction_ >= inactivityLimit && !source_.isEmpty()) clear();
}

void Session::copyOutput()
{
    assertGuiThread();
    const QString text = output();
    // While a scan or a document read is under way, the output may not belong to the text about to
    // be shown.
    if (text.isEmpty() || busy_ || reading_) return;
    // A restored reply holds the real values again; keep it out of clipboard histories.
    const auto sensitivity = restoring_ ? Clipboard::Sensitivity::secret : Clipboard::Sensitivity::ordinary;
    const bool copied = services_.clipboard->setText(text, sensitivity);
    // A failed copy also takes back the mark left by an earlier successful one.
    setCopied(copied);
    if (!copied) setIssue(kCopyFailure);
    lastAction_ = services_.clock->now();
}

void Session::open()
{
    assertGuiThread();
    if (const std::optional<QUrl> url = services_.dialogs->chooseDocument()) read(*url);
}

void Session::recordActivity()
{
    assertGuiThread();
    // Moves the expiry a full inactivityLimit ahead, for activity that changes no field.
    lastAction_ = services_.clock->now();
}

} // namespace hushmark
