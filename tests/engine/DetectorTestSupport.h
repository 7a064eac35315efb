// Small helpers for the pattern detector tests: readable hits and UTF-16 printing.
#pragma once

#include "core/engine/RedactionCandidate.h"
#include "core/engine/Text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace hushmark {

// gtest prints u16 strings as code unit lists; UTF-8 is easier to read.
inline std::string utf8(std::u16string_view s)
{
    return text::toUtf8(s);
}

// A text for a failure message that shows every unit: printable ASCII as it is, every
// other unit as \uXXXX (lone surrogates and blanks included).
inline std::string escaped(std::u16string_view text)
{
    std::string out;
    for (char16_t u : text) {
        if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(u));
            out += buffer;
        }
    }
    return out;
}

// A matcher that tries an expression as the planned scans do: from a start set with
// region(), with the text before it seen by look-behinds and word boundaries. `view`
// (text::alias) must outlive it.
inline std::unique_ptr<icu::RegexMatcher> plannedMatcher(const icu::RegexPattern& pattern, const icu::UnicodeString& view)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    EXPECT_TRUE(U_SUCCESS(status));
    m->useTransparentBounds(true);
    m->useAnchoringBounds(false);
    return m;
}

// `count` texts of 2 to 11 random pieces, each followed by a random gap: the same texts
// for the same seed.
inline std::vector<std::u16string> randomTexts(unsigned seed, int count, const std::vector<std::u16string>& pieces,
                                        const std::vector<std::u16string>& gaps)
{
    std::mt19937 rng(seed);
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) {
        std::u16string text;
        const int parts = 2 + int(rng() % 10);
        for (int p = 0; p < parts; ++p) {
            text += pieces[rng() % pieces.size()];
            text += gaps[rng() % gaps.size()];
        }
        out.push_back(std::move(text));
    }
    return out;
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
