#include "EngineTestSupport.h"

#include "core/engine/RedactionReplacements.h"
#include "core/engine/Text.h"

#include <gtest/gtest.h>

using namespace hushmark;
using namespace hushmark::testing;

TEST(Tags, SameValueSameTagNumbersInPositionOrder)
{
    Protection p = protectWith(u"Bob, Ann and Bob", {rule({u"Bob", u"Ann"}, ReplacementMode::tag, u"person")});
    EXPECT_EQ(p.text, u"[PERSON_1], [PERSON_2] and [PERSON_1]");
    EXPECT_EQ(p.mapping.size(), 2u);
    EXPECT_EQ(p.mapping.at(u"[PERSON_2]"), u"Ann");
}

TEST(Tags, ReservedNumbersAreSkipped)
{
    // The input already shows [ID_1]: the first new identifier takes 2, and a reply's
    // [ID_1] is left alone.
    Protection p = protectWith(u"[ID_1] then 4711 and 0815",
                               {rule({u"4711", u"0815"}, ReplacementMode::tag, u"id")});
    EXPECT_EQ(p.text, u"[ID_1] then [ID_2] and [ID_3]");
    EXPECT_EQ(p.restore(u"[ID_1] [ID_2] [ID_3]"), u"[ID_1] 4711 0815");

    // Code names of code-mode rules are reserved as well.
    Protection q = protectWith(u"Acme and Bob",
                               {rule({u"Acme"}, ReplacementMode::code, u" [NAME_1] "),
                                rule({u"Bob"}, ReplacementMode::tag, u"name")});
    EXPECT_EQ(q.text, u"[NAME_1] and [NAME_2]");
}

TEST(Tags, LabelTable)
{
    struct Row {
        std::u16string replacement, label;
    } rows[] = {
        {u"two words", u"TWO_WORDS"}, {u"!!!", u"GLOSSARY"},  {u"", u"GLOSSARY"},
        {u"stra\u00dfe", u"STRASSE"},  {u"a-b_c", u"A_B_C"},   {u"  kunde 7 ", u"KUNDE_7"},
        {u"caf\u00e9", u"CAF\u00c9"},  {u"Zoe\u0308", u"ZOE\u0308"},
    };
    for (const auto& row : rows) EXPECT_EQ(tokenTagLabel(row.replacement), row.label) << utf8(row.replacement);
    EXPECT_EQ(RedactionReplacements::label(Category::identifier), u"ID");
    EXPECT_EQ(RedactionReplacements::label(Category::ip), u"IP");
    EXPECT_EQ(RedactionReplacements::label(Category::organization), u"ORGANIZATION");
}

TEST(CodeNames, RestoreMapAndWarnings)
{
    const std::u16string leftOut = u"\u201CBLUE\u201D was left out of the restore map because it could refer to more than one text value.";
    struct Row {
        const char* name;
        std::u16string input;
        std::vector<GlossaryRule> rules;
        std::u16string output;
        bool mapped;
        std::vector<std::u16string> warnings;
    } rows[] = {
        {"clean", u"Acme ships", {rule({u"Acme"}, ReplacementMode::code, u" BLUE ")}, u"BLUE ships", true, {}},
        {"code also in input", u"Acme is BLUE", {rule({u"Acme"}, ReplacementMode::code, u"BLUE")}, u"BLUE is BLUE",
         false, {leftOut}},
        {"code inside a longer word does not count", u"Acme BLUEBIRD", {rule({u"Acme"}, ReplacementMode::code, u"BLUE")},
         u"BLUE BLUEBIRD", true, {}},
        {"two letter cases", u"Acme and ACME", {rule({u"acme"}, ReplacementMode::code, u"BLUE")}, u"BLUE and BLUE",
         false, {leftOut}},
        {"blank code masks once", u"Acme, Acme", {rule({u"Acme"}, ReplacementMode::code, u"  ")},
         u"[REDACTED], [REDACTED]", false, {u"Glossary matches with an empty code name were masked."}},
        {"secret as code", u"Acme", {rule({u"Acme"}, ReplacementMode::code, u"[SECRET]")}, u"[REDACTED]", false, {}},
        {"mask rule", u"Acme", {rule({u"Acme"}, ReplacementMode::mask, u"ignored")}, u"[REDACTED]", false, {}},
    };
    for (const auto& row : rows) {
        Protection p = protectWith(row.input, row.rules);
        EXPECT_EQ(p.text, row.output) << row.name;
        EXPECT_EQ(p.mapping.contains(u"BLUE"), row.mapped) << row.name;
        EXPECT_EQ(p.warnings, row.warnings) << row.name;
        EXPECT_FALSE(p.mapping.contains(u"[REDACTED]")) << row.name;
    }
}

TEST(CodeNames, WarningOrderIsEmptyCodeFirstThenCodePointOrder)
{
    // Code names are checked in code-point order: "\U00010000" sorts after "\uFFFD" by
    // code point although its first UTF-16 unit is smaller.
    Protection p = protectWith(u"a b c x \uFFFD \U00010000",
                               {rule({u"a"}, ReplacementMode::code, u"\U00010000"),
                                rule({u"b"}, ReplacementMode::code, u"\uFFFD"),
                                rule({u"c"}, ReplacementMode::code, u""),
                                rule({u"x"}, ReplacementMode::code, u"Zed")});
    ASSERT_EQ(p.warnings.size(), 3u);
    EXPECT_EQ(p.warnings[0], u"Glossary matches with an empty code name were masked.");
    EXPECT_TRUE(p.warnings[1].find(u"\uFFFD") != std::u16string::npos);
    EXPECT_TRUE(p.warnings[2].find(u"\U00010000") != std::u16string::npos);
    EXPECT_EQ(p.mapping.at(u"Zed"), u"x");
}

// A long output is searched for code names in pieces side by side: the same places as
// one search from the start, where an accepted occurrence hides those starting inside
// it and a rejected one those starting in its first cluster. Occurrences overlap one
// another, straddle the pieces' borders at every offset, touch words and marks, and
// near misses share all but their last unit with a code name.
TEST(CodeNames, OccurrencesInPiecesAreTheWholeSearch)
{
    const std::u16string codes[] = {u"BIRD", u"A-A", u"ABA", u"aa", u"[TAG_1]", u"\u0301x", u"x"};
    const std::u16string fillers[] = {u" ", u"ABABA ", u"aaa ", u"aa ABA x  \u0301x A-A-A ", u"BIRDS ", u"[TAG_1][TAG_1]", u"e\u0301x ",
                                      u"x\u0301x\u0301 ", u"BIRD\u0301 ", u"\u00e9BIRD ", u"(BIRD) ", u"BIRX BIR A-B [TAG_2] ab "};
    std::u16string output;
    for (size_t i = 0; output.size() < 40000; ++i) {
        output += fillers[i % std::size(fillers)];
        output += std::u16string(i % 5, u' ');
    }
    for (const std::u16string& code : codes) {
        output += u" " + code;  // one at the very end as well
        const text::Graphemes g(output);
        const bool tagShaped = text::isTagShaped(code);
        const auto whole = text::literalOccurrences(output, g, code, [&](TextRange r) {
            return tagShaped || text::standsAsWord(output, g, r);
        });
        EXPECT_EQ(RedactionReplacements::codeOccurrences(output, code, 0), whole) << utf8(code);
        const auto inPieces = RedactionReplacements::codeOccurrences(output, code, output.size());
        EXPECT_EQ(inPieces, whole) << utf8(code);
        if (code != u"\u0301x") {
            EXPECT_FALSE(whole.empty()) << utf8(code);
        }
    }
}

TEST(Restore, BoundariesAndOverlaps)
{
    Protection p;
    p.mapping = {{u"BLUE", u"Acme"}, {u"[PERSON_1]", u"Bob"}, {u"BLUE SKY", u"Acme Inc"}};
    struct Row {
        std::u16string reply, restored;
    } rows[] = {
        {u"BLUE and [PERSON_1].", u"Acme and Bob."},
        {u"BLUEs xBLUE BLUE2", u"BLUEs xBLUE BLUE2"},  // a code name touching a word stays
        {u"ab[PERSON_1]cd", u"abBobcd"},               // tags restore anywhere
        {u"BLUE SKY", u"Acme Inc"},                    // same start: the longer hit wins
        {u"[PERSON_2] [SECRET] [REDACTED] [MASKED]", u"[PERSON_2] [SECRET] [REDACTED] [MASKED]"},
        {u"", u""},
    };
    for (const auto& row : rows) EXPECT_EQ(p.restore(row.reply), row.restored) << utf8(row.reply);

    Protection empty;
    EXPECT_EQ(empty.restore(u"BLUE [PERSON_1]"), u"BLUE [PERSON_1]");
}

TEST(Restore, TagShapedCodeNameCountsEveryOccurrence)
{
    Protection p = protectWith(u"Acme", {rule({u"Acme"}, ReplacementMode::code, u"[CO_1]")});
    EXPECT_EQ(p.mapping.at(u"[CO_1]"), u"Acme");
    EXPECT_EQ(p.restore(u"x[CO_1]y"), u"xAcmey");
}

// The input's tag-shaped texts are found by trying the tag pattern only where a '['
// stands: the same ranges as one search through the whole text, with brackets that open
// no tag, tags side by side and inside brackets, letters, marks and digits of any script
// and pairs of surrogates, at every place of a block of units.
TEST(Tags, TagShapedRangesAreTheWholeSearch)
{
    const std::u16string_view pieces[] = {
        u"[ID_1]", u"[[PERSON_12]]", u"[A_1][B_2]", u"[A_1_2]", u"[__1]", u"[_1]", u"[A_]", u"[A_1", u"A_1]",
        u"[ A_1]", u"[A_1 ]", u"[\u00c4\u0308_7]", u"[\u0661_3]", u"[A_\u0661]", u"[\U0001D400_1]", u"[\U0001F600_1]",
        u"[\xD800_1]", u"[", u"]", u"[[[", u"x", u" ", u"[A-B_1]", u"[ORGANIZATION_1234567890]", u"\uFF3BA_1\uFF3D",
    };
    std::vector<std::u16string> texts{u"", u"[", u"[ID_1]", u"x[ID_1]"};
    for (size_t shift = 0; shift < 40; ++shift) {
        std::u16string text(shift, u'.');
        for (size_t i = 0; i < std::size(pieces); ++i) {
            text += pieces[(i * 7 + shift) % std::size(pieces)];
            text.append((i + shift) % 3, u' ');
        }
        texts.push_back(text);
    }
    for (const std::u16string& text : texts) {
        std::vector<TextRange> whole;
        text::forEachMatch(text::numberedTagPattern(), text, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m)) whole.push_back(*r);
            return true;
        });
        EXPECT_EQ(RedactionReplacements::tagShapedRanges(text), whole) << utf8(text);
    }
}

// Many values of two labels, asked for twice in turn: each keeps the tag it was first
// given, numbers follow per label and pass over the reserved ones, and the restore map
// holds every tag once.
TEST(Tags, ManyValuesKeepTheirTags)
{
    RedactionReplacements replacements(u"[PERSON_3] and [EMAIL_10]", {});
    const auto person = RedactionCandidate::automatic({0, 1}, Category::person, RedactionCandidate::Evidence::structured);
    const auto email = RedactionCandidate::automatic({0, 1}, Category::email, RedactionCandidate::Evidence::structured);
    std::vector<std::u16string> values;
    for (int i = 0; i < 500; ++i) values.push_back(u"value " + std::u16string(size_t(i % 7), u'x') + u(std::to_string(i)));
    std::vector<std::u16string> first;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < values.size(); ++i) {
            const std::u16string tag(replacements.token(i % 2 ? email : person, values[i], 0));
            if (round == 0) first.push_back(tag);
            else EXPECT_EQ(tag, first[i]) << i;
        }
    }
    EXPECT_EQ(first[0], u"[PERSON_1]");
    EXPECT_EQ(first[4], u"[PERSON_4]");  // [PERSON_3] stands in the input
    EXPECT_EQ(first[17], u"[EMAIL_9]");
    EXPECT_EQ(first[19], u"[EMAIL_11]");
    EXPECT_EQ(first[499], u"[EMAIL_251]");
    const auto& mapping = replacements.mapping();
    EXPECT_EQ(mapping.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(mapping.at(first[i]), values[i]) << i;
}
