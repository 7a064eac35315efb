// The built-in name tagger's rules over one line's tokens (NameTokens.h): where a
// person's, a place's or an organization's name starts at a token and which token it
// ends with. Internal to the engine.
#pragma once

#include "core/engine/NameTokens.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace hushmark::NameRules {

using NameTokens::Line;

// Given names, surnames and initials. Remembers the surnames of the names it found, so
// that a surname seen once is a name on later lines too, and their first words, so that
// a given name seen as a person's ("Dear Charlotte,") stays one where it names a place
// as well.
class PersonRule {
public:
    // The last token of a person's name that starts at i.
    std::optional<size_t> match(const Line& line, size_t i) const;
    // "Surname, Given" in a list or a table row: for a name of one word from first to
    // last, the token that starts the whole name (a surname before the comma) and the
    // one that ends it (a given name after it). `free` is the first token no other name
    // holds.
    std::pair<size_t, size_t> withCommaHalf(const Line& line, size_t first, size_t last, size_t free) const;
    // How far a name that starts at i runs; afterTitle when a title stands before it.
    size_t extend(const Line& line, size_t i, bool afterTitle) const;
    // Whether a word that names a place as well is a person's name here: a title, a
    // greeting or a closing phrase before it, a family name after it, or the same word
    // seen before as a person's name.
    bool hasEvidence(const Line& line, size_t i) const;
    // Notes a name found from first to last.
    void remember(const Line& line, size_t first, size_t last);

private:
    // Views into the text being tagged, which outlives the rule.
    std::unordered_set<std::u16string_view> seenSurnames_;
    std::unordered_set<std::u16string_view> seenFirstWords_;
};

// Listed places of one word or several. A place that is a given name as well is a place
// unless the person rule has evidence of a person.
class PlaceRule {
public:
    std::optional<size_t> match(const Line& line, size_t i, const PersonRule& person);

private:
    std::u16string phrase_;  // the lower-cased words of a candidate phrase
};

// A run of capitalised words with a legal form or a company word: the first and the
// last token of the name.
std::optional<std::pair<size_t, size_t>> matchOrganization(const Line& line, size_t i);

} // namespace hushmark::NameRules
