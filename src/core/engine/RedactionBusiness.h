// Organizations (legal forms, labels, team names and their later mentions) and the
// names that follow a sign-off phrase.
#pragma once

#include "engine/RedactionCandidate.h"

#include <string_view>
#include <vector>

namespace hushmark::RedactionBusiness {

std::vector<RedactionCandidate> signoffNames(std::u16string_view text, TextRange range);
std::vector<RedactionCandidate> organizations(std::u16string_view text, TextRange range);

} // namespace hushmark::RedactionBusiness
