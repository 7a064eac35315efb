// Strict mode: a second, eager set of weak detectors whose hits only fill text that
// no other match took.
#pragma once

#include "engine/AnchoredScan.h"
#include "engine/NameTagger.h"
#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::StrictDetection {

// wholeText runs every expression over the whole text, for the equivalence tests.
std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled, const NameTagger& tagger,
                                     anchored::ScanMode mode = anchored::ScanMode::anchored);

// The ten expressions with their planners, in the order find runs them.
std::vector<anchored::AnchoredPattern> patterns();

} // namespace hushmark::StrictDetection
