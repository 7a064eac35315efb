// Independent detection jobs of one protection, whose candidates are joined in the order
// the jobs were added, so the result never depends on how they ran. On a long text the
// jobs are shared out among a few threads and a protection takes about as long as its
// slowest job; on a short one they run in turn on the caller's thread, where starting
// threads would cost more than it saves. Internal to the engine.
#pragma once

#include "engine/RedactionCandidate.h"

#include <functional>
#include <vector>

namespace hushmark {

class DetectionJobs {
public:
    using Job = std::function<std::vector<RedactionCandidate>()>;

    // Texts from this many UTF-16 units on are worth the threads.
    static constexpr size_t kConcurrentFrom = 16 * 1024;

    // When a job is taken up; it never changes where its candidates go.
    enum class Start { inTurn, first };

    void add(Job job, Start start = Start::inTurn)
    {
        jobs_.push_back(std::move(job));
        if (start == Start::first) first_.push_back(jobs_.size() - 1);
    }

    // Every job's candidates, in the order of adding. With concurrent, spare cores take
    // jobs as they come free; the caller's thread takes its share too. Jobs must only
    // read what they share. The first exception a job throws is rethrown here, once
    // every job has ended.
    std::vector<RedactionCandidate> run(bool concurrent);

private:
    std::vector<Job> jobs_;
    std::vector<size_t> first_;  // the jobs to take up before the others
};

} // namespace hushmark
