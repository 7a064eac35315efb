// The built-in detectors: links, e-mail, postal addresses, cards, identification
// numbers, dates, phone numbers, person names and organizations.
#pragma once

#include "core/engine/DetectionJobs.h"
#include "core/engine/NameTagger.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"
#include "core/engine/TextIndex.h"

#include <string_view>
#include <utility>
#include <vector>

namespace hushmark::RedactionDetectors {

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled,
                                     const NameTagger& tagger);
// The same on the text's index, shared with the other detectors of one protect call.
std::vector<RedactionCandidate> find(const scan::TextIndex& index, CategorySet enabled, const NameTagger& tagger);
// find's work as independent jobs, whose joined results are find's. The index and the
// tagger must outlive the jobs.
void addJobs(DetectionJobs& jobs, const scan::TextIndex& index, CategorySet enabled, const NameTagger& tagger);

// The expressions with their plans (the IBAN prefix included), for the tests that hold
// every plan against a whole-text enumeration.
std::vector<scan::PlannedPattern> plannedPatterns();
// The English address expression and its tail, which runs where the row's matcher finds
// the head (DetectorMatchers::englishStreet), for the tests.
std::pair<const icu::RegexPattern*, const icu::RegexPattern*> englishAddressParts();

} // namespace hushmark::RedactionDetectors
