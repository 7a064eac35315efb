// Small helpers for the pattern detector tests: readable hits and UTF-16 printing.
#pragma once

#include "core/engine/RedactionCandidate.h"
#include "core/engine/Text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace hushmark {

// gtest prints u16 strings as code unit lists; UTF-8 is easier to read.
inline std::string utf8(std::u16string_view s)
{
    return text::toUtf8(s);
}

// The texts of the candidates of one category, in the order returned.
inline std::vector<std::u16string> textsOf(std::u16string_view text,
                                           const std::vector<RedactionCandidate>& candidates,
                                           Category category)
{
    std::vector<std::u16string> out;
    for (const RedactionCandidate& c : candidates)
        if (c.isAutomatic(category)) out.emplace_back(text::slice(text, c.range));
    return out;
}

inline std::string describe(const std::vector<std::u16string>& texts)
{
    std::string s = "[";
    for (size_t i = 0; i < texts.size(); ++i) s += (i ? ", \"" : "\"") + utf8(texts[i]) + "\"";
    return s + "]";
}

// One row of a detector table: an input and the texts expected, in order.
struct DetectorCase {
    std::u16string text;
    std::vector<std::u16string> expected;
};

inline void PrintTo(const DetectorCase& c, std::ostream* os)
{
    *os << '"' << utf8(c.text) << '"';
}

} // namespace hushmark
