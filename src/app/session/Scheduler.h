// Runs a function on the GUI thread after a delay: the scan's and the restoration's
// pauses. Tests swap in a scheduler they advance by hand, so no test waits on real time.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace hushmark {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Calls `fn` on `context`'s thread after `delay`, unless `context` is gone by then.
    virtual void after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) = 0;

    // QTimer single shots.
    static std::shared_ptr<Scheduler> timers();
};

} // namespace hushmark
