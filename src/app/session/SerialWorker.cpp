#include "app/session/SerialWorker.h"

namespace hushmark {

SerialWorker::SerialWorker(const QString& name) : context_(new QObject)
{
    thread_.setObjectName(name);
    context_->moveToThread(&thread_);
    thread_.start();
}

SerialWorker::~SerialWorker()
{
    thread_.quit();
    thread_.wait();
    // Deleting the context discards the jobs that were still queued.
    delete context_;
}

void SerialWorker::post(std::function<void()> job)
{
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}

} // namespace hushmark
