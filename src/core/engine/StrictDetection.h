// Strict mode: a second, eager set of weak detectors whose hits only fill text that
// no other match took.
#pragma once

#include "engine/NameTagger.h"
#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::StrictDetection {

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled,
                                     const NameTagger& tagger);

} // namespace hushmark::StrictDetection
