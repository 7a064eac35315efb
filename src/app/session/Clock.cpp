/*
 * Implements the Clock interface on the kernel's CLOCK_BOOTTIME.
 */
#include "app/session/Clock.h"

#include <time.h>

namespace hushmark {
namespace {

class BootClock final : public Clock {
public:
    Duration now() const override
    {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        // Both parts add up in nanoseconds: 2 s and 5 ns give 2'000'000'005.
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
};

} // namespace

std::shared_ptr<Clock> Clock::boot()
{
    return std::make_shared<BootClock>();
}

} // namespace hushmark
