// Plans from starts that a planner gathers in a few ascending runs (each pass over the
// digit runs, the words or the symbols gives one): the runs are merged in place rather
// than the whole sorted, a pass per run instead of a sort. Internal to the engine.
#pragma once

#include "core/engine/PatternScan.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace hushmark::scan {

// The same plan as Plan::at(starts), in any order of the starts.
inline Plan startsFromRuns(std::vector<int32_t> starts)
{
    // With more runs than this, sorting the whole costs less.
    constexpr int kMostRuns = 8;
    auto runEnd = std::is_sorted_until(starts.begin(), starts.end());
    for (int runs = 1; runEnd != starts.end(); ++runs) {
        if (runs == kMostRuns) return Plan::at(std::move(starts));
        const auto next = std::is_sorted_until(runEnd, starts.end());
        std::inplace_merge(starts.begin(), runEnd, next);
        runEnd = next;
    }
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return {Plan::Kind::starts, {}, std::move(starts)};
}

} // namespace hushmark::scan
