/*
 * Maps categories to their stored strings and back through one table, indexed one way and searched
 * linearly the other.
 */
#include "core/engine/Category.h"

namespace hushmark {

namespace {
// Same order as the enum and kAllCategories, since position is the only link: "email" at 1 is
// Category::email.
constexpr std::array<std::string_view, 13> kRawValues = {
    "person", "email", "phone", "address", "iban", "card", "identifier",
    "date", "url", "organization", "secret", "ip", "amount"};
}

std::string_view rawValue(Category category)
{
    return kRawValues[static_cast<size_t>(category)];
}

std::u16string rawValueU16(Category category)
{
    std::string_view raw = rawValue(category);
    return std::u16string(raw.begin(), raw.end());  // raw values are ASCII
}

// Matches exactly, case included: "Person" or an empty string gives nullopt.
std::optional<Category> categoryFromRaw(std::string_view raw)
{
    for (size_t i = 0; i < kRawValues.size(); ++i)
        if (kRawValues[i] == raw) return kAllCategories[i];
    return std::nullopt;
}

} // namespace hushmark
