// Person names found by context (labels, titles, greetings, contact verbs, ...) and by
// the name tagger, each refined to the name itself.
#pragma once

#include "engine/AnchoredScan.h"
#include "engine/NameTagger.h"
#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::RedactionNames {

// wholeText runs every expression over the whole text, for the equivalence tests.
std::vector<RedactionCandidate> find(std::u16string_view text, const NameTagger& tagger,
                                     anchored::ScanMode mode = anchored::ScanMode::anchored);

// The context expressions with their planners, in the order find runs them.
const std::vector<anchored::AnchoredPattern>& contextPatterns();

} // namespace hushmark::RedactionNames
