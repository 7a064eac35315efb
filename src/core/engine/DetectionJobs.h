// Independent detection jobs of one protection, whose candidates are joined in the order
// the jobs were added, so the result never depends on how they ran. On a long text the
// jobs are shared out among a few threads (Concurrency.h) and a protection takes about
// as long as its slowest job. Internal to the engine.
#pragma once

#include "core/engine/RedactionCandidate.h"

#include <functional>
#include <vector>

namespace hushmark {

class DetectionJobs {
public:
    using Job = std::function<std::vector<RedactionCandidate>()>;

    // When a job is taken up; it never changes where its candidates go.
    enum class Start { inTurn, first };

    void add(Job job, Start start = Start::inTurn)
    {
        jobs_.push_back(std::move(job));
        if (start == Start::first) first_.push_back(jobs_.size() - 1);
    }

    // Every job's candidates, in the order of adding, for a text of `units` UTF-16 units
    // (0 runs them in turn on this thread). Jobs must only read what they share. The
    // first exception a job throws is rethrown here, once every job has ended.
    std::vector<RedactionCandidate> run(size_t units);

private:
    std::vector<Job> jobs_;
    std::vector<size_t> first_;  // the jobs to take up before the others
};

} // namespace hushmark
