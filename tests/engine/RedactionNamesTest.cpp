#include "core/engine/RedactionNames.h"
#include "core/engine/Text.h"
#include "engine/DetectorTestSupport.h"
#include "engine/FakeNameTagger.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace hushmark {
namespace {

using testing::FakeNameTagger;
using Evidence = RedactionCandidate::Evidence;
using Hits = std::vector<std::pair<std::string, Evidence>>;
constexpr Evidence C = Evidence::contextual;
constexpr Evidence T = Evidence::linguistic;

Hits namesIn(const std::u16string& text, const NameTagger& tagger)
{
    Hits out;
    for (const RedactionCandidate& c : RedactionNames::find(text, tagger)) {
        EXPECT_TRUE(c.isAutomatic(Category::person));
        out.emplace_back(text::toUtf8(text::slice(text, c.range)), c.evidence);
    }
    return out;
}

Hits namesIn(const char* utf8)
{
    return namesIn(text::fromUtf8(utf8), FakeNameTagger());
}

// A tagger that reports the first occurrence of each given piece of the text.
FakeNameTagger taggerFor(const std::u16string& text, std::initializer_list<std::pair<const char*, NameKind>> pieces)
{
    std::vector<NamedToken> tokens;
    for (const auto& [piece, kind] : pieces) {
        const std::u16string p = text::fromUtf8(piece);
        const size_t at = text.find(p);
        EXPECT_NE(at, std::u16string::npos) << piece;
        tokens.push_back({TextRange{int32_t(at), int32_t(p.size())}, kind});
    }
    return FakeNameTagger(tokens);
}

struct Case {
    const char* text;
    Hits expected;
};

TEST(RedactionNames, ContextExpressions)
{
    const Case cases[] = {
        // After a label one word is enough; after a verb of contact two are needed.
        {"Name: Anna", {{"Anna", C}}},
        {"I met Anna yesterday.", {}},
        {"I met Anna Berg yesterday.", {{"Anna Berg", C}}},
        {"Wir haben gestern mit Jonas Weber telefoniert.", {{"Jonas Weber", C}}},
        // A capitalised label word after the name is cut off; a non-name value yields nothing.
        {"Name: Anna Schmidt Phone 030 1234", {{"Anna Schmidt", C}}},
        {"Name: Unknown", {}},
        {"Kunde: Herr Jan Meier", {{"Jan Meier", C}, {"Jan Meier", C}}},
        {"Z. Hd.: Frau Dr. Lea Roth", {{"Lea Roth", C}, {"Lea Roth", C}}},
        {"Z. Hd. Frau Dr. Lea Roth", {{"Lea Roth", C}}},  // the label needs a colon; the title alone finds it
        // Titles are stripped; every expression that finds the name reports it.
        {"Dr. Anna Schmidt", {{"Anna Schmidt", C}}},
        {"Dear Dr. Anna Schmidt,\nthanks.", {{"Anna Schmidt", C}, {"Anna Schmidt", C}}},
        {"Hello Anna Berg", {{"Anna Berg", C}}},
        // The greeting needs a comma or the end of the line after the name.
        {"Hello Anna Berg and welcome", {}},
        {"Employee Anna Berg starts Monday.", {{"Anna Berg", C}}},
        {"Bewerberin Frau Lea Roth", {{"Lea Roth", C}, {"Lea Roth", C}}},
        {"Your contact at acme is John Doe.", {{"John Doe", C}}},
        {"Ihr Ansprechpartner ist Jan Meier.", {{"Jan Meier", C}}},
        // The action after a name at the start of a sentence.
        {"Anna Berg will sign the form.", {{"Anna Berg", C}}},
        {"Anna Berg will wait for us.", {}},
        {"Done. Jan Meier can start on Monday.", {{"Jan Meier", C}}},
        {"Anna Berg wird unterschreiben.", {{"Anna Berg", C}}},
        // Particles between words, initials.
        {"Contact: Ludwig van Beethoven", {{"Ludwig van Beethoven", C}}},
        {"Mr. J. R. Smith", {{"J. R. Smith", C}}},
        // Lower-case words are not names.
        {"name: anna", {}},
        {"Hi there", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesIn(c.text), c.expected) << c.text;
}

// A role or a department after a role word names a job, not a person; a name before
// such a word is cut there.
TEST(RedactionNames, RolesAndDepartmentsAreNoNames)
{
    const Case cases[] = {
        {"Please contact our Customer Services Manager about refunds.", {}},
        {"Customer Support Team", {}},
        {"Mitarbeiter Vertrieb Leitung", {}},
        {"Name: Anna Schmidt Sales Manager", {{"Anna Schmidt", C}}},
        {"Customer Anna Berg called.", {{"Anna Berg", C}}},
    };
    for (const Case& c : cases) EXPECT_EQ(namesIn(c.text), c.expected) << c.text;
}

// A tagged name is cut before a word that cannot belong to a name, in any letter case
// and with punctuation around it, and kept whole before words that only look like one.
TEST(RedactionNames, TaggedNameIsCutBeforeANoNameWord)
{
    const struct {
        const char* after;
        bool cuts;
    } cases[] = {
        {"and", true},        {"AND", true},           {"Manager,", true},     {"(GmbH)", true},
        {"E-Mail:", true},    {"Tel.", true},          {"Administrator", true}, {"Vertrieb", true},
        {"STRASSE", true},    {"Stra\u00dfe", true},   {"Gesch\u00e4ftsf\u00fchrer", true},
        {"\"Support\"", true}, {"id", true},           {"Andersen", false},    {"Anderson", false},
        {"Mann", false},      {"Ids", false},          {"Tele", false},        {"...", false},
        // Latin-1 and beyond: upper-case umlauts, ß, guillemets, the Kelvin sign for K
        {"GESCH\u00c4FTSF\u00dcHRER", true}, {"\u00abSTRA\u00dfE\u00bb", true}, {"\u00c4rger", false},
        {"\u212Aundendienst", true}, {"\u00dcbersicht", false},
    };
    for (const auto& c : cases) {
        const std::string tagged = std::string("Anna Berg ") + c.after;
        const std::u16string text = text::fromUtf8("Yesterday " + tagged + " phoned");
        const FakeNameTagger tagger = taggerFor(text, {{tagged.c_str(), NameKind::person}});
        EXPECT_EQ(namesIn(text, tagger), (Hits{{c.cuts ? "Anna Berg" : tagged, T}})) << c.after;
    }
}

// A tagger that reports a person from every word after white space to its line's end,
// so that the refinement meets every word of the text as a name's first or a later one.
FakeNameTagger everyRestOfLine(const std::u16string& text)
{
    std::vector<NamedToken> tokens;
    const int32_t n = int32_t(text.size());
    for (int32_t i = 0; i < n; ++i) {
        if (text::isWhiteSpace(text[size_t(i)]) || (i > 0 && !text::isWhiteSpace(text[size_t(i - 1)]))) continue;
        int32_t end = i;
        while (end < n && text[size_t(end)] != u'\n') ++end;
        tokens.push_back({{i, end - i}, NameKind::person});
    }
    return FakeNameTagger(tokens);
}

// A planned scan refines names of units below U+0300 unit by unit, looks up words of
// Latin-1 units in a table of their own and turns away words with a letter that
// lower-cases beyond Latin-1; held against the whole-text scan's refinement, which splits
// at characters and lower-cases every word, on words that cannot belong to a name in
// every letter case and with punctuation, white space and controls beyond ASCII, letters
// whose lower case leaves Latin-1 or enters it, and marks after a name.
TEST(RedactionNames, PlannedRefinementAgreesWithTheWholeTextOne)
{
    const std::u16string pieces[] = {
        u"Anna", u"Berg", u"and", u"AND", u"Manager,", u"(GmbH)", u"E-Mail:", u"e-mail", u"Tel.", u"STRASSE",
        u"Stra\u00dfe", u"STRA\u1E9EE", u"Gesch\u00e4ftsf\u00fchrer", u"GESCH\u00c4FTSF\u00dcHRER", u"\u00abSupport\u00bb",
        u"\u00a1Team!", u"\u00bfid?", u"\u212Aundendienst", u"\u00c4rger", u"\u0141ukasz", u"W\u0151ber",
        u"\u0130d", u"\u0178ves", u"\u00b5", u"Ma\u00dfe", u"x\u00d7y", u"\u02BCand", u"and\u02BC", u"\u00b7sie\u00b7",
        u"Leiterin\u00ad", u"\u00adLeiter", u"Sales\u0301", u"\u0301Desk", u"Dr.", u"Frau", u"Dear", u"Best",
        u"regards", u"Hello", u"Zo\u00eb", u"\u00d6zt\u00fcrk", u"Ren\u00e9e", u"o\u0308", u"\U0001F600", u"\u200D",
        std::u16string(1, char16_t(0xD800)), u"\u0080", u"\u009F", u"\u201ESales\u201C", u"\u2039Team\u203A",
        u"\u0418\u0432\u0430\u043D", u"\u03A3\u039F\u03A6\u0399\u0391", u"\u212Bngstr\u00f6m", u"\U00010400nd",
        u"and\U0001D400", u"\u2018sie\u2019\u0301"};
    const std::u16string gaps[] = {u" ", u"  ", u"\t", u"\u00A0", u"\u0085", u"\r\n", u"\r", u"\n", u"\u2003", u"", u", "};
    std::mt19937 rng(4099);
    int failures = 0;
    for (int round = 0; round < 1500 && failures < 5; ++round) {
        std::u16string text;
        for (int k = 2 + int(rng() % 10); k > 0; --k) {
            text += pieces[rng() % std::size(pieces)];
            text += gaps[rng() % std::size(gaps)];
        }
        const FakeNameTagger tagger = everyRestOfLine(text);
        const auto planned = RedactionNames::find(text, tagger, scan::ScanMode::planned);
        const auto whole = RedactionNames::find(text, tagger, scan::ScanMode::wholeText);
        if (planned == whole) continue;
        ADD_FAILURE() << "differs on \"" << escaped(text) << "\"";
        ++failures;
    }
}

TEST(RedactionNames, SignOffPhraseVetoesAHitOfAnyExpressionOrTheTagger)
{
    // "Best regards Anna" reads as a name of three words to the tagger.
    for (const char* s : {"Best regards Anna", "Kind Regards Tom Weber", "Viele Gr\u00fc\u00dfe Anna",
                          "Herzliche Gruesse Jan", "Liebe Gr\u00fcsse Lea"}) {
        const std::u16string text = text::fromUtf8(s);
        EXPECT_EQ(namesIn(text, taggerFor(text, {{s, NameKind::person}})), Hits{}) << s;
    }
    const std::u16string text = u"Best wishes Anna";
    EXPECT_EQ(namesIn(text, taggerFor(text, {{"Best wishes Anna", NameKind::person}})),
              (Hits{{"Best wishes Anna", T}}));
}

TEST(RedactionNames, TaggedNamesAreRefinedAndFollowTheContextHits)
{
    const std::u16string text = text::fromUtf8(
        "Name: Jan Meier\nYesterday Dr. Anna Schmidt phoned Frau Lea Roth Tel 123 about Berlin and Acme.");
    const FakeNameTagger tagger = taggerFor(text, {{"Dr. Anna Schmidt", NameKind::person},
                                                   {"Lea Roth Tel", NameKind::person},
                                                   {"Berlin", NameKind::place},
                                                   {"Acme", NameKind::organization}});
    EXPECT_EQ(namesIn(text, tagger), (Hits{{"Jan Meier", C},
                                           {"Anna Schmidt", C},
                                           {"Lea Roth", C},
                                           {"Anna Schmidt", T},
                                           {"Lea Roth", T}}));
}

TEST(RedactionNames, TaggedTitleOrLabelAloneYieldsNothing)
{
    const std::u16string text = u"Ask Frau about it, and Email too.";
    EXPECT_EQ(namesIn(text, taggerFor(text, {{"Frau", NameKind::person}, {"Email", NameKind::person}})), Hits{});
}

TEST(RedactionNames, TaggerGetsEnglishAndGermanLineHintsOnly)
{
    const std::u16string text = text::fromUtf8(
        "Thank you very much for sending the quarterly report so quickly yesterday.\n"
        "Vielen Dank f\u00fcr die schnelle Zusendung des Berichts, wir melden uns morgen.\r\n"
        "Grazie mille per il rapporto, ci sentiamo domani mattina in ufficio.\n"
        "12345");
    const FakeNameTagger tagger;
    RedactionNames::find(text, tagger);
    ASSERT_EQ(tagger.calls, 1);
    ASSERT_EQ(tagger.lastHints.size(), 2u);
    EXPECT_EQ(tagger.lastHints[0].language, Language::en);
    EXPECT_EQ(tagger.lastHints[0].line, (TextRange{0, 74}));
    EXPECT_EQ(tagger.lastHints[1].language, Language::de);
    EXPECT_EQ(tagger.lastHints[1].line.location, 75);
    EXPECT_EQ(text[size_t(tagger.lastHints[1].line.end())], u'\r');
}

TEST(RedactionNames, RangesStayOnWholeCharacters)
{
    // The name piece stops before a zero-width joiner that belongs to its last letter.
    const std::u16string text = u"Name: Anna\u200D\U0001F4BB";
    const auto found = RedactionNames::find(text, FakeNameTagger());
    ASSERT_EQ(found.size(), 1u);
    const text::Graphemes g(text);
    EXPECT_TRUE(g.isAligned(found[0].range));
    EXPECT_EQ(found[0].range.location, 6);
}

// The words of a tagged name are split at characters that begin with white space, so a
// blank that carries a mark still splits and a blank after a prepended mark does not.
TEST(RedactionNames, TaggedNamesAreSplitIntoWordsAtWholeCharacters)
{
    const struct {
        const char16_t* text;
        const char16_t* tagged;
        const char16_t* expected;  // empty for no hit
    } cases[] = {
        {u"Anna Berg\u0301 Phone", u"Anna Berg\u0301 Phone", u"Anna Berg\u0301"},
        {u"Anna \u0301Phone", u"Anna \u0301Phone", u"Anna"},
        {u"Anna\u0600 Phone x", u"Anna\u0600 Phone x", u"Anna\u0600 Phone x"},
        {u"Anna\r\nPhone", u"Anna\r\nPhone", u"Anna"},
        {u"Zo\u00EB \u00D6zt\u00FCrk Stra\u00DFe", u"Zo\u00EB \u00D6zt\u00FCrk Stra\u00DFe", u"Zo\u00EB \u00D6zt\u00FCrk"},
        {u"\U0001F469\u200D\U0001F4BC Anna TEL", u"\U0001F469\u200D\U0001F4BC Anna TEL", u"\U0001F469\u200D\U0001F4BC Anna"},
        // A tagged range that starts inside a character keeps the whole character.
        {u"x\u0301 Anna Phone", u"\u0301 Anna Phone", u"x\u0301 Anna"},
        {u"Phone Anna", u"Phone Anna", u""},
        // Titles alone, up to the text's end.
        {u"Ask Herr ", u"Herr ", u""},
    };
    for (const auto& c : cases) {
        const std::u16string text = c.text;
        const std::u16string tagged = c.tagged;
        const auto at = int32_t(text.find(tagged));
        const FakeNameTagger tagger({{TextRange{at, int32_t(tagged.size())}, NameKind::person}});
        const auto found = RedactionNames::find(text, tagger);
        const std::u16string expected = c.expected;
        ASSERT_EQ(found.size(), expected.empty() ? 0u : 1u) << text::toUtf8(text);
        if (!expected.empty()) {
            EXPECT_EQ(text::slice(text, found[0].range), expected) << text::toUtf8(text);
        }
    }
}

TEST(RedactionNames, BuiltInTaggerOnRealText)
{
    const std::u16string text = text::fromUtf8(
        "Hi team, yesterday I had lunch with Sabine Keller and Thomas in Hamburg.\n"
        "Bitte rufen Sie morgen Herrn Dr. Peter Sch\u00e4fer an, er wartet auf die Unterlagen.");
    EXPECT_EQ(namesIn(text, NameTagger::builtIn()),
              (Hits{{"Peter Sch\u00e4fer", C}, {"Sabine Keller", T}, {"Thomas", T}, {"Peter Sch\u00e4fer", T}}));
}

} // namespace
} // namespace hushmark
