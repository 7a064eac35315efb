#include "engine/RedactionDetectors.h"

namespace hushmark::RedactionDetectors {

std::vector<RedactionCandidate> find(std::u16string_view, CategorySet, const NameTagger&)
{
    return {};
}

} // namespace hushmark::RedactionDetectors
