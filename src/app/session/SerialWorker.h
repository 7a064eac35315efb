// One background thread that runs queued jobs one after another, in queue order: the
// session's scans, restorations, document reads and model unloads never overlap.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

namespace hushmark {

// Shared between the GUI thread, which sets it, and a queued job, which checks it
// before it starts. A job already running is never interrupted.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

inline CancelFlag makeCancelFlag()
{
    return std::make_shared<std::atomic<bool>>(false);
}

class SerialWorker final {
public:
    explicit SerialWorker(const QString& name);
    // Lets the running job finish and drops the jobs still queued.
    ~SerialWorker();

    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job);

private:
    QThread thread_;
    QObject* context_;  // lives on thread_; the queued jobs are its events
};

} // namespace hushmark
