// Person names found by context (labels, titles, greetings, contact verbs, ...) and by
// the name tagger, each refined to the name itself.
#pragma once

#include "engine/NameTagger.h"
#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::RedactionNames {

std::vector<RedactionCandidate> find(std::u16string_view text, const NameTagger& tagger);

} // namespace hushmark::RedactionNames
