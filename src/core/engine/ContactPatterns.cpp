#include "engine/ContactPatterns.h"

namespace hushmark::ContactPatterns {

std::vector<RedactionCandidate> find(std::u16string_view, CategorySet)
{
    return {};
}

} // namespace hushmark::ContactPatterns
