#include "engine/CustomFormat.h"

namespace hushmark {

std::string_view CustomFormat::rawValue(Kind kind)
{
    return kind == Kind::prefix ? "prefix" : "field";
}

std::optional<CustomFormat::Kind> CustomFormat::kindFromRaw(std::string_view raw)
{
    if (raw == "prefix") return Kind::prefix;
    if (raw == "field") return Kind::field;
    return std::nullopt;
}

bool CustomFormat::valid() const
{
    return false;
}

bool CustomFormat::validSet(std::span<const CustomFormat>)
{
    return false;
}

std::vector<RedactionCandidate> CustomFormat::matches(std::u16string_view) const
{
    return {};
}

} // namespace hushmark
