// Organizations (legal forms, labels, team names and their later mentions) and the
// names that follow a sign-off phrase.
#pragma once

#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::RedactionBusiness {

// The index is the text's, shared with the other detectors. wholeText runs every
// expression over the whole range, for the equivalence tests.
std::vector<RedactionCandidate> signoffNames(const scan::TextIndex& index, TextRange range,
                                             scan::ScanMode mode = scan::ScanMode::planned);
std::vector<RedactionCandidate> organizations(const scan::TextIndex& index, TextRange range,
                                              scan::ScanMode mode = scan::ScanMode::planned);
std::vector<RedactionCandidate> signoffNames(std::u16string_view text, TextRange range,
                                             scan::ScanMode mode = scan::ScanMode::planned);
std::vector<RedactionCandidate> organizations(std::u16string_view text, TextRange range,
                                              scan::ScanMode mode = scan::ScanMode::planned);

// The expressions with their plans, for the tests that hold every plan against a
// whole-text enumeration.
std::vector<scan::PlannedPattern> plannedPatterns();

} // namespace hushmark::RedactionBusiness
