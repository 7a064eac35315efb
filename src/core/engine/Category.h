// The 13 detection categories in their fixed order, and a small set of them.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

enum class Category : uint8_t {
    person, email, phone, address, iban, card, identifier, date, url, organization, secret, ip, amount
};

inline constexpr std::array<Category, 13> kAllCategories = {
    Category::person, Category::email, Category::phone, Category::address, Category::iban,
    Category::card, Category::identifier, Category::date, Category::url, Category::organization,
    Category::secret, Category::ip, Category::amount};

// The raw value is the case name ("person" … "amount"); it is what files store.
std::string_view rawValue(Category category);
std::u16string rawValueU16(Category category);
std::optional<Category> categoryFromRaw(std::string_view raw);

// A set of categories; iterates (through members()) in the fixed order above.
class CategorySet {
public:
    CategorySet() = default;
    CategorySet(std::initializer_list<Category> categories)
    {
        for (Category c : categories) insert(c);
    }
    static CategorySet all()
    {
        CategorySet s;
        s.bits_.set();
        return s;
    }

    bool contains(Category c) const { return bits_.test(index(c)); }
    void insert(Category c) { bits_.set(index(c)); }
    void erase(Category c) { bits_.reset(index(c)); }
    bool empty() const { return bits_.none(); }
    size_t size() const { return bits_.count(); }
    std::vector<Category> members() const
    {
        std::vector<Category> out;
        for (Category c : kAllCategories)
            if (contains(c)) out.push_back(c);
        return out;
    }
    friend bool operator==(const CategorySet&, const CategorySet&) = default;

private:
    static size_t index(Category c) { return static_cast<size_t>(c); }
    std::bitset<13> bits_;
};

} // namespace hushmark
