// The three texts that describe one match to the user.
#pragma once

#include <string>

namespace hushmark {

struct Finding {
    std::u16string category;    // a category raw value, or "glossary"
    std::u16string confidence;  // "High", "Medium", "Low"
    std::u16string method;      // "Glossary", "Strict", "Custom format", "Pattern", ...

    friend bool operator==(const Finding&, const Finding&) = default;
};

} // namespace hushmark
