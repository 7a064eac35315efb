// A user's format for identification numbers or secrets: a public prefix or the name
// of a labelled field. Validity is one rule, shared by the settings file, rule files
// and the format editor.
#pragma once

#include "core/engine/Category.h"
#include "core/engine/RedactionCandidate.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

struct CustomFormat {
    enum class Kind { prefix, field };

    Kind kind = Kind::prefix;
    Category category = Category::identifier;  // only identifier and secret are valid
    std::u16string term;

    // The most formats one list may hold, both categories together.
    static constexpr size_t maximumCount = 64;

    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRaw(std::string_view raw);

    // The term has 2 to 40 characters, starts with a letter, and so on.
    bool valid() const;
    // At most 64 formats, all valid, no two alike by category, kind and lower-cased term.
    static bool validSet(std::span<const CustomFormat> formats);
    // Every hit of this format in the text; a format that cannot be compiled finds nothing.
    std::vector<RedactionCandidate> matches(std::u16string_view text) const;

    friend bool operator==(const CustomFormat&, const CustomFormat&) = default;
};

} // namespace hushmark
