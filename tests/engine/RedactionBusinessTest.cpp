#include "core/engine/RedactionBusiness.h"
#include "core/engine/Text.h"
#include "core/engine/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace hushmark {
namespace {

using Texts = std::vector<std::string>;

TextRange whole(const std::u16string& text)
{
    return {0, int32_t(text.size())};
}

Texts signoffs(const char* utf8)
{
    const std::u16string text = text::fromUtf8(utf8);
    Texts out;
    for (const auto& c : RedactionBusiness::signoffNames(text, whole(text))) {
        EXPECT_TRUE(c.isAutomatic(Category::person));
        EXPECT_EQ(c.evidence, RedactionCandidate::Evidence::contextual);
        out.push_back(text::toUtf8(text::slice(text, c.range)));
    }
    return out;
}

// Organizations in text order (the detector promises no order).
Texts organizations(const std::u16string& text, TextRange range)
{
    auto found = RedactionBusiness::organizations(text, range);
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.range < b.range; });
    Texts out;
    for (const auto& c : found) {
        EXPECT_TRUE(c.isAutomatic(Category::organization));
        EXPECT_EQ(c.evidence, RedactionCandidate::Evidence::contextual);
        out.push_back(text::toUtf8(text::slice(text, c.range)));
    }
    return out;
}

Texts organizations(const char* utf8)
{
    const std::u16string text = text::fromUtf8(utf8);
    return organizations(text, whole(text));
}

struct Case {
    const char* text;
    Texts expected;
};

TEST(SignoffNames, NameAfterAClosingPhrase)
{
    const Case cases[] = {
        {"Thanks for the files.\n\nBest regards,\nAnna Berg", {"Anna Berg"}},
        {"Viele Gruesse,\nAnna Berg", {"Anna Berg"}},
        {"Viele Gr\u00fc\u00dfe\n\nAnna Berg", {"Anna Berg"}},
        {"Mit freundlichen Gr\u00fcssen\nDr. Lea von der Heide", {"Lea von der Heide"}},
        {"Cheers, Tom.", {"Tom"}},
        {"  thank you: J. Smith  ", {"J. Smith"}},
        {"Sincerely yours,\r\nMary O\u2019Neil", {"Mary O\u2019Neil"}},
        // A signature of a team or a company is no person.
        {"Best regards,\nThe Team", {}},
        {"Thanks,\nAcme Company", {}},
        {"Kind regards,\nSales Team", {}},
        // The name must end its line, and the phrase must start one.
        {"Best regards,\nAnna Berg from Sales", {}},
        {"I said thanks, Anna", {}},
        // Two empty lines are too many.
        {"Regards,\n\n\nAnna", {}},
        {"Regards,\nanna", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(signoffs(c.text), c.expected) << c.text;
}

TEST(SignoffNames, SearchesOnlyTheGivenRange)
{
    const std::u16string text = u"Thanks,\nAnna\nCheers,\nTom";
    const auto found = RedactionBusiness::signoffNames(text, {13, int32_t(text.size()) - 13});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(text::slice(text, found[0].range), u"Tom");
}

TEST(Organizations, LegalFormsLabelsTeamsAndRepetitions)
{
    const Case cases[] = {
        // The legal form is part of the match; every mention of the name, the first one
        // included, also counts alone, in any letter case.
        {"Acme Widgets, Inc. signed. Later ACME WIDGETS called.",
         {"Acme Widgets", "Acme Widgets, Inc", "ACME WIDGETS"}},
        {"Die M\u00fcller AG liefert. M\u00dcLLER ist p\u00fcnktlich.",
         {"M\u00fcller", "M\u00fcller AG", "M\u00dcLLER"}},
        {"Order from Foo gmbh today", {"Foo", "Foo gmbh"}},
        {"Bei Schmidt GmbH & Co. KG bestellt", {"Schmidt", "Schmidt GmbH & Co. KG"}},
        {"Bauer UG (haftungsbeschr\u00e4nkt) zahlt", {"Bauer", "Bauer UG (haftungsbeschr\u00e4nkt)"}},
        // Capital-only forms count only in capitals.
        {"Beta ag and Gamma llc", {}},
        {"Beta AG and Gamma LLC", {"Beta", "Beta AG", "Gamma", "Gamma LLC"}},
        // Leading function and role words are stripped.
        {"We thank The Foo GmbH.", {"Foo", "Foo GmbH"}},
        {"Kunde M\u00fcller AG", {"M\u00fcller", "M\u00fcller AG"}},
        // Generic first words disqualify a name and its repetitions.
        {"Meeting GmbH and the meeting", {}},
        {"UPDATES\u00a0Rooms GmbH, updates rooms", {}},
        {"Phone\u2003Works Ltd", {}},
        {"\u00dcberblick Works Ltd", {"\u00dcberblick Works", "\u00dcberblick Works Ltd"}},
        // Two characters are reported where found but never searched again.
        {"XY GmbH wrote; XY replied.", {"XY GmbH"}},
        {"X\u0301Y\u0301 GmbH wrote; X\u0301Y\u0301 replied.", {"X\u0301Y\u0301 GmbH"}},
        {"X\tY GmbH wrote; x\ty replied.", {"X\tY", "X\tY GmbH", "x\ty"}},
        // A repetition must not run on into a longer word.
        {"Acme GmbH: Acme-based, Acme. Acmefoo, Acme_x, Acme2", {"Acme", "Acme GmbH", "Acme", "Acme"}},
        // Labels at the start of a line, names at the end of it or before . ! ; |
        {"Firma: Acme Tools\nCompany Acme Tools.", {"Acme Tools", "Acme Tools"}},
        {"Our company Acme Tools is new", {}},
        {"Firma: Acme Tools und mehr", {}},
        {"Thanks to Team Phoenix Rising for the help", {"Phoenix Rising"}},
        {"the team Phoenix", {}},
        // The same range found twice is one candidate.
        {"Team Phoenix\n", {"Phoenix"}},
        {"Team Meeting", {}},
        // Kept as written although noisy: every later "insurance" counts.
        {"Insurance Company pays. The insurance said no.", {"Insurance", "Insurance Company", "insurance"}},
    };
    for (const Case& c : cases) EXPECT_EQ(organizations(c.text), c.expected) << c.text;
}

// Names of fewer than three characters are not searched again; an ASCII name is counted
// by its units, each a character of its own but CR before LF.
TEST(Organizations, AsciiUnitsAreCharactersOfTheirOwnButCrBeforeLf)
{
    for (char16_t a = 0; a < 0x80; ++a) {
        for (char16_t b = 0; b < 0x80; ++b) {
            const std::u16string pair{a, b};
            const text::Graphemes g(pair);
            ASSERT_EQ(g.clusterAt(0).length, a == u'\r' && b == u'\n' ? 2 : 1) << int(a) << " " << int(b);
        }
    }
}

TEST(Organizations, RepeatedNamesAreFoldedWithFullCaseFolding)
{
    EXPECT_EQ(organizations("Gro\u00dfe Stra\u00dfe GmbH is here. GROSSE STRASSE is there."),
              (Texts{"Gro\u00dfe Stra\u00dfe", "Gro\u00dfe Stra\u00dfe GmbH", "GROSSE STRASSE"}));
}

// The planned scan compares names by hand; the whole-text scan keeps ICU's literals and
// expressions. Both must find the same, also where folding grows a character or where
// stripping labels leaves a name opening with a sign.
TEST(Organizations, PlannedScanFindsWhatTheExpressionsFind)
{
    const Case cases[] = {
        // "Fu\u00df" folds to "fuss": the name "Acme Fus" would end inside the sharp s.
        {"Acme Fus GmbH. Acme Fu\u00df.", {"Acme Fus", "Acme Fus GmbH"}},
        {"Kiosk GmbH; KIOSK; \u212Aio\u017Fk.", {"Kiosk", "Kiosk GmbH", "KIOSK", "\u212Aio\u017Fk"}},
        {"We met The & Foo GmbH. Foo called.", {"& Foo GmbH"}},
        // Words that open with a number, or run on past a mark into a letter.
        {"Acme2 Tools GmbH and acme2 tools and Acme2 Toolsx", {"Acme2 Tools", "Acme2 Tools GmbH", "acme2 tools"}},
        {"7Eleven Ltd and 7ELEVEN and x7Eleven and 7Eleven_", {"7Eleven", "7Eleven Ltd", "7ELEVEN"}},
        // Words apart from the index's of one unit, and going on beyond ASCII.
        {"7 Tools Ltd, 7 tools, 7tools, 7 toolsx, 7\u00a0TOOLS", {"7 Tools", "7 Tools Ltd", "7 tools"}},
        {"4\u00e9cole Ltd, 4\u00c9COLE, 4\u00e9col, 4e\u0301cole", {"4\u00e9cole", "4\u00e9cole Ltd", "4\u00c9COLE"}},
        {"4\u212Aiosk Ltd, 4KIOSK, 4kiosk", {"4\u212Aiosk", "4\u212Aiosk Ltd", "4KIOSK", "4kiosk"}},
        {"Ae\u0301b Tools GmbH; AE\u0301B TOOLS; Ae\u0301 Tools", {"Ae\u0301b Tools", "Ae\u0301b Tools GmbH", "AE\u0301B TOOLS"}},
        {"\U0001D400cme Ltd met \U0001D400CME.", {"\U0001D400cme", "\U0001D400cme Ltd", "\U0001D400CME"}},
        {"Cuſtomer Acme Ltd. The customer Acme wrote.", {"Acme", "Acme Ltd", "Acme"}},
    };
    for (const Case& c : cases) {
        const std::u16string text = text::fromUtf8(c.text);
        const TextRange all = whole(text);
        EXPECT_EQ(organizations(text, all), c.expected) << c.text;
        EXPECT_TRUE(RedactionBusiness::organizations(text, all, scan::ScanMode::planned) ==
                    RedactionBusiness::organizations(text, all, scan::ScanMode::wholeText))
            << c.text;
    }
}

// The planned scan tries a legal form's name only from the fifth name word before it on:
// runs of more capitalized words, with joining words among them, must find what the
// expression finds from every start.
TEST(Organizations, LongRunsOfNameWordsBeforeALegalForm)
{
    const std::u16string words[] = {u"Aa", u"B2", u"Cc-d", u"(Ee", u"F\u00fc", u"x/Gg", u"O'Hh", u"3M", u"Ii.", u"\u00c9t\u00e9",
                                     u"a&Bb", u"x+Yy", u"d\u2019Zz", u"q'r", u"Kk&", u"\U0001D400b"};
    const std::u16string joiners[] = {u"&", u"+", u"de", u"von", u"and", u"& &"};
    const std::u16string forms[] = {u" GmbH", u", Inc", u" AG", u" Ltd.", u" GmbH & Co. KG", u"\u00a0LLC"};
    std::mt19937 rng(5);
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        std::u16string text = rng() % 2 ? u"" : u"wir ";
        const int count = 1 + int(rng() % 9);
        for (int k = 0; k < count; ++k) {
            if (k > 0) text += rng() % 4 ? u" " : u" " + joiners[rng() % std::size(joiners)] + u" ";
            text += words[rng() % std::size(words)];
        }
        text += forms[rng() % std::size(forms)];
        text += u" und Aa B2 Cc-d F\u00fc zahlen.";
        const TextRange all = whole(text);
        const auto planned = RedactionBusiness::organizations(text, all, scan::ScanMode::planned);
        ASSERT_TRUE(planned == RedactionBusiness::organizations(text, all, scan::ScanMode::wholeText)) << text::toUtf8(text);
        found += planned.empty() ? 0 : 1;
    }
    EXPECT_GT(found, 1500);
}

// A long text is searched in pieces side by side, and the text between the index's
// words is read only when a found name can open there (here with a number): the planned
// scan must find what the whole-text scan finds either way.
TEST(Organizations, PiecesOfALongTextFindWhatTheWholeTextScanFinds)
{
    const std::u16string lines[] = {
        u"Firma: Acme Tools\n",
        u"  Team Phoenix Rising for the help.\n",
        u"Order from Northwind Traders, Inc. today; northwind traders and NORTHWIND TRADERS agreed.\n",
        u"Meier & S\u00f6hne KG liefert, MEIER & S\u00d6HNE zahlt; meier2 nicht.\n",
        u"\tCompany\u00a0Beta Labs|\r\n",
        u"\u2028Unternehmen Gamma Works\u0085x Gamma Works and gamma-works\n",
        u"The \u212Aiosk GmbH sold to KIOSK and \u00c9cole Ltd to \u00e9cole, e\u0301cole and 1\u00e9cole.\n",
        u"Nothing to see here, only words and 42 numbers.\n",
    };
    const std::u16string numberName = u"3M Company met 3m, x3M and 3M_ and \u00b2Acme Ltd met \u00b2ACME.\n";
    for (const bool withNumberName : {false, true}) {
        std::mt19937 rng(7);
        std::u16string text;
        while (text.size() < 40000) {
            text += lines[rng() % std::size(lines)];
            if (withNumberName && rng() % 40 == 0) text += numberName;
        }
        const TextRange all = whole(text);
        const auto planned = RedactionBusiness::organizations(text, all, scan::ScanMode::planned);
        EXPECT_GT(planned.size(), 1500u);
        EXPECT_TRUE(planned == RedactionBusiness::organizations(text, all, scan::ScanMode::wholeText))
            << "with a name opening with a number: " << withNumberName;
    }
}

// A range found by the label, the team and the repeated-name search alike is one
// candidate, however many lines find theirs.
TEST(Organizations, EachRangeFoundOnce)
{
    std::u16string text;
    for (int k = 0; k < 3000; ++k) text += u"Team Phoenix\n";
    const auto found = RedactionBusiness::organizations(text, whole(text));
    ASSERT_EQ(found.size(), 3000u);
    for (size_t k = 0; k < found.size(); ++k) EXPECT_EQ(found[k].range, (TextRange{int32_t(13 * k + 5), 7}));
}

TEST(Organizations, SearchesOnlyTheGivenRange)
{
    const std::u16string text = u"Acme Inc here. Acme there. Beta LLC";
    EXPECT_EQ(organizations(text, {15, int32_t(text.size()) - 15}), (Texts{"Beta", "Beta LLC"}));
}

} // namespace
} // namespace hushmark
