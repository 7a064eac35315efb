// Money amounts: a number with a currency code, word or sign before or after it
// (structured), or a bare number after an amount label such as "Salary:" (contextual).
#pragma once

#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::RedactionAmounts {

// The amounts inside range (look-arounds see past its ends): first every amount with a
// currency, then every labelled amount.
std::vector<RedactionCandidate> find(std::u16string_view text, TextRange range);

// The same, reusing the caller's index of the text.
std::vector<RedactionCandidate> find(const scan::TextIndex& index, TextRange range);

// The expressions with their plans, for the tests that hold every plan against a
// whole-text enumeration.
std::vector<scan::PlannedPattern> plannedPatterns();

} // namespace hushmark::RedactionAmounts
