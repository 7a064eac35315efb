#include "engine/StrictDetection.h"

namespace hushmark::StrictDetection {

std::vector<RedactionCandidate> find(std::u16string_view, CategorySet, const NameTagger&)
{
    return {};
}

} // namespace hushmark::StrictDetection
