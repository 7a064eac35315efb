// Person names found by context (labels, titles, greetings, contact verbs, ...) and by
// the name tagger, each refined to the name itself.
#pragma once

#include "core/engine/DetectionJobs.h"
#include "core/engine/NameTagger.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::RedactionNames {

// The index is the text's, shared with the other detectors. wholeText runs every
// expression over the whole text, for the equivalence tests.
std::vector<RedactionCandidate> find(const scan::TextIndex& index, const NameTagger& tagger,
                                     scan::ScanMode mode = scan::ScanMode::planned);
std::vector<RedactionCandidate> find(std::u16string_view text, const NameTagger& tagger,
                                     scan::ScanMode mode = scan::ScanMode::planned);
// find's work as independent jobs, whose joined results are find's. The index and the
// tagger must outlive the jobs.
void addJobs(DetectionJobs& jobs, const scan::TextIndex& index, const NameTagger& tagger,
             scan::ScanMode mode = scan::ScanMode::planned);

// The context expressions with their plans, for the tests that hold every plan against
// a whole-text enumeration.
std::vector<scan::PlannedPattern> plannedPatterns();

} // namespace hushmark::RedactionNames
