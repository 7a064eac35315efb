// IP addresses (IPv4 and IPv6, confirmed by the system's strict address parsers) and
// e-mail addresses spelled out with "at" and "dot" ("max at example dot com").
// The protect pipeline runs it right after the built-in detectors.
#pragma once

#include "core/engine/PatternScan.h"
#include "core/engine/RedactionCandidate.h"
#include "core/engine/TextIndex.h"

#include <string_view>
#include <vector>

namespace hushmark::ContactPatterns {

// With ip enabled the confirmed IPv4 and then IPv6 addresses; with email enabled then
// the spelled-out e-mail addresses. Never fails.
std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled);
// The same on the text's index, shared with the other detectors of one protect call.
std::vector<RedactionCandidate> find(const scan::TextIndex& index, CategorySet enabled);

// The expressions with their plans, for the tests that hold every plan against a
// whole-text enumeration.
std::vector<scan::PlannedPattern> plannedPatterns();

} // namespace hushmark::ContactPatterns
