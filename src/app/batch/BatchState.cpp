/*
 * Takes local files and folders, writes a protected copy of each file found and keeps one status
 * row per file. run() copies what it needs into a Run and hands that to a pooled thread, where
 * execute() lists the files and exports them in order. The thread leaves the state's members alone
 * and posts its steps through onState(): listed(), then rowStarted() and rowFinished() per file,
 * then finish(), or failListing() when listing fails. running_ keeps add(), remove(), clear(),
 * setDestination() and a second run() out until the last step arrives.
 */
#include "app/batch/BatchState.h"

#include "app/session/ErrorSentence.h"
#include "core/documents/BatchExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <utility>

namespace hushmark {
namespace {

namespace fs = std::filesystem;

// The number repeats maximumSources; change both together.
const QString kTooManyItems = QStringLiteral("Choose up to 250 items at a time.");
const QString kFindingFiles = QStringLiteral("Finding files…");
const QString kProtectingFiles = QStringLiteral("Protecting files…");
const QString kNoFiles = QStringLiteral("No supported files found.");
const QString kCancelled = QStringLiteral("Export cancelled. Completed files are in the selected folder.");
const QString kQueued = QStringLiteral("Queued");
const QString kProtecting = QStringLiteral("Protecting…");
const QString kCancelledRow = QStringLiteral("Cancelled");
const QString kNoMatches = QStringLiteral(" · No matches");
// Only for something that is no error of ours; every exporter throws std::exception.
const QString kUnknownFailure = QStringLiteral("The file could not be exported.");

fs::path localPath(const QUrl& url)
{
    return fs::path(QFile::encodeName(url.toLocalFile()).toStdString());
}

QUrl fileUrl(const fs::path& path)
{
    return QUrl::fromLocalFile(QFile::decodeName(path.c_str()));
}

BatchState::Work withDefaults(BatchState::Work work)
{
    // Each member is filled on its own, so a caller may replace just one. isolated() relies on
    // this: its Work has only write set.
    if (!work.files) {
        work.files = [](const std::vector<fs::path>& items, const CancellationToken& cancel) {
            return BatchExport::files(items, cancel);
        };
    }
    if (!work.write) work.write = BatchState::isolated(IsolatedReader::installed()).write;
    return work;
}

// Runs `change` on the GUI thread if the state object still exists by then. The
// application object is the context: the state object may be gone before the call.
void onState(const QPointer<BatchState>& state, std::function<void(BatchState&)> change)
{
    // Queued calls to one receiver run in the order they were posted, which is what lets listed()
    // create the rows before rowStarted() and rowFinished() index them.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, change = std::move(change)] {
            if (BatchState* alive = state.data()) change(*alive);
        },
        Qt::QueuedConnection);
}

// One file: its row's status, failed or not. Rethrows Cancelled.
std::pair<QString, bool> exportOne(const BatchState::Work& work, const fs::path& file, const fs::path& destination,
                                   const Protector& protect, const CancellationToken& cancel)
{
    bool matched = false;
    // Wraps the caller's protector to learn whether anything was found; one match in any call is
    // enough. It refers to locals, so write must not keep it after returning.
    const Protector noting = [&](std::u16string_view text) {
        Protection protection = protect(text);
        if (protection.count > 0) matched = true;
        return protection;
    };
    try {
        const fs::path copy = work.write(file, destination, noting, cancel);
        return {QFile::decodeName(copy.filename().c_str()) + (matched ? QString() : kNoMatches), false};
    } catch (const Cancelled&) {
        // Has to stand ahead of the other handlers: they would turn a cancelled run into a failed
        // row, and the loop in execute() would go on.
        throw;
    } catch (const std::exception& error) {
        return {errorSentence(error), true};
    } catch (...) {
        return {kUnknownFailure, true};
    }
}

} // namespace

// Everything a run needs, copied on the GUI thread when it starts.
struct BatchState::Run {
    QPointer<BatchState> state;
    Work work;
    std::vector<fs::path> sources;
    fs::path destination;
    Protector protect;
    CancellationToken cancel;
};

// Runs on the pooled thread. Each return follows a posted finish() or failListing(), because only
// those two clear running_; a new exit without one would leave the batch busy for good.
void BatchState::execute(const Run& in)
{
    std::vector<fs::path> files;
    try {
        files = in.work.files(in.sources, in.cancel);
    } catch (const Cancelled&) {
        onState(in.state, [](BatchState& s) { s.finish(kCancelled, true); });
        return;
    } catch (const std::exception& error) {
        onState(in.state, [sentence = errorSentence(error)](BatchState& s) { s.failListing(sentence); });
        return;
    }
    // The rows are made from this same list, so files[i] and row i stay the same file for the rest
    // of the run.
    onState(in.state, [files](BatchState& s) { s.listed(files); });
    int saved = 0;
    int failed = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const int index = int(i);
        try {
            in.cancel.check();
            onState(in.state, [index](BatchState& s) { s.rowStarted(index); });
            const std::pair<QString, bool> outcome =
                exportOne(in.work, files[i], in.destination, in.protect, in.cancel);
            // A failed file only counts; the loop goes on. Three files with one failure end as "2
            // saved, 1 failed".
            ++(outcome.second ? failed : saved);
            onState(in.state, [index, outcome](BatchState& s) { s.rowFinished(index, outcome.first, outcome.second); });
        } catch (const Cancelled&) {
            onState(in.state, [](BatchState& s) { s.finish(kCancelled, true); });
            return;
        }
    }
    const QString summary = files.empty() ? kNoFiles
                                          : QStringLiteral("%1 saved, %2 failed").arg(saved).arg(failed);
    onState(in.state, [summary](BatchState& s) { s.finish(summary, false); });
}

BatchState::Work BatchState::isolated(const fs::path& reader, const IsolatedReader::Limits& limits)
{
    Work work;
    // The reader path and limits are copied in, since the Work is kept and called on another
    // thread after this function has returned.
    work.write = [reader, limits](const fs::path& source, const fs::path& folder, const Protector& protect,
                          const CancellationToken& cancel) {
        return BatchExport::write(source, folder, protect, cancel,
                                  [&](const fs::path& input, const fs::path& staged, const Protector& protector,
                                      const CancellationToken& token) {
                                      IsolatedReader::exportCopy(reader, input, staged, protector, token, limits);
                                  });
    };
    return work;
}

BatchState::BatchState(Work work, QObject* parent) : QObject(parent), work_(withDefaults(std::move(work))) {}

BatchState::~BatchState()
{
    // The pooled thread is not waited for: it shares ownership of its Run, and changes it posts
    // find no state object to act on.
    cancel();
}

void BatchState::setDestination(const std::optional<QUrl>& destination)
{
    if (running_ || destination_ == destination) return;
    destination_ = destination;
    emit changed();
}

void BatchState::add(const QList<QUrl>& urls)
{
    if (running_ || urls.isEmpty()) return;
    QList<QUrl> added;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !sources_.contains(url) && !added.contains(url)) added.push_back(url);
    if (added.isEmpty()) return;
    // All or nothing: with 248 sources and 3 new ones the sum is 251, so none of the three is
    // added. Duplicates and remote URLs are already sorted out and do not count.
    if (sources_.size() + added.size() > maximumSources) {
        message_ = kTooManyItems;
    } else {
        sources_ += added;
        rows_.clear();
        message_.reset();
    }
    emit changed();
}

void BatchState::remove(const QUrl& url)
{
    if (running_) return;
    if (sources_.removeAll(url) > 0) emit changed();
}

void BatchState::clear()
{
    if (running_) return;
    sources_.clear();
    rows_.clear();
    message_.reset();
    emit changed();
}

void BatchState::cancel()
{
    if (!running_) return;
    // running_ stays true here. It falls when the thread's final step arrives, so no second run
    // can start while the first may still be writing.
    cancelRequested_ = true;
    if (task_) task_->cancel();
    emit changed();
}

void BatchState::run(Protector protect)
{
    if (running_ || !destination_ || sources_.isEmpty()) return;
    running_ = true;
    cancelRequested_ = false;
    finishedCount_ = 0;
    rows_.clear();
    message_ = kFindingFiles;
    // A fresh token per run, so an earlier cancel cannot carry over.
    task_ = CancellationToken();

    auto in = std::make_shared<Run>();
    in->state = this;
    in->work = work_;
    for (const QUrl& url : sources_) in->sources.push_back(localPath(url));
    in->destination = localPath(*destination_);
    in->protect = std::move(protect);
    in->cancel = *task_;
    emit changed();
    QThreadPool::globalInstance()->start([in] { execute(*in); });
}

void BatchState::listed(const std::vector<fs::path>& files)
{
    rows_.clear();
    for (const fs::path& file : files) rows_.push_back({fileUrl(file), kQueued, false});
    message_ = kProtectingFiles;
    emit changed();
}

void BatchState::rowStarted(int index)
{
    if (index < 0 || index >= rows_.size()) return;
    rows_[index].status = kProtecting;
    rows_[index].failed = false;
    emit changed();
}

void BatchState::rowFinished(int index, const QString& status, bool failed)
{
    if (index < 0 || index >= rows_.size()) return;
    rows_[index].status = status;
    rows_[index].failed = failed;
    // Failed files count as well, which keeps finishedCount_ equal to the index of the first row
    // without an outcome; finish() depends on that.
    ++finishedCount_;
    emit changed();
}

void BatchState::failListing(const QString& sentence)
{
    message_ = sentence;
    running_ = false;
    cancelRequested_ = false;
    task_.reset();
    emit changed();
}

void BatchState::finish(const QString& message, bool cancelled)
{
    if (cancelled) {
        // With five rows and two finished, rows 2, 3 and 4 become cancelled, the one in progress
        // among them.
        for (int i = finishedCount_; i < rows_.size(); ++i) {
            rows_[i].status = kCancelledRow;
            rows_[i].failed = false;
        }
    }
    message_ = message;
    running_ = false;
    cancelRequested_ = false;
    task_.reset();
    emit changed();
}

} // namespace hushmark
