// Organizations (legal forms, labels, team names and their later mentions) and the
// names that follow a sign-off phrase.
#pragma once

#include "engine/AnchoredScan.h"
#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::RedactionBusiness {

// wholeText runs every expression over the whole range, for the equivalence tests.
std::vector<RedactionCandidate> signoffNames(std::u16string_view text, TextRange range,
                                             anchored::ScanMode mode = anchored::ScanMode::anchored);
std::vector<RedactionCandidate> organizations(std::u16string_view text, TextRange range,
                                              anchored::ScanMode mode = anchored::ScanMode::anchored);

// The sign-off, legal-form, label and team expressions with their planners.
const std::vector<anchored::AnchoredPattern>& patterns();

} // namespace hushmark::RedactionBusiness
