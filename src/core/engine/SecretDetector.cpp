#include "engine/SecretDetector.h"

namespace hushmark::SecretDetector {

std::vector<RedactionCandidate> find(std::u16string_view)
{
    return {};
}

} // namespace hushmark::SecretDetector
