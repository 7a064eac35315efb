// The session's background work: the protector, the scan of the input, the restoration
// of a reply and the reading of a document. Each kind of work takes a token of its own
// when it starts; back on the GUI thread its result is applied only while that token is
// still current, so work overtaken by an edit, a clear or a newer request is dropped.
#include "app/session/ErrorSentence.h"
#include "app/session/Session.h"
#include "app/session/Utf16.h"

#include "core/engine/PreferencesProtector.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace hushmark {
namespace {

const QString kFileTooLong =
    QStringLiteral("This file is too long. Paste sections of up to 150,000 characters separately.");

std::filesystem::path localPath(const QUrl& url)
{
    return std::filesystem::path(QFile::encodeName(url.toLocalFile()).toStdString());
}

} // namespace

Protector Session::makeProtector() const
{
    return services_.makeProtector(preferences_, model_);
}

Protector Session::standardProtector(const Preferences& preferences, DetectorChoice model, ModelDetection detectModel)
{
    if (model == DetectorChoice::standard) return preferencesProtector(preferences);
    return preferencesProtector(preferences, [model, detectModel = std::move(detectModel)](std::u16string_view text) {
        return detectModel(text, model);
    });
}

void Session::scan()
{
    lastAction_ = services_.clock->now();
    if (pendingScan_) {
        pendingScan_->store(true);
        pendingScan_.reset();
    }
    revision_ = newToken();
    setRestoring(false);
    setReviewing(std::nullopt);
    setDecisions({});
    setOriginalResult(std::nullopt);
    setResult(std::nullopt);
    setReply(QString());
    setBusy(false);
    if (source_.isEmpty() || unavailable_ || input().size() > textLimit) return;
    setBusy(true);
    // Only a text left unchanged for the whole pause is protected.
    services_.scheduler->after(scanDelay, this, [this, token = revision_] {
        if (token == revision_) startScan(token);
    });
}

void Session::startScan(Token token)
{
    auto cancelled = makeCancelFlag();
    pendingScan_ = cancelled;
    worker_->post([this, cancelled, token, protect = makeProtector(), text = source_.toStdU16String()] {
        if (cancelled->load()) return;
        std::optional<Protection> protection;
        try {
            protection = protect(text);
        } catch (const std::exception&) {
            // Left without a result rather than showing an unprotected text as protected.
        }
        // The session joins the worker before it goes away, so `this` is alive here;
        // a result posted during its destruction is discarded with it.
        QMetaObject::invokeMethod(
            this,
            [this, token, protection = std::move(protection)]() mutable {
                if (token != revision_) return;
                pendingScan_.reset();
                setOriginalResult(protection);
                setResult(std::move(protection));
                setBusy(false);
            },
            Qt::QueuedConnection);
    });
}

void Session::restore()
{
    lastAction_ = services_.clock->now();
    setCopied(false);
    setRestored(QString());
    if (pendingRestore_) {
        pendingRestore_->store(true);
        pendingRestore_.reset();
    }
    replyRevision_ = newToken();
    if (reply_.isEmpty() || reply_.size() > textLimit || !result_) return;

    auto cancelled = makeCancelFlag();
    pendingRestore_ = cancelled;
    // The protection current now is the one restored from; a later decision empties the
    // reply and starts over.
    auto job = [this, cancelled, token = replyRevision_, protection = *result_, reply = reply_.toStdU16String()] {
        if (cancelled->load()) return;
        const std::u16string restored = protection.restore(reply);
        QMetaObject::invokeMethod(
            this,
            [this, token, restored = qstringOf(restored)] {
                if (token != replyRevision_) return;
                setRestored(restored);
                pendingRestore_.reset();
            },
            Qt::QueuedConnection);
    };
    // A reply pasted or typed in pieces is restored once.
    services_.scheduler->after(restoreDelay, this, [this, cancelled, job = std::move(job)]() mutable {
        if (!cancelled->load()) worker_->post(std::move(job));
    });
}

void Session::read(const QUrl& url)
{
    assertGuiThread();
    if (reading_ || !url.isLocalFile()) return;
    if (QFileInfo(url.toLocalFile()).suffix().toLower() == QStringLiteral("hushmark")) {
        importRules(url, false);
        return;
    }
    if (restoring_) return;
    const Token token = importRevision_ = newToken();
    readCancel_ = CancellationToken();
    setReading(true);
    reader_->post([this, token, path = localPath(url), readDocument = services_.readDocument, cancel = readCancel_] {
        std::optional<QString> text;
        QString failure;
        try {
            cancel.check();  // cleared before it started
            text = qstringOf(readDocument(path, cancel));
        } catch (const Cancelled&) {
            return;  // cleared: the outcome would be dropped anyway
        } catch (const std::exception& error) {
            failure = errorSentence(error);
        }
        QMetaObject::invokeMethod(
            this,
            [this, token, text = std::move(text), failure] {
                if (token != importRevision_) return;  // cleared, or a newer read
                setReading(false);
                if (!text)
                    setIssue(failure);
                else if (text->size() <= textLimit)
                    setSource(*text);
                else
                    setIssue(kFileTooLong);
            },
            Qt::QueuedConnection);
    });
}

} // namespace hushmark
