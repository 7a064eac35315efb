// Technical secrets: private keys, known token formats, web and bearer tokens,
// credentials in assignments, headers, links and connection strings, webhooks.
// Every hit is masked as "[SECRET]" and never restored.
#pragma once

#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::SecretDetector {

std::vector<RedactionCandidate> find(std::u16string_view text);

} // namespace hushmark::SecretDetector
