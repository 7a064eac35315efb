#include "engine/DetectionJobs.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace hushmark {

namespace {

// More threads than this find no work: the longest job bounds the time.
constexpr unsigned kMostThreads = 6;

} // namespace

std::vector<RedactionCandidate> DetectionJobs::run(bool concurrent)
{
    if (jobs_.empty()) return {};
    std::vector<size_t> order = first_;
    for (size_t i = 0; i < jobs_.size(); ++i)
        if (std::find(first_.begin(), first_.end(), i) == first_.end()) order.push_back(i);
    std::vector<std::vector<RedactionCandidate>> results(jobs_.size());
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        for (size_t k = next.fetch_add(1); k < order.size(); k = next.fetch_add(1)) {
            const size_t i = order[k];
            try {
                results[i] = jobs_[i]();
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t helpers = concurrent ? std::min<size_t>({size_t(cores), size_t(kMostThreads), jobs_.size()}) - 1 : 0;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to be had: the ones that started and this one do all the work.
    }
    work();
    for (std::thread& t : threads) t.join();
    jobs_.clear();
    first_.clear();
    if (failure) std::rethrow_exception(failure);

    size_t total = 0;
    for (const auto& r : results) total += r.size();
    std::vector<RedactionCandidate> out;
    out.reserve(total);
    for (auto& r : results) out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
    return out;
}

} // namespace hushmark
