// Steps of protect, exposed to the engine's tests: finding the glossary aliases, merging
// every cluster that holds a secret into one secret, and choosing one non-overlapping set
// of matches by priority (fillers cut to uncovered, trimmed pieces; allowlist applied).
#pragma once

#include "engine/PatternScan.h"
#include "engine/GlossaryRule.h"
#include "engine/RedactionCandidate.h"

#include <string>
#include <string_view>
#include <vector>

namespace hushmark::Redactor {

// Every alias occurrence, in any letter case, that stands as a word; wholeText searches
// the whole text with ICU alone, for the equivalence tests.
std::vector<RedactionCandidate> glossaryMatches(std::u16string_view text, const std::vector<GlossaryRule>& rules,
                                                scan::ScanMode mode = scan::ScanMode::planned);

std::vector<RedactionCandidate> mergingSecretSpans(std::vector<RedactionCandidate> candidates);

// Returns the accepted candidates in ascending order of location.
std::vector<RedactionCandidate> select(std::u16string_view text, std::vector<RedactionCandidate> candidates,
                                       const std::vector<std::u16string>& allowlist);

} // namespace hushmark::Redactor
