// Strict mode: a second, eager set of weak detectors whose hits only fill text that
// no other match took.
#pragma once

#include "core/engine/NameTagger.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::StrictDetection {

// The index is the text's, shared with the other detectors. wholeText runs every
// expression over the whole text, for the equivalence tests.
std::vector<RedactionCandidate> find(const scan::TextIndex& index, CategorySet enabled, const NameTagger& tagger,
                                     scan::ScanMode mode = scan::ScanMode::planned);
std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled, const NameTagger& tagger,
                                     scan::ScanMode mode = scan::ScanMode::planned);

// The expressions with their plans, for the tests that hold every plan against a
// whole-text enumeration.
std::vector<scan::PlannedPattern> plannedPatterns();

} // namespace hushmark::StrictDetection
