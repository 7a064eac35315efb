// Case-insensitive keywords found the way ICU compares case-insensitive literals, so that
// a planner's keyword search never misses a place where a pattern's keyword matches.
// Internal to the engine.
#pragma once

#include <unicode/umachine.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::scan {

// Keywords compared as ICU compares a case-insensitive literal: the full case folding of
// the text (ß is "ss", the Kelvin sign "k", the long s "s") against the folded keyword.
// A keyword may stop inside a character's folding (so "s" is found at "ß"), which keeps
// every true match start. With caseSensitive the text's units are compared as they are.
class Keywords {
public:
    Keywords(std::initializer_list<std::u16string_view> words, bool caseSensitive = false);
    Keywords(const std::vector<std::u16string>& words, bool caseSensitive = false);

    size_t size() const { return words_.size(); }

    bool startsAt(std::u16string_view text, int32_t pos) const
    {
        if (!mayStartAt(text, pos)) return false;
        for (uint32_t w : candidates(text, pos))
            if (endOf(text, pos, words_[w]) >= 0) return true;
        return false;
    }
    // Calls fn with the end of every keyword found at pos (after the character that
    // holds the keyword's last unit).
    template <typename Fn>
    void forEachEnd(std::u16string_view text, int32_t pos, Fn&& fn) const
    {
        forEachKeyword(text, pos, [&](size_t, int32_t end) { fn(end); });
    }
    // Calls fn with the index (in the order given) and the end of every keyword at pos.
    template <typename Fn>
    void forEachKeyword(std::u16string_view text, int32_t pos, Fn&& fn) const
    {
        if (!mayStartAt(text, pos)) return;
        for (uint32_t w : candidates(text, pos))
            if (const int32_t end = endOf(text, pos, words_[w]); end >= 0) fn(size_t(w), end);
    }
    // Whether a keyword can start with this unit (a unit beyond ASCII may fold to any).
    bool mayStartWith(char16_t unit) const
    {
        if (unit >= 0x80) return !caseSensitive_;
        return firstUnits_.test(unit);
    }
    // The first two units of each keyword that begins with ASCII, the second 0 where
    // the keyword has one unit or its second is beyond ASCII.
    std::vector<std::array<char16_t, 2>> asciiOpenings() const;
    // Whether a keyword can end right before pos.
    bool mayEndBefore(std::u16string_view text, int32_t pos) const;
    // Whether a keyword can start with the case folding of the character at pos, a
    // character beyond ASCII.
    bool foldedMayStartAt(std::u16string_view text, int32_t pos) const { return !foldedCandidates(text, pos).empty(); }

private:
    // A quick test on the first two units when both are ASCII.
    bool mayStartAt(std::u16string_view text, int32_t pos) const
    {
        if (pos < 0 || size_t(pos) + 1 >= text.size()) return pos >= 0 && size_t(pos) < text.size();
        const char16_t a = text[size_t(pos)];
        const char16_t b = text[size_t(pos) + 1];
        if ((a | b) >= 0x80) return true;
        return firstPairs_.test(size_t(fold(a)) << 7 | fold(b));
    }
    char16_t fold(char16_t ascii) const
    {
        return caseSensitive_ || ascii < u'A' || ascii > u'Z' ? ascii : char16_t(ascii + 32);
    }
    // The keywords worth comparing at pos, by the first unit of its case folding.
    std::span<const uint32_t> candidates(std::u16string_view text, int32_t pos) const
    {
        const char16_t u = text[size_t(pos)];
        if (u < 0x80) return byFirstUnit_[fold(u)];
        return caseSensitive_ ? std::span<const uint32_t>() : foldedCandidates(text, pos);
    }
    // By the first unit of the full case folding of the character at pos.
    std::span<const uint32_t> foldedCandidates(std::u16string_view text, int32_t pos) const;
    void add(std::u16string_view word);
    int32_t endOf(std::u16string_view text, int32_t pos, std::u16string_view word) const
    {
        size_t i = size_t(pos);
        for (size_t k = 0; k < word.size(); ++k, ++i) {
            if (i >= text.size()) return -1;
            const char16_t u = text[i];
            if (u >= 0x80 && !caseSensitive_) return foldedEnd(text, int32_t(i), word.substr(k));
            if (fold(u) != word[k]) return -1;
        }
        return int32_t(i);
    }
    // endOf from a character beyond ASCII on, through ICU's case folding.
    int32_t foldedEnd(std::u16string_view text, int32_t pos, std::u16string_view word) const;

    std::vector<std::u16string> words_;
    std::array<std::vector<uint32_t>, 128> byFirstUnit_;
    std::vector<uint32_t> beyondAscii_;  // keywords whose first unit is not ASCII
    std::bitset<128> firstUnits_;  // ASCII units a keyword can start with, in either case
    std::bitset<128> lastUnits_;
    std::bitset<128 * 128> firstPairs_;  // the first two units of the keywords, when ASCII
    bool caseSensitive_;
};

// Where each keyword begins in the text, by keyword, gathered in one pass.
std::vector<std::vector<int32_t>> startsOfEach(std::u16string_view text, const Keywords& keywords);

} // namespace hushmark::scan
