// The time source of the inactivity rule. Tests replace it so expiry is checked without
// waiting; the application reads a clock that keeps counting while the computer sleeps.
#pragma once

#include <chrono>
#include <memory>

namespace hushmark {

class Clock {
public:
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    // Time since an arbitrary fixed point; only differences are meaningful.
    virtual Duration now() const = 0;

    // CLOCK_BOOTTIME: time asleep counts, so text never outlives the limit across a suspend.
    static std::shared_ptr<Clock> boot();
};

} // namespace hushmark
