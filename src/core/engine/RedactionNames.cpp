#include "engine/RedactionNames.h"

namespace hushmark::RedactionNames {

std::vector<RedactionCandidate> find(std::u16string_view, const NameTagger&)
{
    return {};
}

} // namespace hushmark::RedactionNames
