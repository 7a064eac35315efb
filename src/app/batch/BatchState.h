// The state of one batch export sheet: the chosen files and folders, the destination
// folder, one row per input file with its outcome, the progress count and the status
// line. A run lists the input files and writes their protected copies one after the
// other on a pooled thread; every change of the state happens on the GUI thread, where
// the sheet watches it, and a run whose state object is gone changes nothing.
#pragma once

#include "core/documents/IsolatedReader.h"
#include "core/engine/Cancellation.h"
#include "core/engine/Protection.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace hushmark {

class BatchState final : public QObject {
    Q_OBJECT
public:
    struct Row {
        QUrl source;  // the input file; the row's identity
        QString status;
        bool failed = false;  // the status is an error sentence
    };

    // What a run does with the files. Empty members mean BatchExport::files and
    // isolated() beside the application; tests replace either to control timing and
    // outcomes.
    struct Work {
        std::function<std::vector<std::filesystem::path>(const std::vector<std::filesystem::path>&,
                                                         const CancellationToken&)>
            files;
        std::function<std::filesystem::path(const std::filesystem::path& source, const std::filesystem::path& folder,
                                            const Protector&, const CancellationToken&)>
            write;
    };

    static constexpr qsizetype maximumSources = 250;

    // BatchExport::write with every input parsed and rendered in the reader process at
    // `reader` (IsolatedReader::exportCopy): a hostile file fails its row within the
    // reader's limits, and cancelling kills the reader at once.
    static Work isolated(const std::filesystem::path& reader,
                         const IsolatedReader::Limits& limits = IsolatedReader::exportLimits());

    explicit BatchState(Work work = {}, QObject* parent = nullptr);
    // Cancels a run in progress; it stops at its next cancellation point.
    ~BatchState() override;

    const QList<QUrl>& sources() const { return sources_; }
    const QList<Row>& rows() const { return rows_; }
    bool running() const { return running_; }
    bool cancelRequested() const { return cancelRequested_; }
    int finishedCount() const { return finishedCount_; }
    const std::optional<QUrl>& destination() const { return destination_; }
    void setDestination(const std::optional<QUrl>& destination);
    // The status line; none lets the sheet show its standing note.
    const std::optional<QString>& message() const { return message_; }

    // Adds the local files and folders not yet in the batch, at most maximumSources in all.
    void add(const QList<QUrl>& urls);
    void remove(const QUrl& url);
    // Exports the sources into the destination with this protector, which may be called
    // on another thread. Does nothing while running, without a destination or sources.
    void run(Protector protect);
    // Empties the sources, the rows and the status line; the destination stays.
    void clear();
    // Asks the running export to stop.
    void cancel();

signals:
    void changed();

private:
    struct Run;  // what the pooled thread works with
    static void execute(const Run& run);

    // The run's steps, on the GUI thread.
    void listed(const std::vector<std::filesystem::path>& files);
    void rowStarted(int index);
    void rowFinished(int index, const QString& status, bool failed);
    void failListing(const QString& sentence);
    void finish(const QString& message, bool cancelled);

    Work work_;
    QList<QUrl> sources_;
    QList<Row> rows_;
    bool running_ = false;
    bool cancelRequested_ = false;
    int finishedCount_ = 0;
    std::optional<QUrl> destination_;
    std::optional<QString> message_;
    std::optional<CancellationToken> task_;  // the running export's token
};

} // namespace hushmark
