// Hand-written scanners that find exactly what the organization and sign-off detector's
// expressions find, for the planned scan; the whole-text scan keeps the expressions, and
// the equivalence tests hold the two against each other. Internal to the engine.
#pragma once

#include "core/engine/TextRange.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::OrganizationScanners {

// Legal forms that count only as written, in the expression's order.
inline constexpr std::array<std::u16string_view, 14> kExactCaseForms = {
    u"Company", u"AG", u"UG", u"KG", u"OHG", u"GbR", u"SE", u"LLC", u"L.L.C", u"LLP", u"PLC", u"S.A", u"B.V", u"N.V"};

// Function words, role words and greetings stripped from the start of a name, in any
// letter case.
inline constexpr std::array<std::u16string_view, 36> kLeadingLabels = {
    u"the",     u"a",        u"an",     u"we",     u"our",     u"your",  u"their",       u"my",
    u"its",     u"this",     u"that",   u"at",     u"with",    u"for",   u"from",        u"to",
    u"contact", u"customer", u"client", u"vendor", u"company", u"firma", u"unternehmen", u"kunde",
    u"bei",     u"mit",      u"von",    u"die",    u"der",     u"das",   u"den",         u"hallo",
    u"dear",    u"hi",       u"hello",  u"team"};

// Where the case-insensitive literal whose full case folding is `folded` ends when it
// matches at pos, before limit, as ICU compares it: the folding of the text, character
// by character, must spell `folded` and must not stop inside one character's folding.
std::optional<int32_t> foldedLiteralEnd(std::u16string_view text, int32_t pos, int32_t limit,
                                        std::u16string_view folded);

// Folded literals compared at one place all at once, each as foldedLiteralEnd compares
// it: kept sorted, the text's folding is read once, each unit narrowing the literals that
// still agree, instead of once per literal.
class FoldedLiterals {
public:
    FoldedLiterals() = default;
    // The literals are copied; each is known by its place in the list.
    explicit FoldedLiterals(const std::vector<std::u16string_view>& literals);

    struct End {
        uint32_t literal;
        int32_t end;
    };
    // Appends every literal that matches at pos, before limit, with where it ends, the
    // shortest first.
    void appendEnds(std::u16string_view text, int32_t pos, int32_t limit, std::vector<End>& out) const;

private:
    struct Entry {
        uint32_t offset;
        uint32_t length;
        uint32_t literal;
    };
    std::u16string units_;
    std::vector<Entry> sorted_;  // by the literals' units
};

// A name before a legal form ("Acme Widgets, Inc"), as the legal-organization expression
// matches it when tried at start with the whole text around it.
struct LegalOrganization {
    TextRange name;
    TextRange whole;
};
std::optional<LegalOrganization> legalOrganizationAt(std::u16string_view text, int32_t start);

// The words that may join the words of a name after a closing phrase, as written.
inline constexpr std::array<std::u16string_view, 10> kSignoffJoiners = {u"von", u"van", u"de", u"da", u"del",
                                                                       u"der", u"di", u"du", u"la", u"le"};
// Titles before such a name, in any letter case, and whether a full stop may follow each.
struct SignoffTitle {
    std::u16string_view word;
    bool fullStop;
};
inline constexpr std::array<SignoffTitle, 7> kSignoffTitles = {{{u"dr", true},
                                                                {u"prof", true},
                                                                {u"herr", false},
                                                                {u"frau", false},
                                                                {u"mr", true},
                                                                {u"mrs", true},
                                                                {u"ms", true}}};

// The name after a closing phrase as the sign-off expression matches it when tried at
// start (where it ends the match). Undecided where a character the expression compares
// in any letter case is beyond ASCII and none of \u00fc, \u00f6, \u00df, \u00dc, \u00d6:
// the caller asks the expression there.
struct SignoffAttempt {
    bool decided = true;
    std::optional<TextRange> name;
};
SignoffAttempt signoffNameAt(std::u16string_view text, int32_t start);

// The length of the leading labels, with the blanks after each, that open s; s holds
// no line break.
int32_t leadingLabelsLength(std::u16string_view s);

// Whether only a word that opens where one of the text index's words opens, with a
// letter, can have a full case folding that opens as the folded key does. A word opens
// otherwise with a number, a mark, "_" or a letter that extends a grapheme, and each of
// those folds to a string that opens with no letter or with one of three letters.
bool opensOnlyIndexWords(std::u16string_view key);

} // namespace hushmark::OrganizationScanners
