// The hand-written context matchers against the expressions they stand for: at every
// position of a table of sentences and of random texts built from titles, particles,
// names and the characters whose folding, category or code units are unusual, both find
// the same name and the same end.
#include "core/engine/NameContexts.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionNames.h"
#include "core/engine/Text.h"

#include "DetectorTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace hushmark {
namespace {

// The patterns are built on the first call and kept in a static vector, so the returned reference
// stays valid for the rest of the run. An unknown name throws, which makes a renamed pattern fail
// its test instead of passing with nothing compared.
const icu::RegexPattern& expression(const char* name)
{
    static const std::vector<scan::PlannedPattern> all = RedactionNames::plannedPatterns();
    for (const scan::PlannedPattern& p : all)
        if (std::string(p.name) == name) return *p.pattern;
    throw std::runtime_error(name);
}

// What lookingAt finds at each start, as the planned scans run it: the name and the end.
std::optional<std::pair<TextRange, int32_t>> expressionAt(icu::RegexMatcher& m, int32_t start, int32_t n)
{
    UErrorCode status = U_ZERO_ERROR;
    // Setting the region also resets the matcher, which lets one matcher serve all starts of a
    // text. lookingAt must match at the region's start but need not reach its end.
    m.region(start, n, status);
    // An error status counts as no match, so it shows up as a difference only where the matcher by
    // hand finds a name.
    if (!m.lookingAt(status) || U_FAILURE(status)) return std::nullopt;
    // If group 1 took no part in the match, the location -1 stands in for it. No name at a real
    // position equals that, so the case is reported.
    return std::pair{text::groupRange(m, 1).value_or(TextRange{-1, 0}), int32_t(m.end(status))};
}

std::string shown(std::u16string_view text)
{
    return escaped(text);
}

// Runs both matchers at each start of each text. The matcher by hand returns only the name, so the
// end of the name has to be the end of the whole match too: a name at 4 of length 10 agrees only
// if the expression stops at 14. Words that must follow a name may be looked at, but must not
// become part of the match.
void expectSameAtEveryStart(const char* name, NameContexts::Matcher byHand, const std::vector<std::u16string>& texts)
{
    int failures = 0;
    for (const std::u16string& text : texts) {
        const icu::UnicodeString view = text::alias(text);
        // An ICU matcher reads the string it was given without copying it, so text and view have
        // to outlive it.
        const std::unique_ptr<icu::RegexMatcher> m = plannedMatcher(expression(name), view);
        const int32_t n = int32_t(text.size());
        // Starts advance by code unit, not by character, so the second half of a surrogate pair
        // and the inside of a word are tried as well.
        for (int32_t start = 0; start < n; ++start) {
            const auto expected = expressionAt(*m, start, n);
            const std::optional<TextRange> found = byHand(text, start);
            const bool same = expected ? found && *found == expected->first && found->end() == expected->second : !found;
            if (same) continue;
            ADD_FAILURE() << name << " at " << start << " of \"" << shown(text) << "\": expression "
                          << (expected ? std::to_string(expected->first.location) + "+" +
                                             std::to_string(expected->first.length) + " ending " +
                                             std::to_string(expected->second)
                                       : "none")
                          << ", by hand "
                          << (found ? std::to_string(found->location) + "+" + std::to_string(found->length) : "none");
            // One wrong rule can differ at thousands of starts; five reports per call are enough
            // to see the pattern.
            if (++failures == 5) return;
        }
    }
}

// The standard fixes the output of mt19937 but not that of its distributions. Drawing with %
// therefore gives the same texts on each platform for the same seed. Adding or moving a piece
// changes the texts that follow from it.
std::vector<std::u16string> randomTexts(unsigned seed, int count, std::vector<std::u16string> extra = {})
{
    // Several spellings match an ordinary title only by case folding: the sharp s becomes ss, so a
    // title of three units equals the four letters of Miss, and the long s becomes s. A matcher
    // that assumes equal lengths would put the end in the wrong place.
    std::vector<std::u16string> pieces = {
        u"Mr", u"Mr.", u"MR", u"mrs", u"Mrs.", u"Ms", u"MS.", u"Miss", u"Mi\u00DF", u"MI\u1E9E", u"M\u00DF", u"Dr", u"dr.",
        u"Prof", u"Prof.", u"Professor", u"PROFESSOR", u"Profe\u017F\u017For", u"Frau", u"FRAU", u"Herr", u"Herrn",
        u"HERRN", u"M\u017F", u"M\u017F.", u"Anna", u"Smith", u"O'Brien", u"D\u2019Arcy", u"M\u00FCller-L\u00FCdenscheidt",
        u"J.", u"K", u"van", u"der", u"de", u"del", u"zu", u"zum", u"Von", u"\u00C9mile", u"Zo\u00EB", u"e\u0301",
        u"A\u0301nna", u"\U00010400nna", u"\U0001D400", u"\u01C5uro", u"\u212Aarl", u"\u0130lker", u"x", u"_", u"1",
        u"3rd", u"Anna-", u"Anna'", u"'", u"-", u".", u",", std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00))};
    // The words a context needs are not among the shared pieces, so each test adds its own. Each
    // added word is drawn as often as any other piece.
    pieces.insert(pieces.end(), extra.begin(), extra.end());
    const std::u16string gaps[] = {u" ", u" ", u" ", u"  ", u"\t", u"\u00A0", u"\u2003", u"", u"\n", u". ", u", "};
    std::mt19937 rng(seed);
    std::vector<std::u16string> out;
    for (int i = 0; i < count; ++i) {
        std::u16string text;
        // Two to ten pieces, which leaves room for several titles followed by a name of several
        // words.
        const int words = 2 + int(rng() % 9);
        for (int w = 0; w < words; ++w) {
            text += pieces[rng() % pieces.size()];
            // A single space fills three of the eleven gaps, so many words stand as in ordinary
            // text. The empty gap joins neighbours, which yields a title with a letter or digit
            // stuck to its front.
            text += gaps[rng() % std::size(gaps)];
        }
        out.push_back(std::move(text));
    }
    return out;
}

TEST(NameContexts, TitledAgreesWithItsExpression)
{
    // No expected names are written down, as the expression decides each case. A new sentence
    // needs only to pose a question, such as what happens with a letter, an underscore, a digit or
    // a combining mark right before the title, or with more titles or particles in a row than
    // usual.
    const std::vector<std::u16string> sentences = {
        u"Mr. Anna Smith went home",
        u"Frau Dr. Petra van der Berg, Herrn Prof. Dr. Klaus zu Becker",
        u"Mr. Dr. anna; Mr. Dr. Prof. Professor Anna; Mrs.Anna; Mrs  \tAnna",
        u"xMr. Anna, _Dr. Anna, 1Dr. Anna, \u00E9Dr. Anna, e\u0301Dr. Anna",
        u"M\u00DF Anna, M\u00DF. Anna, Mi\u00DF Anna, Mr\u017F Anna, MS. J. K. O'Brien, Dr. J.Smith, Dr. A\u2019 B",
        u"Herr n Anna, Herrn. Anna, Dr. Anna-Maria Müller-Lüdenscheidt's office",
        u"Dr. Anna de la Cruz da Silva, Dr. Anna de de de Cruz, Dr. Anna der",
        u"Prof. \U00010400nna \U00010400ogel, Dr. \u01C5uro Vogel, Dr. \u212Aarl",
    };
    expectSameAtEveryStart("titled", NameContexts::titled, sentences);
    expectSameAtEveryStart("titled", NameContexts::titled, randomTexts(2026, 3000));
}

TEST(NameContexts, MentionedAgreesWithItsExpression)
{
    // Phrases that should be close calls: a capital in the preposition, a verb with no
    // preposition, a tab or two blanks between words, a first name alone, and a verb that begins
    // inside another word.
    const std::vector<std::u16string> sentences = {
        u"I spoke with Anna Smith, talked to Anna van der Berg and met Jo Ray.",
        u"met With Smith; met with Anna; MET TO Anna Lee; emailed  Anna	Lee; contacted Anna",
        u"Ich habe gestern mit Jonas Weber telefoniert, er hat mit Anna Roth, wir haben mit anna",
        u"haben gestern Anna Roth; habe mit Gestern Roth; hat mit Anna Roth; xmet Anna Lee",
        u"spoke  with  J. K. Rowling; spoke wiſh Anna Lee; Kalled Anna Lee; called Anna",
    };
    expectSameAtEveryStart("mentioned", NameContexts::mentioned, sentences);
    std::vector<std::u16string> texts = randomTexts(77, 1500, {u"spoke", u"talked", u"met", u"MET", u"called",
                                                               u"emailed", u"contacted", u"with", u"With", u"to",
                                                               u"habe", u"hat", u"haben", u"gestern", u"mit", u"Mit"});
    expectSameAtEveryStart("mentioned", NameContexts::mentioned, texts);
}

TEST(NameContexts, AssignedAgreesWithItsExpression)
{
    // Here the name comes before the words that reveal it, so these sentences vary both sides:
    // what ends the sentence or line before the name, and how the verb after it goes on. SIGNAL
    // begins with a listed verb, and five capitalised words in a row test where a name may begin.
    const std::vector<std::u16string> sentences = {
        u"Anna Smith will sign. Bob Ray can start! Eva Lang wird unterschreiben?Jo Ray will attend",
        u"  J. K. O'Brien will collect the keys\nAnna Lee Ray Moe Zed will deliver\r\nAnna Lee will ship",
        u"Done! Petra D\u2019Arcy-Vogel will attend? Hans Meier can start. Anna Lee WILL SIGNAL",
        u"x, \U00010400nna \U00010400ogel will sign. \U0001D400nna Vogel will deliver",
        u"Re: 3. Anna Smith will sign\u2028Bob Ray can\u00A0start\u0085Eva Lang wird  liefern",
        u"Anna (Smith) will sign; Anna 2 Smith will sign. \u00C9mile Zola\u0301 will sign.Anna Lee Ray will sign",
        u"Hello.Anna Smith\u00A0\u2003will sign!Bob Ray\twill attend..Anna Lee wi\u017F\u017F",
    };
    expectSameAtEveryStart("assignedPerson", NameContexts::assigned, sentences);
    // Sentence ends and line breaks are added as pieces of their own, because the shared gaps
    // offer only a full stop with a blank and a single \n.
    std::vector<std::u16string> texts = randomTexts(99, 1500, {u"will", u"WILL", u"can", u"wird", u"sign", u"Sign",
                                                               u"collect", u"deliver", u"attend", u"start",
                                                               u"unterschreiben", u"abholen", u"liefern", u"!",
                                                               u"?", u"\r\n", u"\u2028", u"\r"});
    expectSameAtEveryStart("assignedPerson", NameContexts::assigned, texts);
}

TEST(NameContexts, RoleAndNameAgreesWithItsExpression)
{
    // The feminine ending is tried joined to the role, in capitals, and split off by a blank,
    // where it is a word of its own.
    const std::vector<std::u16string> sentences = {
        u"Customer Anna Berg called. Employee Mr. Dr. Anna Lee; candidate anna lee; Tenant  Anna van der Berg",
        u"Bewerberin Anna Roth, Mitarbeiter Herr Jonas Weber, Kandidatin Frau Prof. Anna, KANDIDAT IN Anna Roth",
        u"xCustomer Anna Berg, customers Anna Berg, client\u00A0Anna\u2003Berg, Applicant J. K. Rowling",
        u"Mitarbeiterin\tAnna Roth; Bewerber in Anna Roth; bewerberIN Anna Roth; Client Mr. Anna",
    };
    expectSameAtEveryStart("roleAndName", NameContexts::roleAndName, sentences);
    // With the piece "in" and the empty gap, a feminine role can also arise from two pieces, next
    // to the ready-made ones.
    std::vector<std::u16string> texts =
        randomTexts(13, 2000, {u"employee", u"Customer", u"CLIENT", u"tenant", u"applicant", u"candidate",
                               u"Bewerber", u"bewerberin", u"Mitarbeiter", u"MITARBEITERIN", u"kandidat", u"Kandidatin",
                               u"in", u"IN"});
    expectSameAtEveryStart("roleAndName", NameContexts::roleAndName, texts);
}

TEST(NameContexts, ContactSentenceAgreesWithItsExpression)
{
    // Between "at" and "is" comes a free run of words, so the hard part is where it ends. With "is
    // is" or a second "is" after a name, the matcher has to settle on the same one that the
    // expression reaches by backtracking. Long words, many words and hyphens at either edge try
    // the limits of that run.
    const std::vector<std::u16string> sentences = {
        u"Our contact at northwind is Anna Smith. Your contact is Dr. Anna Lee; the contact is anna lee",
        u"our contact at acme is is Anna Smith, contact at acme corp ltd co inc is Anna Smith",
        u"contact at acme is Anna Smith is Bob Lee Ray; contact at a b c d e f is Anna Smith",
        u"contact at abcdefghijklmnopqrstuvwxyz is Anna Lee; contact at abcdefghijklmnopqrstu is Anna Lee",
        u"contact at acme-corp- is Anna Lee; contact at -acme is Anna Lee; CONTACT AT \u017Fun \u212Aey IS Anna Lee",
        u"Ihr Ansprechpartner ist Herr Jonas Weber, unser Ansprechpartnerin ist Anna Roth, Ansprechpartner in ist",
        u"Ansprechpartnerin  ist  Frau Dr. Anna Roth; ansprechpartnerinist Anna Roth; theContact is Anna Lee",
        u"contact is Mr. Dr. Anna; contact is Mr. Dr. Prof. Anna Lee; contact is Mr. Anna; contactis Anna Lee",
    };
    expectSameAtEveryStart("contactSentence", NameContexts::contactSentence, sentences);
    // The words of 21 and 22 letters differ by one, which shows a length limit counted one off at
    // that place. The two words with a long s or a Kelvin sign fold to plain ASCII letters.
    std::vector<std::u16string> texts = randomTexts(
        5, 2000, {u"contact", u"Contact", u"CONTACT", u"your", u"our", u"The", u"at", u"AT", u"is", u"IS", u"acme",
                  u"acme-corp", u"\u017Fun", u"\u212Aey", u"abcdefghijklmnopqrstu", u"abcdefghijklmnopqrstuv",
                  u"ansprechpartner", u"Ansprechpartnerin", u"ihr", u"unser", u"ist", u"in"});
    expectSameAtEveryStart("contactSentence", NameContexts::contactSentence, texts);
}

TEST(NameContexts, GreetingAgreesWithItsExpression)
{
    // What follows the name matters here: a comma, blanks before the line end, several kinds of
    // line break, or further words on the same line.
    const std::vector<std::u16string> sentences = {
        u"Dear Anna Smith,\nHello Mr. Anna Lee\r\n  hi Dr. Prof. Anna van der Berg  \nHallo Anna Roth!",
        u"Guten Tag Frau Anna Roth,\nGUTEN  TAG Anna Roth\u2028Dear Anna\nDear Mr. Dr. Anna Lee,\nhiya Anna Lee",
        u"Dear Anna Lee Ray Moe Zed, x\nDear Anna Lee. Ray\nDear Anna Lee\t\u000BDear Anna Lee Ray moe\n",
        u"\u0085Dear Anna Lee\u2029Hello \U00010400nna \U00010400ogel,\fHi J. K. Rowling",
    };
    expectSameAtEveryStart("greeting", NameContexts::greeting, sentences);
    std::vector<std::u16string> texts = randomTexts(11, 2000, {u"Dear", u"dear", u"HELLO", u"hi", u"Hallo", u"Guten",
                                                               u"Tag", u"tag", u"\n", u"\r\n", u"\u2028", u",",
                                                               u"\u000B", u"\u0085"});
    expectSameAtEveryStart("greeting", NameContexts::greeting, texts);
}

// The opening of a refined name (a role word or a greeting, then titles) against its
// expression, on every slice of sentences and random texts: the refiner sees the slice
// alone.
TEST(NameContexts, TitlePrefixLengthAgreesWithItsExpression)
{
    // The roles and titles come from NameContexts itself, so a word added there reaches this
    // expression too. The four greetings are written out here and must be kept in step by hand. At
    // most three titles are taken, which leaves Professor in the name after Mr. Dr. Prof.
    const std::u16string source = u"^(?:(?:" + NameContexts::roleAlternatives() + u"|(?i:dear|hello|hi|hallo))\\h+)?(?:(?i:" +
                                  NameContexts::titleAlternatives() + u"\\h+)){0,3}";
    const std::unique_ptr<icu::RegexPattern> pattern = text::compileBuiltin(source);
    // A word counts only with a blank after it: "Dear" gives 0, while "Dear " gives 5.
    std::vector<std::u16string> texts = {
        u"Dear Dr. Anna Lee", u"Customer Mr. Dr. Prof. Professor Anna", u"Bewerberin Frau Lea Roth",
        u"Bewerberin\tHerrn Lea", u"BewerberIn  Lea", u"Bewerber in Lea", u"hi  Mrs.  Ms Miss Anna", u"Hallo Herr",
        u"HELLO\u00A0MR\u2003Anna", u"Kandidat Mi\u00DF Anna", u"Mitarbeiter Mr.Anna", u"Dear", u"Dear ", u"Mr. ",
        u"Mr.  Mrs.  Ms.  Dr.  Anna", u"employee\u212A Anna", u"Tenant Pro\uFB00 Anna", u"Client Profe\u017F\u017For Anna"};
    const std::vector<std::u16string> random = randomTexts(
        404, 400, {u"Dear", u"dear", u"HELLO", u"hi", u"Hallo", u"Customer", u"client", u"Tenant", u"applicant",
                   u"Bewerber", u"Bewerberin", u"MITARBEITERIN", u"kandidat", u"Kandidatin", u"employee", u"in"});
    texts.insert(texts.end(), random.begin(), random.end());
    // This limit holds for all texts together. It is checked in both inner loops, so after five
    // reports the remaining texts pass without work.
    int failures = 0;
    for (const std::u16string& text : texts) {
        const int32_t n = int32_t(text.size());
        for (int32_t start = 0; start < n && failures < 5; ++start) {
            const int32_t shortest = std::min(n, start + 24);  // then the rest of the text
            // The first 24 lengths are tried one by one, then the whole rest once. With 60 units
            // and a start of 10, the ends are 11 to 34 and then 60. If the text ends sooner, the
            // step to n + 1 leaves the loop. This keeps the slices at 25 or fewer per start, yet
            // still cuts inside titles and between blanks.
            for (int32_t end = start + 1; end <= n && failures < 5; end = end == shortest ? (end < n ? n : n + 1) : end + 1) {
                const std::u16string name = text.substr(size_t(start), size_t(end - start));
                const icu::UnicodeString view = text::alias(name);
                UErrorCode status = U_ZERO_ERROR;
                const std::unique_ptr<icu::RegexMatcher> m(pattern->matcher(view, status));
                const bool found = m->lookingAt(status);
                // Each part of the expression is optional, so it matches any slice, if only with
                // length 0. No match would mean an error, not a difference.
                ASSERT_TRUE(found && U_SUCCESS(status));
                const int32_t expected = m->end(status);
                const int32_t byHand = NameContexts::titlePrefixLength(name);
                if (byHand == expected) continue;
                ADD_FAILURE() << "\"" << shown(name) << "\": expression " << expected << ", by hand " << byHand;
                ++failures;
            }
        }
    }
}

} // namespace
} // namespace hushmark
