#include "engine/RedactionBusiness.h"

namespace hushmark::RedactionBusiness {

std::vector<RedactionCandidate> signoffNames(std::u16string_view, TextRange)
{
    return {};
}

std::vector<RedactionCandidate> organizations(std::u16string_view, TextRange)
{
    return {};
}

} // namespace hushmark::RedactionBusiness
