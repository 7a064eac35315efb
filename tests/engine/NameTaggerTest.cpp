#include "core/engine/NameTagger.h"
#include "core/engine/Redactor.h"
#include "core/engine/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace hushmark {
namespace {

using text::fromUtf8;
using text::toUtf8;

std::vector<NamedToken> tagged(std::u16string_view text, std::span<const LanguageHint> hints = {})
{
    return NameTagger::builtIn().tag(text, hints);
}

std::vector<std::pair<std::string, NameKind>> taggedTexts(const std::u16string& text,
                                                          std::span<const LanguageHint> hints = {})
{
    std::vector<std::pair<std::string, NameKind>> out;
    for (const NamedToken& t : tagged(text, hints)) out.emplace_back(toUtf8(text::slice(text, t.range)), t.kind);
    return out;
}

std::vector<LanguageHint> wholeText(const std::u16string& text, Language language)
{
    return {LanguageHint{TextRange{0, int32_t(text.size())}, language}};
}

using Names = std::vector<std::pair<std::string, NameKind>>;
constexpr NameKind P = NameKind::person;
constexpr NameKind L = NameKind::place;
constexpr NameKind O = NameKind::organization;

struct Case {
    const char* text;
    std::optional<Language> language;
    Names expected;
};

TEST(BuiltinNameTagger, TagsNamesByListsTitlesAndCapitalisation)
{
    const Case cases[] = {
        // Titles make any capitalised word a name and are left out of it.
        {"Bitte rufen Sie Herr M\u00fcller an.", Language::de, {{"M\u00fcller", P}}},
        {"Ich habe mit Frau Dr. Sabine Keller gesprochen.", Language::de, {{"Sabine Keller", P}}},
        {"Mr. Xylander called.", Language::en, {{"Xylander", P}}},
        // A German noun alone is never a name; listed names and places are.
        {"Die Rechnung liegt im Ordner.", Language::de, {}},
        {"Morgen kommt Anna.", Language::de, {{"Anna", P}}},
        {"Hat Anna Zeit?", Language::de, {{"Anna", P}}},
        // Given names that are ordinary words need a surname.
        {"Will you come?", Language::en, {}},
        {"Will Smith came.", Language::en, {{"Will Smith", P}}},
        {"Mark the date.", Language::en, {}},
        // An unlisted surname extends an English name but not a German one.
        {"I met Anna Kowalczyk today.", Language::en, {{"Anna Kowalczyk", P}}},
        {"Heute bringt Anna Kuchen mit.", Language::de, {{"Anna", P}}},
        // Particles and initials inside a name.
        {"Ein Brief an Anna von Hohenberg.", Language::de, {{"Anna von Hohenberg", P}}},
        {"John F. Kennedy spoke.", Language::en, {{"John F. Kennedy", P}}},
        // A surname named before is a name when it comes back alone.
        {"Anna Kowalczyk wrote. Later Kowalczyk called.", Language::en,
         {{"Anna Kowalczyk", P}, {"Kowalczyk", P}}},
        // Places: listed, of several words, or words that need a preposition.
        {"Wir fahren nach Essen.", Language::de, {{"Essen", L}}},
        {"Das Essen war gut.", Language::de, {}},
        {"Our office in New York is open.", Language::en, {{"New York", L}}},
        {"Die Zentrale in Frankfurt am Main.", Language::de, {{"Frankfurt am Main", L}}},
        {"Germany's exports grew.", Language::en, {{"Germany", L}}},
        // Organizations: legal forms and company words.
        {"Acme Widgets, Inc. signed.", Language::en, {{"Acme Widgets, Inc", O}}},
        {"Die M\u00fcller GmbH & Co. KG liefert.", Language::de, {{"M\u00fcller GmbH & Co. KG", O}}},
        {"She studies at the University of Oxford.", Language::en, {{"University of Oxford", O}}},
        {"Die Bank hat geschlossen.", Language::de, {}},
        {"Das Max-Planck-Institut forscht.", Language::de, {{"Max-Planck-Institut", O}}},
        // Without a hint the tagger still works.
        {"Ciao Anna Rossi, come stai?", std::nullopt, {{"Anna Rossi", P}}},
    };
    for (const Case& c : cases) {
        const std::u16string text = fromUtf8(c.text);
        std::vector<LanguageHint> hints;
        if (c.language) hints = wholeText(text, *c.language);
        EXPECT_EQ(taggedTexts(text, hints), c.expected) << c.text;
    }
}

// A capitalised word that continues a recognised name belongs to it, in both languages;
// a German noun does not. A word that is a place and a given name is a place unless a
// title, a greeting, a sign-off, a family name or an earlier mention makes it a person.
TEST(BuiltinNameTagger, NamesAreWholeOrNotAtAll)
{
    const Case cases[] = {
        // An unlisted surname after a listed given name, also on German lines.
        {"Arbeitszeit Monteur Florian Kowalczyk 7,5 Std.", Language::de, {{"Florian Kowalczyk", P}}},
        {"Technician Florian Kowalczyk replaced the pump.", Language::en, {{"Florian Kowalczyk", P}}},
        {"Zählerstand notiert von Heike Szymański", Language::de, {{"Heike Szymański", P}}},
        // German nouns, formal pronouns and articles after a given name are no surname.
        {"Bringt Heike Unterlagen für die Besprechung mit?", Language::de, {{"Heike", P}}},
        {"Morgen gibt Uwe Bescheid.", Language::de, {{"Uwe", P}}},
        {"Kann Birgit Ihnen den Bericht schicken?", Language::de, {{"Birgit", P}}},
        {"Heute haben Birgit Lorenz den Zähler abgelesen.", Language::de, {{"Birgit Lorenz", P}}},
        {"Wir fahren mit Anna Berlin an.", Language::de, {{"Anna", P}, {"Berlin", L}}},
        // A given name that is a German noun is the noun after an article.
        {"Die Oma kommt morgen zu Besuch.", Language::de, {}},
        // "Surname, Given" in lists and rows is one name.
        {"Kunde: Lehmann, Horst", Language::de, {{"Lehmann, Horst", P}}},
        {"Teilnehmer: Meier, Horst; Krüger, Heike", Language::de, {{"Meier, Horst", P}, {"Krüger, Heike", P}}},
        {"Schulz,Jürgen,Lieferant,Hamburg", Language::de, {{"Schulz,Jürgen", P}, {"Hamburg", L}}},
        {"Nguyen, Linda, Accounts Payable", Language::en, {{"Nguyen, Linda", P}}},
        // ... but not a word or a greeting before a name that ends a sentence.
        {"Congratulations, Anna!", Language::en, {{"Anna", P}}},
        {"Sure, Anna", Language::en, {{"Anna", P}}},
        {"Gerne, Anna", Language::de, {{"Anna", P}}},
        {"Entschuldigung, Anna", Language::de, {{"Anna", P}}},
        {"Moin, Anna", Language::de, {{"Anna", P}}},
        // Places that are given names too.
        {"The London office will close early.", Language::en, {{"London", L}}},
        {"Offices: London, Paris, Austin.", Language::en, {{"London", L}, {"Paris", L}, {"Austin", L}}},
        {"The London Stock Exchange opened.", Language::en, {{"London", L}}},
        {"Dear Austin, thanks for the reply.", Language::en, {{"Austin", P}}},
        {"Thanks, Austin", Language::en, {{"Austin", P}}},
        {"Ms. Charlotte Brown moved to the Denver office.", Language::en, {{"Charlotte Brown", P}, {"Denver", L}}},
        {"Elizabeth Hall called.", Language::en, {{"Elizabeth Hall", P}}},
        {"Charlotte will take over.", Language::en, {{"Charlotte", L}}},
        {"Dear Charlotte,\nCharlotte will take over.", Language::en, {{"Charlotte", P}, {"Charlotte", P}}},
        // A given name that is a word first joins a given name after it, unless it may
        // open a question.
        {"Mark Evans sent the figures.", Language::en, {{"Mark Evans", P}}},
        {"The invoice went to Mark Jensen.", Language::en, {{"Mark Jensen", P}}},
        {"Will Anna come?", Language::en, {{"Anna", P}}},
        // Common German given names.
        {"Jürgen, Uwe, Günter, Horst, Heike, Birgit und Ute kommen.", Language::de,
         {{"Jürgen", P}, {"Uwe", P}, {"Günter", P}, {"Horst", P}, {"Heike", P}, {"Birgit", P}, {"Ute", P}}},
    };
    for (const Case& c : cases) {
        const std::u16string text = fromUtf8(c.text);
        std::vector<LanguageHint> hints;
        if (c.language) hints = wholeText(text, *c.language);
        EXPECT_EQ(taggedTexts(text, hints), c.expected) << c.text;
    }
}

TEST(BuiltinNameTagger, LinesWithoutAHintFollowTheOtherLines)
{
    const std::u16string text = u"Wir haben das Angebot gepr\u00fcft.\nHat Anna Zeit?";
    const std::vector<LanguageHint> german = {{TextRange{0, 31}, Language::de}};
    EXPECT_EQ(taggedTexts(text, german), (Names{{"Anna", P}}));
    EXPECT_EQ(taggedTexts(text), (Names{{"Anna Zeit", P}}));  // no hint at all: capitalisation alone
}

TEST(BuiltinNameTagger, RangesAreOrderedDisjointAlignedAndStayOnTheirLine)
{
    const std::u16string text = fromUtf8(
        "Anna\r\nSchmidt met Herr\nM\u00fcller in Berlin.\u2028Tom\u200D Weber and "
        "\U0001F469\u200D\U0001F4BB Lisa Wagner left Acme Inc.");
    const auto tokens = tagged(text);
    ASSERT_FALSE(tokens.empty());
    const text::Graphemes g(text);
    int32_t previousEnd = 0;
    for (const NamedToken& t : tokens) {
        EXPECT_GE(t.range.location, previousEnd);
        EXPECT_GT(t.range.length, 0);
        EXPECT_TRUE(g.isAligned(t.range));
        for (char16_t c : text::slice(text, t.range)) EXPECT_FALSE(c == u'\n' || c == u'\r' || c == u'\u2028');
        previousEnd = t.range.end();
    }
    const auto texts = taggedTexts(text);
    EXPECT_EQ(texts.front(), std::pair(std::string("Anna"), P));  // not joined with the next line
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::pair(std::string("Tom\u200D"), P)), texts.end());
}

TEST(BuiltinNameTagger, EmptyAndNameFreeTexts)
{
    EXPECT_TRUE(tagged(u"").empty());
    EXPECT_TRUE(tagged(u"   \n\n").empty());
    EXPECT_TRUE(tagged(u"12345 !!! ...").empty());
    EXPECT_TRUE(tagged(u"THE QUICK BROWN FOX").empty());
}

TEST(BuiltinNameTagger, ReadingAheadOnOtherThreadsTagsAsOneThread)
{
    // A paragraph whose names depend on earlier lines (a closing phrase, a surname seen
    // before), with every line terminator, repeated until the text is read in many runs
    // whose cuts fall at ever other places of it.
    const std::u16string paragraph = fromUtf8(
        "Best regards,\r\nSarah Miller\nDie Lieferung geht an Frau Petra Vogel in Berlin.\r"
        "Kollege Markus Brandt k\u00fcmmert sich darum.\u0085Please ask Schneider, he knows Anna Schneider."
        "\u2028Hat Anna Zeit?\u2029Viele Gr\u00fc\u00dfe\r\n\r\nJulia Becker\n");
    std::u16string text;
    while (text.size() < 200000) text += paragraph + u"x\n";
    const std::vector<LanguageHint> hints = LanguageRecognition::lineHints(text);
    const std::vector<NamedToken> expected = tagged(text, hints);

    // After the first copy, every copy has the same names at the same places in it.
    const int32_t copy = int32_t(paragraph.size()) + 2;
    std::map<int32_t, std::vector<NamedToken>> byCopy;
    for (NamedToken t : expected) {
        const int32_t k = t.range.location / copy;
        t.range.location -= k * copy;
        byCopy[k].push_back(t);
    }
    ASSERT_GT(byCopy.size(), 100u);
    EXPECT_FALSE(byCopy[1].empty());
    for (int32_t k = 2; k + 1 < int32_t(byCopy.size()); ++k) ASSERT_EQ(byCopy[k], byCopy[1]) << k;

    // Helpers on other threads read ahead, before the hints are known and beside the pass;
    // also on a text whose lines are longer than a run.
    std::u16string longLines;
    for (int line = 0; line < 30; ++line) {
        for (int k = 0; k < 100; ++k)
            longLines += fromUtf8("Die Lieferung geht an Frau Petra Vogel in Berlin, Anna Schneider ist informiert. ");
        longLines += u"\r\n";
    }
    for (const std::u16string* t : {&text, &longLines}) {
        const std::vector<LanguageHint> lineHints = LanguageRecognition::lineHints(*t);
        const std::vector<NamedToken> alone = tagged(*t, lineHints);
        EXPECT_FALSE(alone.empty());
        for (int round = 0; round < 3; ++round) {
            const std::unique_ptr<NameTagger::Work> work = NameTagger::builtIn().start(*t);
            std::vector<std::thread> helpers;
            for (int k = 0; k < 3; ++k) helpers.emplace_back([&] { work->help(/*stay*/ true); });
            work->help();
            EXPECT_EQ(work->finish([&] { return lineHints; }), alone);
            for (std::thread& h : helpers) h.join();
            work->help();  // after the pass: returns at once
        }
    }
}

// ---- Quality on hand-labelled sentences ----

struct Span {
    int32_t location;
    int32_t length;
    NameKind kind;
    auto operator<=>(const Span&) const = default;
};

struct Sentence {
    std::string language;
    std::u16string text;
    std::vector<Span> gold;
};

std::optional<NameKind> kindNamed(const std::string& s)
{
    if (s == "person") return P;
    if (s == "place") return L;
    if (s == "org") return O;
    return std::nullopt;
}

// "[Anna](person) lives in [Berlin](place)." -> plain text and the marked spans.
Sentence parse(const std::string& language, const std::string& marked)
{
    Sentence s{language, {}, {}};
    size_t i = 0;
    while (i < marked.size()) {
        if (marked[i] != '[') {
            size_t next = marked.find('[', i);
            if (next == std::string::npos) next = marked.size();
            s.text += fromUtf8(marked.substr(i, next - i));
            i = next;
            continue;
        }
        const size_t close = marked.find("](", i);
        const size_t end = marked.find(')', close);
        if (close == std::string::npos || end == std::string::npos) throw std::runtime_error("bad marker: " + marked);
        const std::u16string name = fromUtf8(marked.substr(i + 1, close - i - 1));
        const auto kind = kindNamed(marked.substr(close + 2, end - close - 2));
        if (!kind) throw std::runtime_error("bad kind: " + marked);
        s.gold.push_back({int32_t(s.text.size()), int32_t(name.size()), *kind});
        s.text += name;
        i = end + 1;
    }
    return s;
}

std::vector<Sentence> loadSentences(const char* fixture)
{
    std::ifstream in(std::string(HM_SOURCE_DIR) + "/tests/engine/fixtures/" + fixture);
    std::vector<Sentence> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) throw std::runtime_error("no tab: " + line);
        out.push_back(parse(line.substr(0, tab), line.substr(tab + 1)));
    }
    return out;
}

struct Score {
    int truePositives = 0;
    int falsePositives = 0;
    int falseNegatives = 0;
    double precision() const
    {
        return truePositives + falsePositives ? double(truePositives) / (truePositives + falsePositives) : 1.0;
    }
    double recall() const
    {
        return truePositives + falseNegatives ? double(truePositives) / (truePositives + falseNegatives) : 1.0;
    }
};

const char* kindName(NameKind k)
{
    switch (k) {
    case NameKind::person: return "person";
    case NameKind::place: return "place";
    case NameKind::organization: return "org";
    }
    return "?";
}

// Adds one sentence's found spans to the scores; HM_TAGGER_REPORT lists the misses.
void score(const Sentence& s, const std::vector<Span>& found, std::map<NameKind, Score>& scores)
{
    const bool verbose = std::getenv("HM_TAGGER_REPORT") != nullptr;
    for (const Span& f : found) {
        const bool right = std::find(s.gold.begin(), s.gold.end(), f) != s.gold.end();
        (right ? scores[f.kind].truePositives : scores[f.kind].falsePositives)++;
        if (!right && verbose)
            std::printf("  extra   %-6s %s | %s\n", kindName(f.kind),
                        toUtf8(text::slice(s.text, {f.location, f.length})).c_str(), toUtf8(s.text).c_str());
    }
    for (const Span& g : s.gold) {
        if (std::find(found.begin(), found.end(), g) != found.end()) continue;
        scores[g.kind].falseNegatives++;
        if (verbose)
            std::printf("  missed  %-6s %s | %s\n", kindName(g.kind),
                        toUtf8(text::slice(s.text, {g.location, g.length})).c_str(), toUtf8(s.text).c_str());
    }
}

void print(const char* what, const char* set, NameKind kind, const Score& sc)
{
    std::printf("%s, %s: %-6s precision %.2f recall %.2f (tp %d, fp %d, fn %d)\n", what, set, kindName(kind),
                sc.precision(), sc.recall(), sc.truePositives, sc.falsePositives, sc.falseNegatives);
}

// Exact spans and kinds count; the hints come from language recognition, as in protect.
std::map<NameKind, Score> scoreTagger(const std::vector<Sentence>& sentences, const char* set)
{
    std::map<NameKind, Score> scores;
    for (const auto& s : sentences) {
        const auto hints = LanguageRecognition::lineHints(s.text);
        std::vector<Span> found;
        for (const NamedToken& t : NameTagger::builtIn().tag(s.text, hints))
            found.push_back({t.range.location, t.range.length, t.kind});
        score(s, found, scores);
    }
    for (NameKind kind : {P, L, O}) print("built-in tagger", set, kind, scores[kind]);
    return scores;
}

// The person matches of the whole protect pipeline with every category on: the context
// expressions, sign-offs and the tagger together, after selection. Only people count.
Score scorePeopleInProtect(const std::vector<Sentence>& sentences, const char* set)
{
    std::map<NameKind, Score> scores;
    for (const auto& s : sentences) {
        const Protection p = Redactor::protect(s.text, {}, CategorySet::all(), {}, {}, {}, false);
        std::vector<Span> found;
        for (size_t i = 0; i < p.findings.size(); ++i)
            if (p.findings[i].category == u"person")
                found.push_back({p.sourceRanges[i].location, p.sourceRanges[i].length, P});
        Sentence people = s;
        std::erase_if(people.gold, [](const Span& g) { return g.kind != P; });
        score(people, found, scores);
    }
    print("protect", set, P, scores[P]);
    return scores[P];
}

TEST(BuiltinNameTagger, PrecisionAndRecallOnLabelledSentences)
{
    const auto sentences = loadSentences("tagger_sentences.tsv");
    ASSERT_GE(sentences.size(), 100u);
    int english = 0;
    int german = 0;
    for (const auto& s : sentences) (s.language == "de" ? german : english)++;
    EXPECT_GE(english, 50);
    EXPECT_GE(german, 50);

    auto scores = scoreTagger(sentences, "sentences");
    for (NameKind kind : {P, L, O}) {
        EXPECT_GE(scores[kind].precision(), 0.8) << kindName(kind);
        EXPECT_GE(scores[kind].recall(), 0.6) << kindName(kind);
    }
}

// Lines of letters, invoices and lists: names whole in both languages, "Surname, Given"
// rows, cities before a noun or in a list, role phrases, German nouns after a given name
// and common German given names.
TEST(BuiltinNameTagger, PrecisionAndRecallOnDocumentLines)
{
    const auto lines = loadSentences("tagger_lines.tsv");
    ASSERT_GE(lines.size(), 40u);
    auto scores = scoreTagger(lines, "document lines");
    EXPECT_GE(scores[P].precision(), 0.9);
    EXPECT_GE(scores[P].recall(), 0.9);
    EXPECT_GE(scores[L].precision(), 0.9);
}

// What the user sees: a name masked whole or not at all, whichever detector found it.
TEST(BuiltinNameTagger, PeopleMaskedByProtectOnBothSets)
{
    const Score sentences = scorePeopleInProtect(loadSentences("tagger_sentences.tsv"), "sentences");
    const Score lines = scorePeopleInProtect(loadSentences("tagger_lines.tsv"), "document lines");
    EXPECT_GE(sentences.precision(), 0.8);
    EXPECT_GE(sentences.recall(), 0.8);
    EXPECT_GE(lines.precision(), 0.9);
    EXPECT_GE(lines.recall(), 0.9);
}

} // namespace
} // namespace hushmark
