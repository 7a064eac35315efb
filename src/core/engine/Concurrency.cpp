#include "engine/Concurrency.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace hushmark::concurrency {

namespace {

// More threads than this find little work: the longest piece bounds the time.
constexpr size_t kMostThreads = 6;

} // namespace

size_t threadsFor(size_t pieces, size_t units)
{
    if (units < kWorthwhileFrom || pieces < 2) return 1;
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min({cores, kMostThreads, pieces});
}

void forEach(size_t count, size_t threads, const std::function<void(size_t)>& work)
{
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto take = [&] {
        for (size_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            try {
                work(k);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::thread> helpers;
    const size_t wanted = std::min(threads, count);
    if (wanted > 1) helpers.reserve(wanted - 1);
    try {
        while (helpers.size() + 1 < wanted) helpers.emplace_back(take);
    } catch (const std::system_error&) {
        // No more threads to be had: those that started and this one do all the work.
    }
    take();
    for (std::thread& t : helpers) t.join();
    if (failure) std::rethrow_exception(failure);
}

} // namespace hushmark::concurrency
