// Hand-written scanners that find exactly what the organization and sign-off detector's
// expressions find, for the planned scan; the whole-text scan keeps the expressions, and
// the equivalence tests hold the two against each other. Internal to the engine.
#pragma once

#include "core/engine/TextRange.h"

#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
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

// The full case folding of s into out: ASCII, which folds to itself in lower case, unit
// by unit, the rest by ICU.
void foldInto(std::u16string_view s, std::u16string& out);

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

// A first test of the text after a word that some found names open with: whether what
// follows that opening in one of them, its rest, can follow there. Units of ASCII fold to
// themselves in lower case, so where the text goes on with ASCII a rest must open with
// just those units: they are compared four at a time, up to twelve, by hashes of the
// rests' openings. A key with a rest that ends within the units compared, and text
// beyond ASCII or near the limit, pass. Answers yes now and then where no rest follows,
// never no where one does.
class RestOpenings {
public:
    // A rest, folded, of the names whose key has the hash keyHash.
    void add(uint32_t keyHash, std::u16string_view rest);

    bool mayFollow(uint32_t keyHash, std::u16string_view text, int32_t pos, int32_t limit) const
    {
        uint64_t hash = keyHash;
        for (int step = 0; step < kSteps; ++step, pos += kUnits) {
            if (shortRests_[size_t(step)][keyHash % kKeyBits] || limit - pos < kUnits) return true;
            uint64_t units;
            std::memcpy(&units, text.data() + pos, sizeof units);
            const uint64_t beyondAscii = units & (0xFF80 * kLanes);
            const int ascii = beyondAscii ? std::countr_zero(beyondAscii) / 16 : kUnits;
            if (ascii == 0) return true;
            if (ascii < kUnits) units &= (uint64_t(1) << (16 * ascii)) - 1;
            // A lane from 'A' to 'Z' reaches 0x80 when 0x3F is added and stays below it
            // when 0x25 is: those lanes gain 0x20. No lane carries into the next.
            const uint64_t capitals = (units + 0x3F * kLanes) & ~(units + 0x25 * kLanes) & (0x80 * kLanes);
            hash = next(hash, units | (capitals >> 2), ascii);
            if (!openings_[slot(hash)]) return false;
            if (ascii < kUnits) return true;
        }
        return true;
    }

private:
    static constexpr int32_t kUnits = 4;  // read as one 64-bit number
    static constexpr int kSteps = 3;
    static constexpr uint64_t kLanes = 0x0001000100010001;
    static constexpr uint32_t kKeyBits = 4096;
    static constexpr int kOpeningBitsLog = 15;

    // The hash of an opening from the hash of the opening before it and up to four more
    // units; the top bits of a multiplicative hash pick the bit.
    static uint64_t next(uint64_t hash, uint64_t units, int count)
    {
        return (hash ^ units ^ (uint64_t(count) << 60)) * 0x9E3779B97F4A7C15;
    }
    static size_t slot(uint64_t hash) { return size_t(hash >> (64 - kOpeningBitsLog)); }

    std::array<std::bitset<kKeyBits>, kSteps> shortRests_;  // by step: keys with a rest ending there
    std::bitset<size_t(1) << kOpeningBitsLog> openings_;
};

// What a name word before a legal form holds from its first character on: letters,
// marks, numbers and ' \u2019 & + _ -.
bool isNameWordCharacter(int32_t c);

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
