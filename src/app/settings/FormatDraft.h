// A custom format while the user types it in the format editor: the candidate it
// would add, whether it may be added to the saved list, the hint and the example shown
// under the input. Pure logic; the editor sheet shows these and writes the list only
// when a candidate is added.
#pragma once

#include "core/engine/CustomFormat.h"

#include <string>
#include <vector>

namespace hushmark {

struct FormatDraft {
    CustomFormat::Kind kind = CustomFormat::Kind::prefix;
    Category category = Category::identifier;  // identifier or secret
    std::u16string input;                      // as typed

    // The format to add: the input trimmed of spaces and tabs (not line breaks).
    CustomFormat candidate() const;
    // The list stays valid with the candidate appended.
    bool canAdd(const std::vector<CustomFormat>& formats) const;
    // The sentence under the input: the limit, a duplicate, an invalid term, or what
    // the kind replaces.
    std::u16string hint(const std::vector<CustomFormat>& formats) const;
    // What a match becomes, shown for the valid candidate or else for the example.
    std::u16string preview() const;
    // "CASE-", "demo_key_", "Staff ID" or "Vault code".
    std::u16string example() const;

    // The formats of one category, in list order.
    static std::vector<CustomFormat> entries(const std::vector<CustomFormat>& formats, Category category);
    // Every format equal to the given one removed; the others keep their order.
    static std::vector<CustomFormat> removing(const std::vector<CustomFormat>& formats, const CustomFormat& format);
};

} // namespace hushmark
