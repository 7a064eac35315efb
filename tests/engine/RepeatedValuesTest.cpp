// A value found once is protected wherever else it stands in the same text, with the
// same token; what counts as another occurrence, and what stays readable.
#include "EngineTestSupport.h"
#include "core/engine/Unicode.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

using namespace hushmark;
using namespace hushmark::testing;

namespace {

Protection protectAll(std::u16string_view input, const std::vector<std::u16string>& allowlist = {})
{
    return Redactor::protect(input, {}, CategorySet::all(), allowlist, {}, {}, false);
}

// A person span over the first occurrence of `name`, so the tagger's own view of the
// text does not matter.
Protection protectName(std::u16string_view input, std::u16string_view name,
                       const std::vector<std::u16string>& allowlist = {})
{
    const auto at = input.find(name);
    EXPECT_NE(at, std::u16string_view::npos);
    return protectWith(input, {}, {ModelSpan{{int32_t(at), int32_t(name.size())}, Category::person}}, allowlist);
}

} // namespace

TEST(RepeatedValues, EveryFurtherOccurrenceTakesTheSameToken)
{
    struct Row {
        std::u16string input;
        std::u16string expected;
    } rows[] = {
        {u"Invoice no. 88123-77 is attached. Please quote 88123-77 when paying.",
         u"Invoice no. [ID_1] is attached. Please quote [ID_1] when paying."},
        {u"Customer number: 4471-2291\nAccount 4471-2291 is overdue.",
         u"Customer number: [ID_1]\nAccount [ID_1] is overdue."},
        {u"Ms Philippa Price signed. The account is held in the name of Philippa\nPrice.",
         u"Ms [PERSON_1] signed. The account is held in the name of [PERSON_1]."},
        {u"Dear Jane Doe,\nJANE DOE and jane doe were copied.", u"Dear [PERSON_1],\n[PERSON_1] and [PERSON_1] were copied."},
        // Not an occurrence: inside a longer word, touching a mark or a variation selector.
        {u"Invoice no. 88123-77 is attached; 188123-77, 88123-77\u0301 and 88123-77\uFE0F are not.",
         u"Invoice no. [ID_1] is attached; 188123-77, 88123-77\u0301 and 88123-77\uFE0F are not."},
    };
    for (const Row& row : rows) {
        const Protection p = protectAll(row.input);
        EXPECT_EQ(utf8(p.text), utf8(row.expected)) << utf8(row.input);
        EXPECT_EQ(p.count, int32_t(p.findings.size()));
    }
}

// The scan passes over text that begins no value a unit at a time: what comes before an
// occurrence decides whether one may begin there.
TEST(RepeatedValues, WhatComesBeforeARepeatDecides)
{
    struct Row {
        std::u16string before;
        bool repeats;
    } rows[] = {
        {u" ", true},           {u"(", true},           {u"-", true},           {u"\t \n", true},
        {u"\u2003 ", true},     {u" \u00a0\u2003", true}, {u"\u0001", true},      {u"x", false},
        {u"_", false},          {u"7", false},          {u"\u00e9", false},     {u"A ", true},
        {u"PhilippaPrice ", true}, {u"Philippa", false},
    };
    for (const Row& row : rows) {
        const std::u16string input = u"Ms Philippa Price signed; " + row.before + u"PHILIPPA \t price wrote.";
        const Protection p = protectName(input, u"Philippa Price");
        EXPECT_EQ(p.count, row.repeats ? 2 : 1) << utf8(input);
    }
}

TEST(RepeatedValues, OneWordNamesOnlyInTheirOwnCase)
{
    const Protection p = protectName(u"Price called. The price list and PRICE went out; Price agreed.", u"Price");
    EXPECT_EQ(utf8(p.text), "[PERSON_1] called. The price list and PRICE went out; [PERSON_1] agreed.");
    // Two words match in any case and across any white space.
    const Protection two = protectName(u"Anna Berg wrote. ANNA  BERG and anna\r\nberg too; Anna Bergmann not.", u"Anna Berg");
    EXPECT_EQ(utf8(two.text), "[PERSON_1] wrote. [PERSON_1] and [PERSON_1] too; Anna Bergmann not.");
}

TEST(RepeatedValues, RepeatsAreOwnMatchesRestoringTheFirstValue)
{
    const std::u16string input = u"Dear Jane Doe, JANE DOE was copied.";
    const Protection p = protectName(input, u"Jane Doe");
    ASSERT_EQ(p.findings.size(), 2u);
    EXPECT_EQ(p.findings[1], p.findings[0]);
    EXPECT_EQ(p.sourceRanges[1], (TextRange{15, 8}));
    EXPECT_EQ(p.mapping, (std::map<std::u16string, std::u16string, std::less<>>{{u"[PERSON_1]", u"Jane Doe"}}));
    EXPECT_EQ(utf8(p.restore(u"Ask [PERSON_1].")), "Ask Jane Doe.");

    // Each occurrence is reviewed on its own: leaving one visible leaves the other protected.
    const Protection r = p.reviewed(input, {{0, ReviewDecision::visible()}});
    EXPECT_EQ(utf8(r.text), "Dear Jane Doe, [PERSON_1] was copied.");
    EXPECT_EQ(r.count, 1);
}

TEST(RepeatedValues, AllowlistAndOtherMatchesKeepTheirText)
{
    // The allowlist holds one spelling, which stays visible.
    const Protection p = protectName(u"Dear Jane Doe, JANE DOE and jane doe.", u"Jane Doe", {u"jane doe"});
    EXPECT_EQ(utf8(p.text), "Dear [PERSON_1], [PERSON_1] and jane doe.");

    // A repeat never takes text from a match it does not cover whole.
    const std::u16string input = u"Tom Ode met us at Tom Ode Street 5.";
    const Protection s = Redactor::protect(
        input, {}, CategorySet::all(), {},
        {ModelSpan{{0, 7}, Category::person}, ModelSpan{{18, 16}, Category::address}}, {}, false, silentTagger());
    EXPECT_EQ(utf8(s.text), "[PERSON_1] met us at [ADDRESS_1].");
}

TEST(RepeatedValues, ARepeatTakesOverAPartFoundAlone)
{
    // The first word of the name, found alone at a line's end, becomes part of the repeat.
    const std::u16string input = u"Philippa Price signed for Philippa\nPrice.";
    const Protection p = Redactor::protect(
        input, {}, CategorySet{Category::person}, {},
        {ModelSpan{{0, 14}, Category::person}, ModelSpan{{26, 8}, Category::person}}, {}, false, silentTagger());
    EXPECT_EQ(utf8(p.text), "[PERSON_1] signed for [PERSON_1].");
    ASSERT_EQ(p.sourceRanges.size(), 2u);
    EXPECT_EQ(p.sourceRanges[1], (TextRange{26, 14}));
}

TEST(RepeatedValues, SecretsAndGlossaryValuesRepeatWithTheirMasks)
{
    const Protection secret = protectAll(u"password: V9x!qLm2#rT\nIt was V9x!qLm2#rT all along.");
    EXPECT_EQ(utf8(secret.text), "password: [SECRET]\nIt was [SECRET] all along.");

    // The alias search finds every letter case itself; a repeat adds the same name broken
    // over a line, with the code name, which still restores.
    const GlossaryRule r = rule({u"Acme Corp"}, ReplacementMode::code, u"BLUE");
    const Protection g = protectWith(u"Acme Corp and ACME CORP and Acme\nCorp.", {r});
    EXPECT_EQ(utf8(g.text), "BLUE and BLUE and BLUE.");
    EXPECT_TRUE(g.mapping.empty());  // two spellings: left out, as for any code name
    const Protection same = protectWith(u"Acme Corp signed; Acme\nCorp paid.", {r});
    EXPECT_EQ(utf8(same.text), "BLUE signed; BLUE paid.");
    EXPECT_EQ(utf8(same.mapping.at(u"BLUE")), "Acme Corp");
}

TEST(RepeatedValues, LongTextsAreScannedInPiecesWithTheSameResult)
{
    // Long enough to be scanned in pieces side by side; the repeats straddle the pieces'
    // borders at every offset, a line break and blanks inside the name included.
    std::u16string input = u"Ms Philippa Price signed invoice no. 88123-77.\n";
    for (int i = 0; input.size() < 40000; ++i)
        input += std::u16string(size_t(i % 7), u'x') + u" held by Philippa\n   Price, quote 88123-77; ";
    const Protection p = protectAll(input);
    EXPECT_EQ(p.text.find(u"Philippa"), std::u16string::npos);
    EXPECT_EQ(p.text.find(u"Price"), std::u16string::npos);
    EXPECT_EQ(p.text.find(u"88123"), std::u16string::npos);
    // The same text in one piece: its repeats are the same matches.
    const std::u16string head = input.substr(0, 4000);
    const Protection short_ = protectAll(head);
    ASSERT_LE(short_.sourceRanges.size(), p.sourceRanges.size());
    for (size_t i = 0; i + 1 < short_.sourceRanges.size(); ++i) EXPECT_EQ(short_.sourceRanges[i], p.sourceRanges[i]);
}

// The scan only follows a value into another where the other may begin: after white
// space or punctuation, never after a letter, mark or number. Values overlap here so
// that one is found through the end of another; names are persons, each at its first
// place after the one before.
TEST(RepeatedValues, ValuesAreFoundThroughTheEndsOfOthers)
{
    struct Row {
        std::u16string input;
        std::vector<std::u16string> names;
        std::u16string expected;
    } rows[] = {
        // Through a blank: "Anna Berg" leads into "Berg Olsen", the longer one claims.
        {u"Anna Berg, Berg Olsen. Later: ANNA BERG OLSEN.", {u"Anna Berg", u"Berg Olsen"},
         u"[PERSON_1], [PERSON_2]. Later: ANNA [PERSON_2]."},
        {u"Anna Berg, Berg Olsen. Later: anna\u2003berg\u00a0olsen.", {u"Anna Berg", u"Berg Olsen"},
         u"[PERSON_1], [PERSON_2]. Later: anna\u2003[PERSON_2]."},
        // Through punctuation inside a value.
        {u"Kim-Lee Park; Lee Park; then KIM-LEE PARK and x-Lee Park.", {u"Kim-Lee Park", u"Lee Park"},
         u"[PERSON_1]; [PERSON_2]; then [PERSON_1] and x-[PERSON_2]."},
        // Never from inside a word: after a letter, a mark or a digit.
        {u"Xanna Berg; Anna Berg; Xanna Berg again.", {u"Xanna Berg", u"Anna Berg"},
         u"[PERSON_1]; [PERSON_2]; [PERSON_1] again."},
        {u"Re\u0301anna Berg; Anna Berg; Re\u0301anna Berg and e\u0301Anna Berg.", {u"Re\u0301anna Berg", u"Anna Berg"},
         u"[PERSON_1]; [PERSON_2]; [PERSON_1] and e\u0301Anna Berg."},
        {u"Jo 7Anna Berg; Anna Berg; Jo 7Anna Berg.", {u"Jo 7Anna Berg", u"Anna Berg"},
         u"[PERSON_1]; [PERSON_2]; [PERSON_1]."},
        // A value beginning with a character beyond the Basic Multilingual Plane, and
        // one after such a letter.
        {u"\U0001D400nna Berg; Anna Berg; \U0001D400nna Berg and \U0001D400Anna Berg.",
         {u"\U0001D400nna Berg", u"Anna Berg"}, u"[PERSON_1]; [PERSON_2]; [PERSON_1] and \U0001D400Anna Berg."},
        // Simple case folding: the Kelvin sign reads as k, capital sharp s as ß; İ and
        // "ss" are other letters.
        {u"Kim Straße; \u212AIM STRA\u1E9EE and KIM STRASSE.", {u"Kim Straße"}, u"[PERSON_1]; [PERSON_1] and KIM STRASSE."},
        {u"Ilse Berg; \u0130LSE BERG and ILSE BERG.", {u"Ilse Berg"}, u"[PERSON_1]; \u0130LSE BERG and [PERSON_1]."},
        // Where the first two characters decide: a blank or a character beyond ASCII
        // second, a text that ends after the first.
        {u"A Berg; a\tBERG, A\u00a0berg, A\r\n  Berg and AB Berg. A", {u"A Berg"},
         u"[PERSON_1]; [PERSON_1], [PERSON_1], [PERSON_1] and AB Berg. A"},
        {u"J\u00fcrgen Becker; J\u00dcRGEN BECKER, JURGEN BECKER.", {u"J\u00fcrgen Becker"},
         u"[PERSON_1]; [PERSON_1], JURGEN BECKER."},
        // At the very start and end of the text.
        {u"BERG OLSEN met Anna Berg and Berg Olsen. ANNA BERG", {u"Anna Berg", u"Berg Olsen"},
         u"[PERSON_1] met [PERSON_2] and [PERSON_1]. [PERSON_2]"},
    };
    for (const Row& row : rows) {
        std::vector<ModelSpan> spans;
        size_t from = 0;
        for (const std::u16string& name : row.names) {
            const auto at = row.input.find(name, from);
            from = at + name.size();
            ASSERT_NE(at, std::u16string::npos) << utf8(name);
            spans.push_back({{int32_t(at), int32_t(name.size())}, Category::person});
        }
        EXPECT_EQ(utf8(protectWith(row.input, {}, spans).text), utf8(row.expected)) << utf8(row.input);
    }
}

// The scan tells from a value's folded characters where inside it another may begin,
// which holds as long as case folding keeps every character a word's or not, and white
// space or not.
TEST(RepeatedValues, CaseFoldingKeepsWhatIsAWordCharacter)
{
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
        const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        ASSERT_EQ(text::isWordScalar(c), text::isWordScalar(f)) << std::hex << c;
        ASSERT_EQ(text::isWhiteSpace(c), text::isWhiteSpace(f)) << std::hex << c;
    }
}

// Where occurrences overlap, the longer one claims its text, and of two as long the
// earlier; so too where they are longer than most (thousands of units).
TEST(RepeatedValues, LongerOccurrencesClaimFirstThenEarlierOnes)
{
    const std::u16string w(5000, u'x');
    struct Row {
        std::u16string input;
        std::vector<std::u16string> names;
        std::u16string expected;
    } rows[] = {
        {u"Ann Berg; Berg Oln. Later: ANN BERG OLN.", {u"Ann Berg", u"Berg Oln"},
         u"[PERSON_1]; [PERSON_2]. Later: [PERSON_1] OLN."},
        {u"Ann " + w + u"; " + w + u" Oln. Later: ANN " + w + u" OLN.", {u"Ann " + w, w + u" Oln"},
         u"[PERSON_1]; [PERSON_2]. Later: [PERSON_1] OLN."},
        {u"Ann " + w + u"; " + w + u" Olsen. Later: ANN " + w + u" OLSEN.", {u"Ann " + w, w + u" Olsen"},
         u"[PERSON_1]; [PERSON_2]. Later: ANN [PERSON_2]."},
    };
    for (const Row& row : rows) {
        std::vector<ModelSpan> spans;
        size_t from = 0;
        for (const std::u16string& name : row.names) {
            const auto at = row.input.find(name, from);
            ASSERT_NE(at, std::u16string::npos);
            from = at + name.size();
            spans.push_back({{int32_t(at), int32_t(name.size())}, Category::person});
        }
        EXPECT_EQ(utf8(protectWith(row.input, {}, spans).text), utf8(row.expected)) << row.input.size();
    }
}
