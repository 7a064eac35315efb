/*
 * Backs the scheduler interface with Qt's event-loop timers through one stateless class, reached
 * through the factory function.
 */
#include "app/session/Scheduler.h"

#include <QTimer>

namespace hushmark {
namespace {

class TimerScheduler final : public Scheduler {
public:
    void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override
    {
        // A coarse timer may be off by 5 %, which is 12 ms on a 240 ms delay.
        QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(fn));
    }
};

} // namespace

std::shared_ptr<Scheduler> Scheduler::timers()
{
    return std::make_shared<TimerScheduler>();
}

} // namespace hushmark
