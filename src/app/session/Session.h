// The one application state: the user's preferences and detector, the input text and
// its protection, review decisions, the reply and its restored form, the messages of the
// two windows and the flags that enable commands. Every window and command acts on it.
// All members are used on the GUI thread; protection and restoration run on one serial
// worker, document reads in a reader process of their own, and results come back here,
// where an overtaken result is dropped.
#pragma once

#include "app/models/DetectorChoice.h"
#include "app/models/ModelDownloads.h"
#include "app/session/SerialWorker.h"
#include "app/session/SessionServices.h"
#include "app/session/UserDefaults.h"
#include "core/engine/Preferences.h"
#include "core/engine/Protection.h"
#include "core/engine/ReviewDecision.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace hushmark {

class Session final : public QObject {
    Q_OBJECT
    Q_PROPERTY(hushmark::Preferences preferences READ preferences WRITE setPreferences NOTIFY preferencesChanged)
    Q_PROPERTY(hushmark::DetectorChoice model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(hushmark::ModelDownloads* downloads READ downloads CONSTANT)
    Q_PROPERTY(hushmark::UserDefaults* userDefaults READ userDefaults CONSTANT)
    Q_PROPERTY(std::optional<hushmark::Session::BatchRequest> batch READ batch WRITE setBatch NOTIFY batchChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString reply READ reply WRITE setReply NOTIFY replyChanged)
    Q_PROPERTY(QString restored READ restored NOTIFY restoredChanged)
    Q_PROPERTY(std::optional<int> reviewing READ reviewing WRITE setReviewing NOTIFY reviewingChanged)
    Q_PROPERTY(hushmark::ReviewDecisions decisions READ decisions NOTIFY decisionsChanged)
    Q_PROPERTY(std::optional<hushmark::Protection> originalResult READ originalResult NOTIFY originalResultChanged)
    Q_PROPERTY(std::optional<hushmark::Protection> result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool restoring READ restoring WRITE setRestoring NOTIFY restoringChanged)
    Q_PROPERTY(std::optional<QString> settingsMessage READ settingsMessage WRITE setSettingsMessage NOTIFY settingsMessageChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(std::optional<QString> issue READ issue WRITE setIssue NOTIFY issueChanged)
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY unavailableChanged)
    Q_PROPERTY(bool reading READ reading NOTIFY readingChanged)
    Q_PROPERTY(QString input READ input NOTIFY inputChanged)
    Q_PROPERTY(QString output READ output NOTIFY outputChanged)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY canRestoreChanged)

public:
    // Opens the batch export sheet; a new id for every opening.
    struct BatchRequest {
        QUuid id;
        QList<QUrl> files;
        friend bool operator==(const BatchRequest&, const BatchRequest&) = default;
    };

    // The longest input, reply or document text that is processed, in UTF-16 code units.
    static constexpr int32_t textLimit = 150'000;
    static constexpr std::chrono::milliseconds scanDelay{240};
    static constexpr std::chrono::milliseconds restoreDelay{120};
    // Without user action for this long while the input holds text, everything is
    // forgotten; the main window calls expire() every expiryCheckInterval.
    static constexpr std::chrono::seconds inactivityLimit{900};
    static constexpr std::chrono::seconds expiryCheckInterval{15};

    // Loads the settings file; a file that exists but cannot be read pauses protection.
    explicit Session(std::filesystem::path settingsFile, SessionServices services = {}, QObject* parent = nullptr);
    // Waits for the job running on the worker and kills a document read in progress;
    // queued jobs and late results are dropped.
    ~Session() override;

    // $XDG_DATA_HOME/Quarn/Glossary.json (settingsFilePath()).
    static std::filesystem::path defaultSettingsFile();

    const Preferences& preferences() const { return preferences_; }
    void setPreferences(const Preferences& preferences);
    DetectorChoice model() const { return model_; }
    void setModel(DetectorChoice model);
    ModelDownloads* downloads() const { return downloads_; }
    // model() and setModel() for the download manager's install and remove.
    ModelSelection modelSelection();
    // The file panels, also for the batch export sheet.
    const std::shared_ptr<Dialogs>& dialogs() const { return services_.dialogs; }
    UserDefaults* userDefaults() const { return userDefaults_; }
    const std::optional<BatchRequest>& batch() const { return batch_; }
    void setBatch(const std::optional<BatchRequest>& batch);
    const QString& source() const { return source_; }
    void setSource(const QString& source);   // scans when the text changes
    const QString& reply() const { return reply_; }
    void setReply(const QString& reply);     // always restores, even the same text
    const QString& restored() const { return restored_; }
    const std::optional<int>& reviewing() const { return reviewing_; }
    void setReviewing(const std::optional<int>& reviewing);
    const ReviewDecisions& decisions() const { return decisions_; }
    // The protection as the protector made it, before any decision.
    const std::optional<Protection>& originalResult() const { return originalResult_; }
    // The protection shown: originalResult with the decisions applied.
    const std::optional<Protection>& result() const { return result_; }
    bool busy() const { return busy_; }
    bool restoring() const { return restoring_; }
    void setRestoring(bool restoring);
    const std::optional<QString>& settingsMessage() const { return settingsMessage_; }
    void setSettingsMessage(const std::optional<QString>& message);
    bool copied() const { return copied_; }
    const std::optional<QString>& issue() const { return issue_; }
    void setIssue(const std::optional<QString>& issue);
    bool unavailable() const { return unavailable_; }
    bool reading() const { return reading_; }

    // The reply in restore mode, else the source: what the input pane edits.
    const QString& input() const;
    // The restored reply in restore mode, else the protected text: what is copied.
    QString output() const;
    // Restore mode is offered only for a protection with restorable tokens.
    bool canRestore() const;

    // The protector for the current preferences and detector; later changes of the
    // session do not reach it; the protector itself may run on any thread.
    Protector makeProtector() const;
    // The application's protector: the chosen model's spans, then the rules. A model
    // that fails yields Protection::modelFailure(), never a rules-only result.
    static Protector standardProtector(const Preferences& preferences, DetectorChoice model,
                                       ModelDetection detectModel);

public slots:
    // None removes the decision. Ignored in restore mode, without a result, for an index
    // outside the matches, and for a change to a match that permits only approval.
    void decide(std::optional<hushmark::ReviewDecision> decision, int index);
    void resetReview();
    void paste();
    void clear();
    void expire();
    void copyOutput();
    void open();
    void recordActivity();
    // One opened or dropped file: a rule file is imported, any other file read into the input.
    void read(const QUrl& url);
    // fromSettings: report in the settings window instead of the main window.
    void importRules(const QUrl& url, bool fromSettings);
    void chooseRules();
    void exportRules();

signals:
    void preferencesChanged();
    void modelChanged();
    void batchChanged();
    void sourceChanged();
    void replyChanged();
    void restoredChanged();
    void reviewingChanged();
    void decisionsChanged();
    void originalResultChanged();
    void resultChanged();
    void busyChanged();
    void restoringChanged();
    void settingsMessageChanged();
    void copiedChanged();
    void issueChanged();
    void unavailableChanged();
    void readingChanged();
    void inputChanged();
    void outputChanged();
    void canRestoreChanged();
    // Once per turn of the event loop after any of the above: views that depend on
    // several fields recompute here and never see a half-applied change.
    void stateChanged();

private:
    using Token = uint64_t;

    void assertGuiThread() const;
    void changed();
    // Compare, assign, notify: stores a differing value, emits its signal and schedules
    // stateChanged. Returns whether the value changed.
    template <class T, class V>
    bool assign(T& field, V&& value, void (Session::*signal)());
    Token newToken() { return ++lastToken_; }

    // Saves and rescans after an assignment; false when the save failed.
    bool preferencesChangedFrom(const Preferences& old);
    void modelChangedFrom(DetectorChoice old);

    void scan();
    void startScan(Token token);
    void restore();
    void setRestored(const QString& restored);
    void setDecisions(const ReviewDecisions& decisions);
    void setOriginalResult(std::optional<Protection> protection);
    void setResult(std::optional<Protection> protection);
    void setBusy(bool busy);
    void setCopied(bool copied);
    void setReading(bool reading);

    // Published state, in the order of its meaning.
    Preferences preferences_;
    DetectorChoice model_ = DetectorChoice::standard;
    ModelDownloads* downloads_;
    UserDefaults* userDefaults_;
    std::optional<BatchRequest> batch_;
    QString source_;
    QString reply_;
    QString restored_;
    std::optional<int> reviewing_;
    ReviewDecisions decisions_;
    std::optional<Protection> originalResult_;
    std::optional<Protection> result_;
    bool busy_ = false;
    bool restoring_ = false;
    std::optional<QString> settingsMessage_;
    bool copied_ = false;
    std::optional<QString> issue_;
    bool unavailable_ = false;
    bool reading_ = false;

    // Background work. A token is compared on the GUI thread only.
    SessionServices services_;
    Token lastToken_ = 0;
    Token revision_ = 0;         // current scan
    Token replyRevision_ = 0;    // current restoration
    Token importRevision_ = 0;   // current document read
    CancelFlag pendingScan_;
    CancelFlag pendingRestore_;
    CancellationToken readCancel_;  // the current document read's; clear() cancels it
    Clock::Duration lastAction_;
    const std::filesystem::path settingsFile_;
    QTimer stateTimer_;
    // Last members: destroyed first, so no job outlives the state it reports to.
    std::unique_ptr<SerialWorker> worker_;
    // Document reads wait here, not on the worker: a read runs in a process of its own
    // and may take long, and scans must not queue behind it.
    std::unique_ptr<SerialWorker> reader_;
};

template <class T, class V>
bool Session::assign(T& field, V&& value, void (Session::*signal)())
{
    if (field == value) return false;
    field = std::forward<V>(value);
    emit(this->*signal)();
    changed();
    return true;
}

} // namespace hushmark

Q_DECLARE_METATYPE(hushmark::Session::BatchRequest)
