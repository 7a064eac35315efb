/*
 * Runs the added jobs through forEach() and joins their candidates by job number, whatever order
 * they started in.
 */
#include "core/engine/DetectionJobs.h"

#include "core/engine/Concurrency.h"

#include <algorithm>

namespace hushmark {

std::vector<RedactionCandidate> DetectionJobs::run(size_t units)
{
    // With jobs 0, 1 and 2 and only 2 marked first, the order is 2, 0, 1. Each job fills its own
    // slot of results, so the threads need no lock.
    std::vector<size_t> order = first_;
    for (size_t i = 0; i < jobs_.size(); ++i)
        if (std::find(first_.begin(), first_.end(), i) == first_.end()) order.push_back(i);
    std::vector<std::vector<RedactionCandidate>> results(jobs_.size());
    concurrency::forEach(order.size(), concurrency::threadsFor(order.size(), units),
                         [&](size_t k) { results[order[k]] = jobs_[order[k]](); });
    jobs_.clear();
    first_.clear();

    size_t total = 0;
    for (const auto& r : results) total += r.size();
    std::vector<RedactionCandidate> out;
    out.reserve(total);
    for (auto& r : results) {
        out.insert(out.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
        r = {};  // never hold every candidate twice
    }
    return out;
}

} // namespace hushmark
