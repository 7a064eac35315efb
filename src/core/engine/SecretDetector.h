// Technical secrets: private keys, known token formats, web and bearer tokens,
// credentials in assignments, headers, links and connection strings, webhooks.
// Every hit is masked as "[SECRET]" and never restored.
#pragma once

#include "engine/AnchoredScan.h"
#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::SecretDetector {

// wholeText runs every expression over the whole text, for the equivalence tests.
std::vector<RedactionCandidate> find(std::u16string_view text, anchored::ScanMode mode = anchored::ScanMode::anchored);

// The expressions that run over the whole text with their planners (assignments and
// links run near their separators instead).
std::vector<anchored::AnchoredPattern> patterns();

} // namespace hushmark::SecretDetector
