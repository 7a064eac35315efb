// Steps of protect, exposed to the engine's tests: gathering every detector's candidates,
// finding the glossary aliases, merging
// every cluster that holds a secret into one secret, and choosing one non-overlapping set
// of matches by priority (fillers cut to uncovered, trimmed pieces; allowlist applied).
#pragma once

#include "core/engine/CustomFormat.h"
#include "core/engine/GlossaryRule.h"
#include "core/engine/ModelSpan.h"
#include "core/engine/NameTagger.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"

#include <string>
#include <string_view>
#include <vector>

namespace hushmark::Redactor {

// Every detector's candidates for the text, in a fixed order; `rules` holds the enabled
// glossary rules only. The detectors are shared out among threads as for a text of
// `units` units (0: all on this thread), with the same result.
std::vector<RedactionCandidate> candidates(std::u16string_view text, const std::vector<GlossaryRule>& rules,
                                           CategorySet enabled, const std::vector<ModelSpan>& extra,
                                           const std::vector<CustomFormat>& formats, bool strict,
                                           const NameTagger& tagger, size_t units);

// Every alias occurrence, in any letter case, that stands as a word; wholeText searches
// the whole text with ICU alone, for the equivalence tests.
std::vector<RedactionCandidate> glossaryMatches(std::u16string_view text, const std::vector<GlossaryRule>& rules,
                                                scan::ScanMode mode = scan::ScanMode::planned);

// Sorting is shared out among threads as for a text of `units` units, with the same result.
std::vector<RedactionCandidate> mergingSecretSpans(std::vector<RedactionCandidate> candidates, size_t units = 0);

// Candidates that overlap none of another cluster (a run of overlapping candidates) are
// selected cluster by cluster; `whole` ranks all at once, for the tests to hold the
// clusters against.
enum class SelectionScope { byCluster, whole };

// Returns the accepted candidates in ascending order of location. Clusters are shared
// out among threads as for a text of `units` units, with the same result.
std::vector<RedactionCandidate> select(std::u16string_view text, std::vector<RedactionCandidate> candidates,
                                       const std::vector<std::u16string>& allowlist,
                                       SelectionScope scope = SelectionScope::byCluster, size_t units = 0);

} // namespace hushmark::Redactor
