// Technical secrets: private keys, known token formats, web and bearer tokens,
// credentials in assignments, headers, links and connection strings, webhooks.
// Every hit is masked as "[SECRET]" and never restored.
#pragma once

#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::SecretDetector {

// The index is the text's, shared with the other detectors. wholeText runs every
// expression over the whole text, for the equivalence tests.
std::vector<RedactionCandidate> find(const scan::TextIndex& index, scan::ScanMode mode = scan::ScanMode::planned);
std::vector<RedactionCandidate> find(std::u16string_view text, scan::ScanMode mode = scan::ScanMode::planned);

// The expressions with their plans (but assignments and links), for the tests that
// hold every plan against a whole-text enumeration.
std::vector<scan::PlannedPattern> plannedPatterns();
// Those two, for the tests that hold the hand matchers against them.
const icu::RegexPattern& assignmentExpression();
const icu::RegexPattern& linkExpression();

} // namespace hushmark::SecretDetector
