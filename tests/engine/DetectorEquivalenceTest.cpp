// The detectors run their patterns only where a match can start. Held here against the
// whole-text scan of the same patterns, pattern by pattern and detector by detector
// (refinements included), on the benchmark texts, the tagger fixture sentences and
// random texts built from the patterns' keywords in every letter case, mixed with the
// characters whose case folding or code units are unusual.
#include "../../bench/BenchTexts.h"

#include "core/engine/NameTagger.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionBusiness.h"
#include "core/engine/RedactionNames.h"
#include "core/engine/RedactorSelection.h"
#include "core/engine/SecretDetector.h"
#include "core/engine/StrictDetection.h"
#include "core/engine/Text.h"

#include "DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <span>
#include <regex>
#include <string>
#include <vector>

namespace hushmark {
namespace {

using scan::PlannedPattern;
using scan::ScanMode;

// The planned patterns of the name, organization, strict and secret detectors (the
// pattern detectors' own have their test in PatternPlansTest).
std::vector<PlannedPattern> allPatterns()
{
    std::vector<PlannedPattern> out;
    for (const auto& list : {RedactionNames::plannedPatterns(), RedactionBusiness::plannedPatterns(),
                             StrictDetection::plannedPatterns(), SecretDetector::plannedPatterns()})
        out.insert(out.end(), list.begin(), list.end());
    return out;
}

// Every group of every match, in order.
std::vector<std::vector<TextRange>> matches(const PlannedPattern& p, std::u16string_view text, ScanMode mode)
{
    std::vector<std::vector<TextRange>> out;
    const scan::TextIndex index(text);
    scan::forEachMatch(p, index, mode, [&](icu::RegexMatcher& m) {
        std::vector<TextRange> groups;
        for (int32_t g = 0; g <= m.groupCount(); ++g) groups.push_back(text::groupRange(m, g).value_or(TextRange{-1, 0}));
        out.push_back(std::move(groups));
    });
    return out;
}

std::string shown(std::u16string_view text)
{
    return escaped(text);
}

std::string shown(const std::vector<std::vector<TextRange>>& hits)
{
    std::string out;
    for (const auto& groups : hits) {
        out += "[";
        for (TextRange r : groups) out += std::to_string(r.location) + "+" + std::to_string(r.length) + " ";
        out += "] ";
    }
    return out;
}

std::string shown(const std::vector<RedactionCandidate>& candidates)
{
    std::string out;
    for (const auto& c : candidates)
        out += std::to_string(c.range.location) + "+" + std::to_string(c.range.length) + "/" +
               std::to_string(int(c.category())) + "/" + std::to_string(int(c.evidence)) + " ";
    return out;
}

// Compares every pattern's planned scan with its whole-text scan; reports the first few
// texts that differ per pattern.
void expectSamePatternMatches(const std::vector<std::u16string>& texts)
{
    for (const PlannedPattern& p : allPatterns()) {
        int failures = 0;
        for (const std::u16string& text : texts) {
            const auto planned = matches(p, text, ScanMode::planned);
            const auto whole = matches(p, text, ScanMode::wholeText);
            if (planned == whole) continue;
            ADD_FAILURE() << p.name << " differs on \"" << (text.size() < 2000 ? shown(text) : "(long text)")
                          << "\"\n  planned: " << shown(planned) << "\n  whole:   " << shown(whole);
            if (++failures == 3) break;
        }
    }
}

void expectSameCandidates(const char* detector, std::u16string_view text, const std::vector<RedactionCandidate>& planned,
                          const std::vector<RedactionCandidate>& whole)
{
    EXPECT_TRUE(planned == whole) << detector << " differs on \"" << (text.size() < 2000 ? shown(text) : "(long text)")
                              << "\"\n  planned: " << shown(planned) << "\n  whole:   " << shown(whole);
}

// Aliases that fold in unusual ways, or begin with a letter that other letters fold to.
const std::vector<GlossaryRule>& glossary()
{
    static const std::vector<GlossaryRule> rules = {
        {Uuid::random(), {u"Project Falcon", u"Falcon", u"Contoso"}, ReplacementMode::code, u"BIRD", true},
        {Uuid::random(), {u"Stra\u00dfe", u"STRASSE", u"\u212Aelvin", u"kelvin", u"\u017Fun", u"\uFB01le", u"\u0130stanbul", u"i"},
         ReplacementMode::tag, u"word", true},
        {Uuid::random(), {u"\U0001F600", u"\u00c4rger", u"e\u0301", u"GmbH", u"name"}, ReplacementMode::tag, u"other", true},
    };
    return rules;
}

// Tags a person from every word after white space to the end of its line, so that the
// refinement sees every opening word (titles, greetings, role words, closing phrases).
class RestOfLineTagger final : public NameTagger {
public:
    std::vector<NamedToken> tag(std::u16string_view text, std::span<const LanguageHint>) const override
    {
        std::vector<NamedToken> out;
        const int32_t n = int32_t(text.size());
        for (int32_t i = 0; i < n; ++i) {
            if (text::isWhiteSpace(text[size_t(i)]) || (i > 0 && !text::isWhiteSpace(text[size_t(i - 1)]))) continue;
            int32_t end = i;
            while (end < n && text[size_t(end)] != u'\n') ++end;
            out.push_back({{i, end - i}, NameKind::person});
        }
        return out;
    }
};

void expectSameDetectorResults(std::u16string_view text, const NameTagger& tagger = NameTagger::builtIn())
{
    const TextRange whole{0, int32_t(text.size())};
    expectSameCandidates("RedactionNames", text, RedactionNames::find(text, tagger, ScanMode::planned),
                         RedactionNames::find(text, tagger, ScanMode::wholeText));
    expectSameCandidates("signoffNames", text, RedactionBusiness::signoffNames(text, whole, ScanMode::planned),
                         RedactionBusiness::signoffNames(text, whole, ScanMode::wholeText));
    expectSameCandidates("organizations", text, RedactionBusiness::organizations(text, whole, ScanMode::planned),
                         RedactionBusiness::organizations(text, whole, ScanMode::wholeText));
    expectSameCandidates("StrictDetection", text,
                         StrictDetection::find(text, CategorySet::all(), tagger, ScanMode::planned),
                         StrictDetection::find(text, CategorySet::all(), tagger, ScanMode::wholeText));
    expectSameCandidates("SecretDetector", text, SecretDetector::find(text, ScanMode::planned),
                         SecretDetector::find(text, ScanMode::wholeText));
    expectSameCandidates("glossary", text, Redactor::glossaryMatches(text, glossary(), ScanMode::planned),
                         Redactor::glossaryMatches(text, glossary(), ScanMode::wholeText));
}

// The fixture's sentences without their [name](kind) marks.
std::vector<std::u16string> fixtureSentences()
{
    std::ifstream in(std::string(HM_SOURCE_DIR) + "/tests/engine/fixtures/tagger_sentences.tsv");
    std::vector<std::u16string> out;
    const std::regex mark(R"(\[([^\]]*)\]\((?:person|place|org)\))");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        out.push_back(text::fromUtf8(std::regex_replace(line.substr(tab + 1), mark, "$1")));
    }
    return out;
}

// Pieces of the random texts: the patterns' keywords and neighbours, names, legal forms,
// numbers, secrets, and characters that fold, combine or take two code units.
const std::vector<std::u16string>& fragments()
{
    static const std::vector<std::u16string> list = [] {
        const char* const utf8[] = {
            // labels, titles, verbs, roles, greetings
            "name", "Full name", "first name", "Last Name", "employee", "Customer", "client", "candidate", "Patient",
            "patientin", "attn.", "Contact", "contact person", "Vollständiger Name", "voller name", "Vorname",
            "Nachname", "Mitarbeiterin", "Kunde", "Kundin", "Ansprechpartnerin", "Kontakt", "z. Hd.", "z.hd.",
            "Frau", "Herrn", "Herr", "Mr.", "Mrs", "Ms.", "Miss", "Dr.", "Prof.", "Professor", "spoke with",
            "talked to", "met", "called", "emailed", "contacted", "habe gestern mit", "hat mit", "haben mit",
            "Employee", "applicant", "tenant", "Bewerberin", "Mitarbeiter", "Kandidatin", "Dear", "Hello", "hi",
            "Hallo", "Guten Tag", "your contact is", "Our contact at acme-corp is", "the contact is",
            "Ihr Ansprechpartner ist", "unser Ansprechpartnerin ist", "will sign", "will collect", "will attend",
            "can start", "wird unterschreiben", "wird liefern", "will", "can",
            // closings
            "Best regards", "Kind regards", "Warmest wishes", "Many thanks", "Best", "Regards", "Cheers",
            "Sincerely yours", "Yours truly", "Thank you", "Thanks", "Mit freundlichen Grüßen",
            "mit freundlichen Gruessen", "Viele Grüße", "Liebe Grüsse", "Schöne Grüße", "Herzliche Grueße",
            "Vielen Dank und viele Grüße", "Vielen Dank", "MfG", "LG", "VG", "Gruß", "Danke", "cheers",
            // organizations
            "GmbH", "GmbH & Co. KG", "UG (haftungsbeschränkt)", "Inc", "Inc.", "Incorporated", "Ltd", "LIMITED",
            "corp", "Corporation", "Company", "AG", "UG", "KG", "OHG", "GbR", "SE", "LLC", "L.L.C", "LLP", "PLC",
            "S.A", "B.V", "N.V", "Team", "team", "Firma", "Unternehmen", "Organisation", "Organization",
            "Northwind Traders", "Acme", "acmeCorp", "de", "von", "&", "+", "The", "Our", "Meeting", "Contoso",
            "northwind", "NORTHWIND", "Acme,Inc", "Contoso,GmbH", "Smith & Sons,LLC",
            "Bank von Berlin", "Maison de Paris", "A + B", "Meier &", "the von",
            // strict
            "employer", "vendor", "carrier", "Auftraggeber", "Lieferant", "Spedition", "Arbeitgeber", "McDonald",
            "DeepMind", "moin", "ask", "notify", "frag", "informiere", "recipient", "Empfängerin", "12", "221b",
            "4", "123456", "Baker", "Street", "St", "Rd", "road", "Avenue", "drive", "Hauptstraße", "Hauptstrasse",
            "Bahnhofstr.", "Lindenweg", "Schillerallee", "Gasse", "Marktplatz", "Ring", "Damm", "Ufer", "10115",
            "AB-1234", "CN/2023/0042", "KD-2024-88731", "ABCDEFGHIJK-12", "account", "reference", "Referenz",
            "Vertragsnummer", "booking no.", "ticket id", "salary", "pay", "Gehalt", "Vergütung", "brutto", "is",
            "of", "beträgt", "85k", "4.500,00", "2024-03-17", "12 Baker Street", "1600 Main St", "10115 Berlin",
            "Hauptstraße 12, 10115 Berlin", "Bahnhofstr. 5a", "Am Lindenweg 12", "Karl-Marx-Allee 3", "12345",
            "Gruesse", "grüße", "GRÜSSE", "Straße", "STRAẞE", "ſun", "ﬁle", "KELVIN", "İstanbul", "Falcon",
            "project falcon", "Ärger", "ARGER",
            // secrets
            "-----BEGIN RSA PRIVATE KEY-----", "-----END RSA PRIVATE KEY-----", "ghp_abcdefghijklmnopqrstuvwxyz12",
            "github_pat_abcdefghijklmnopqrstuv", "xoxb-123456789012", "glpat-abcdefghijkl", "sk-abcdefghijklmnop1234",
            "sk_live_abcdefghijkl12", "rk_test_abcdefghijkl12", "AKIAABCDEFGHIJKLMNOP",
            "AIzaabcdefghijklmnopqrstuvwxyz123456789", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln", "Bearer abcdef123",
            "BEARER", "bearer", "api_key=", "password: ", "export TOKEN=", "Authorization:", "\"cookie\":",
            "Set-Cookie:", "https://user:pw@example.com/x?token=abc", "http://example.org/a?b=c",
            "Server=db;Password=x;", "Data Source=x; Pwd=y", "host=h;port=5;", "token", "secret",
            "my.api key", "\"client_secret\"", "SECRET ACCESS KEY", "x-api-key", "dbPassword", "shared access signature",
            "AWS_SECRET_ACCESS_KEY", "export", "‘password’", "connection string", "?=", "+=", "::=", "=>",
            // names
            "Anna", "Schmidt", "J.", "O'Brien", "D’Arcy", "Müller-Lüdenscheidt", "van", "der", "de la", "Zoë",
            "ÄRGER", "Ömer", "İlker", "Jonathan Whitfield", "Petra Vogel", "KLAUS", "McArthur",
            // unusual characters
            "ẞ", "ß", "\u212A", "\u017F", "İ", "ı", "Ａ", "ｎａｍｅ", "é", "e\u0301", "\u0308", "😀", "👩‍💼", "\u200D",
            "ﬁ", "ﬀ", "ﬆ", "ǅ", "Ǆ", "²", "٣", "१२", "𝐀", "𐐀", "_", "@", "-", ".", ",", ":", "=", "!", "?", ";",
            "|", "'", "’", "\"", "“", "‘", "(", ")", "/", "#", "%"};
        std::vector<std::u16string> out;
        for (const char* s : utf8) out.push_back(text::fromUtf8(s));
        return out;
    }();
    return list;
}

const std::vector<std::u16string>& separators()
{
    static const std::vector<std::u16string> list = {
        u" ", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u2003", u"\n", u"\r\n", u"\r", u"\u2028", u"\u0085", u"\u000B",
        u", ", u": ", u" = ", u". ", u"! ", u"? ", u"", u",\n", u"\n\n", u"\n  ", u"\n\t", u" , ", u"\u2028 "};
    return list;
}

std::u16string randomText(std::mt19937& rng, int pieces)
{
    const auto& words = fragments();
    const auto& gaps = separators();
    std::u16string out;
    for (int i = 0; i < pieces; ++i) {
        std::u16string piece = words[rng() % words.size()];
        switch (rng() % 8) {
        case 0: piece = text::upper(piece); break;
        case 1: piece = text::lower(piece); break;
        case 2:
            if (!piece.empty()) piece = text::upper(piece.substr(0, 1)) + text::lower(piece.substr(1));
            break;
        default: break;
        }
        out += piece;
        out += gaps[rng() % gaps.size()];
    }
    return out;
}

std::vector<std::u16string> randomTexts(unsigned seed, int count, int pieces)
{
    std::mt19937 rng(seed);
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) out.push_back(randomText(rng, 4 + int(rng() % unsigned(pieces))));
    return out;
}

TEST(DetectorEquivalenceTest, benchmarkTextPerPattern)
{
    expectSamePatternMatches({bench::mixedText(150000)});
}

TEST(DetectorEquivalenceTest, benchmarkTextPerDetector)
{
    expectSameDetectorResults(bench::mixedText(150000));
}

// Less repetitive than the benchmark text: names, places, organizations and values in
// varying company, and characters that fold, combine or take two code units.
TEST(DetectorEquivalenceTest, variedTextPerPatternAndDetector)
{
    const std::u16string text = bench::variedText(60000);
    expectSamePatternMatches({text});
    expectSameDetectorResults(text);
}

TEST(DetectorEquivalenceTest, fixtureSentences)
{
    const std::vector<std::u16string> sentences = fixtureSentences();
    ASSERT_GT(sentences.size(), 100u);
    std::u16string joined;
    for (const auto& s : sentences) joined += s + u"\n";
    std::vector<std::u16string> texts = sentences;
    texts.push_back(joined);
    expectSamePatternMatches(texts);
    expectSameDetectorResults(joined);
}

// Sentences whose name before "will", "can" or "wird" is reached from a line start or a
// sentence mark over initials, apostrophes, hyphens, letters of two code units and
// several verbs on one line; and ones where something else stands between them.
TEST(DetectorEquivalenceTest, namesBeforeAVerb)
{
    const std::vector<std::u16string> texts = {
        u"Anna Smith will sign",
        u"  J. K. O'Brien will collect the keys",
        u"Done! Petra D\u2019Arcy-Vogel will attend? Hans Meier can start.",
        u"x, \U00010400nna \U00010400ogel will sign. \U0001D400nna Vogel will deliver",
        u"Anna Smith will sign and Petra Vogel will sign, then Jo Ray will attend.",
        u"Re: 3. Anna Smith will sign\r\nBob Ray can start\u2028Eva Lang wird unterschreiben",
        u"Anna (Smith) will sign; Anna 2 Smith will sign. \u00C9mile Zola\u0301 will sign",
        u"Hello.Anna Smith\u00A0\u2003will sign!Bob Ray\twill attend",
        // The verb's object in any letter case, folded, glued to more letters, or missing.
        u"Anna Smith WILL SIGN. Bob Ray will signal. Eva Lang will \u017Fign. Jo Ray can \uFB06art. Ida Roe Wird Liefern",
        u"Anna Smith will see. Bob Ray will\nsign. Eva Lang will. Jo Ray can  startup. Ida Roe will deliverance",
    };
    const PlannedPattern* assigned = nullptr;
    const std::vector<PlannedPattern> all = allPatterns();
    for (const PlannedPattern& p : all)
        if (std::string(p.name) == "assignedPerson") assigned = &p;
    ASSERT_NE(assigned, nullptr);
    size_t found = 0;
    for (const auto& text : texts) found += matches(*assigned, text, ScanMode::wholeText).size();
    EXPECT_GE(found, 10u);
    expectSamePatternMatches(texts);
}

// Keywords whose plan looks at the next word: a second label word, the noun after a
// possessive, a verb's object; after blanks, full stops, nothing, a mark or a line break.
TEST(DetectorEquivalenceTest, keywordsBeforeTheirNextWord)
{
    const std::vector<std::u16string> texts = {
        u"Full name: Anna Berg\nfirst.name = Bob Ray\nLast Name. : Eva Lang\nKunde\u0301name: Jo Roe\nvoller  name x: Ida Lee",
        u"Customer NAME: Anna Berg\ncontact  person = Bob Ray\nz. Hd.: Eva Lang\nz.hd.:Jo Roe\nCustomer ID: Ida Lee\nContact Perſon: Al Ng",
        u"Your contact is Anna Berg. our  contact at acme is Bob Ray. the\ncontact is Eva Lang. Unser Ansprechpartnerin ist Jo Roe",
        u"Anna Berg will\u00A0sign. Bob Ray will\u0301 sign. Eva Lang can\tstart. Jo Roe wird\nliefern. Ida Lee will sign",
    };
    expectSamePatternMatches(texts);
}

TEST(DetectorEquivalenceTest, randomTextsPerPattern)
{
    expectSamePatternMatches(randomTexts(20241, 3000, 40));
}

TEST(DetectorEquivalenceTest, randomTextsPerDetector)
{
    const RestOfLineTagger everyWord;
    int round = 0;
    for (const std::u16string& text : randomTexts(777, 1000, 40))
        expectSameDetectorResults(text, ++round % 2 ? NameTagger::builtIn() : everyWord);
}

} // namespace
} // namespace hushmark
