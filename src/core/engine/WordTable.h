// The vocabularies of the built-in expressions, each written once: the expression's
// alternation and the planner's word set are both built from the same table, so a word
// can never be matched by one and missed by the other. Internal to the engine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::scan {

// Whether an abbreviation takes a full stop: "Jan." or "Jan", but "str." only with one.
enum class FullStop : uint8_t { none, optional, required };

// A word, or a phrase of words separated by single blanks, in lower case.
struct TableWord {
    std::u16string_view text;
    FullStop stop = FullStop::none;
};

// "word|two\h+words|abbr\.?|abbr\." in the table's order, with every character that
// means something in an expression escaped and each blank of a phrase written as
// `blank`; meant for a case-insensitive group.
std::u16string alternation(std::span<const TableWord> words, std::u16string_view blank = u"\\h+");

// The full case foldings of the words (of a phrase: its first word), without full
// stops or repeats: the keys the planner compares with the text's word keys.
std::vector<std::u16string> foldedWords(std::span<const TableWord> words);

// The number of words in the longest phrase.
int longestPhrase(std::span<const TableWord> words);

} // namespace hushmark::scan
