// IBANs, money amounts, IP addresses and e-mail addresses spelled out in words.
#pragma once

#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::ContactPatterns {

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled);

} // namespace hushmark::ContactPatterns
