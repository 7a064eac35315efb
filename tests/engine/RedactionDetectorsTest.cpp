#include "core/engine/RedactionDetectors.h"

#include "engine/DetectorTestSupport.h"
#include "engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hushmark {
namespace {

using Evidence = RedactionCandidate::Evidence;

std::vector<RedactionCandidate> detect(std::u16string_view text, CategorySet enabled)
{
    return RedactionDetectors::find(text, enabled, testing::silentTagger());
}

void expectTable(Category category, const std::vector<DetectorCase>& cases)
{
    for (const DetectorCase& c : cases) {
        SCOPED_TRACE("text: \"" + utf8(c.text) + "\"");
        const auto found = textsOf(c.text, detect(c.text, {category}), category);
        EXPECT_EQ(describe(found), describe(c.expected));
    }
}

TEST(RedactionDetectors, EmptySetOrTextFindsNothing)
{
    EXPECT_TRUE(detect(u"mail anna@example.com, call +49 30 1234567", {}).empty());
    EXPECT_TRUE(detect(u"", CategorySet::all()).empty());
}

TEST(RedactionDetectors, Links)
{
    expectTable(Category::url, {
        {u"https://example.com/path", {u"https://example.com/path"}},
        {u"See https://example.com/path.", {u"https://example.com/path"}},
        {u"Read it (https://example.com/a).", {u"https://example.com/a"}},
        {u"https://en.wikipedia.org/wiki/Foo_(bar)", {u"https://en.wikipedia.org/wiki/Foo_(bar)"}},
        {u"[https://example.com/x]", {u"https://example.com/x"}},
        {u"Open https://example.com/x\u2019 and https://example.com/y'", {u"https://example.com/x", u"https://example.com/y"}},
        {u"\u201Chttps://example.com/q\u201D \u00ABhttps://example.com/r\u00BB", {u"https://example.com/q", u"https://example.com/r"}},
        {u"FTP://files.example.net/a?b=1;", {u"FTP://files.example.net/a?b=1"}},
        {u"http://[2001:db8::1]:8080/status", {u"http://[2001:db8::1]:8080/status"}},
        // No host after the scheme, or a host starting with a symbol.
        {u"https://. and https://-x and https:///", {}},
        {u"Try www.. again", {}},
        // Glued to a word or an at sign.
        {u"xhttps://example.com @https://example.com", {}},
        // Rows 1 and 2 both report a web address.
        {u"www.example.com.", {u"www.example.com", u"www.example.com"}},
        // Bare domains need a listed top-level domain.
        {u"Visit example.com, shop.example.de/cart?id=1 or beispiel.xn--p1ai.", {u"example.com", u"shop.example.de/cart?id=1", u"beispiel.xn--p1ai"}},
        {u"M\u00FCller-shop.de:8443/a", {u"M\u00FCller-shop.de:8443/a"}},
        {u"example.invalid, readme.txt, 3.14, example.comx, example.com-x, sub.example.com.au.x", {}},
        // An e-mail domain is not also a link; a domain after a path is not bare.
        {u"anna@example.com a/example.com _example.com", {}},
        // Kept although noisy: code that looks like a domain.
        {u"print(user.id)", {u"user.id"}},
    });
}

TEST(RedactionDetectors, EmailAddresses)
{
    expectTable(Category::email, {
        {u"anna@example.com", {u"anna@example.com"}},
        {u"Mail: max.mustermann+news@mail.example.co.uk.", {u"max.mustermann+news@mail.example.co.uk"}},
        {u"j\u00F6rg@m\u00FCller-b\u00E4cker.de", {u"j\u00F6rg@m\u00FCller-b\u00E4cker.de"}},
        {u"o'brien@example.ie, x@host.xn--p1ai", {u"o'brien@example.ie", u"x@host.xn--p1ai"}},
        {u"a@b.c a@example.com1 a@-example.com a@example.com_x", {}},
        {u".anna@example.com", {}},
    });
}

TEST(RedactionDetectors, PostalAddresses)
{
    expectTable(Category::address, {
        {u"Hauptstra\u00DFe 5, 10115 Berlin", {u"Hauptstra\u00DFe 5, 10115 Berlin"}},
        {u"Wir wohnen in der Berliner Str. 7\n10115 Berlin seit Mai.", {u"Berliner Str. 7\n10115 Berlin"}},
        {u"Am Markt 3a", {u"Am Markt 3a"}},
        {u"Lindenallee 12-14 in 60311 Frankfurt am Main", {u"Lindenallee 12-14"}},
        {u"Lindenallee 12-14 60311 Frankfurt am Main", {u"Lindenallee 12-14 60311 Frankfurt am Main"}},
        {u"HAUPTSTRASSE 5 und HAUPTSTRA\u1E9EE 7", {u"HAUPTSTRASSE 5", u"HAUPTSTRA\u1E9EE 7"}},
        {u"Der Weg 5 war lang", {u"Der Weg 5"}},
        {u"Hauptstra\u00DFe5 und Hauptstra\u00DFe 5x1", {}},
        {u"221B Baker Street, London NW1 6XE", {u"221B Baker Street, London NW1 6XE"}},
        {u"350 Fifth Avenue, New York, NY 10118.", {u"350 Fifth Avenue, New York, NY 10118"}},
        {u"12 Main St., Apt. 4B", {u"12 Main St., Apt. 4B"}},
        {u"We walked 5 Long Roads", {}},
        {u"Address: Musterweg 12a; then", {u"Musterweg 12a", u"Musterweg 12a"}},
        {u"Anschrift = Postfach 1234, K\u00F6ln\r\nnext", {u"Postfach 1234, K\u00F6ln"}},
        {u"Adresse: unbekannt.", {}},
        // One to five capitalised words, each before blanks, then the street word.
        {u"12 Main St. and 7 Old Mill Pond Lane Road, Springfield 12345; 3 A B C D E Street",
         {u"12 Main St.", u"7 Old Mill Pond Lane Road, Springfield 12345", u"3 A B C D E Street"}},
        {u"3 A B C D E F Street; 5 O'Neil-Smith \u017Ft.; 9 Ab\u2003Way", {u"5 O'Neil-Smith \u017Ft.", u"9 Ab\u2003Way"}},
    });
}

TEST(RedactionDetectors, CardNumbers)
{
    expectTable(Category::card, {
        {u"4111 1111 1111 1111", {u"4111 1111 1111 1111"}},
        {u"Visa 4111-1111-1111-1111.", {u"4111-1111-1111-1111"}},
        {u"nbsp 4111\u00A01111\u00A01111\u00A01111 and 5500000000000004", {u"4111\u00A01111\u00A01111\u00A01111", u"5500000000000004"}},
        // Luhn failures and one repeated digit are dropped without a label...
        {u"4111 1111 1111 1112 and 0000 0000 0000 0000", {}},
        // ... and kept after one.
        {u"Card number: 4111 1111 1111 1112", {u"4111 1111 1111 1112"}},
        {u"Kreditkartennummer #0000000000000000", {u"0000000000000000"}},
        // Too short, glued, continued, or in other digits.
        {u"411111111111 x4111111111111111 4111111111111111 5", {}},
        // Lists: each number of a list separated by blanks, commas or semicolons; the
        // head of one longer spaced group is still never taken.
        {u"4111111111111111 5500000000000004", {u"4111111111111111", u"5500000000000004"}},
        {u"4111111111111111, 5500000000000004;4012888888881881", {u"4111111111111111", u"5500000000000004", u"4012888888881881"}},
        {u"4111 1111 1111 1111 5500000000000004", {u"4111 1111 1111 1111", u"5500000000000004"}},
        {u"4111 1111 1111 1111 5500 0000 0000 0004", {u"4111 1111 1111 1111", u"5500 0000 0000 0004"}},
        // ... in any grouping.
        {u"4111111111111111 4012-8888-8888-1881", {u"4111111111111111", u"4012-8888-8888-1881"}},
        {u"4111-1111-1111-1111 5500 0000 0000 0004 4012888888881881", {u"4111-1111-1111-1111", u"5500 0000 0000 0004", u"4012888888881881"}},
        {u"4111 1111 1111 1111 2222", {u"1111 1111 1111 2222"}},
        {u"\uFF14\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11\uFF11", {}},
    });
}

TEST(RedactionDetectors, IdentificationNumbers)
{
    expectTable(Category::identifier, {
        {u"123-45-6789", {u"123-45-6789"}},
        // \d takes the digits of every script.
        {u"\uFF11\uFF12\uFF13-\uFF14\uFF15-\uFF16\uFF17\uFF18\uFF19", {u"\uFF11\uFF12\uFF13-\uFF14\uFF15-\uFF16\uFF17\uFF18\uFF19"}},
        {u"SSN: 123-45-6789", {u"123-45-6789", u"123-45-6789"}},
        {u"Customer ID: 98765", {u"98765"}},
        {u"Kundennummer: KD-2023-0042.", {u"KD-2023-0042"}},
        {u"Steuer-ID 12 345 678 901", {u"12 345 678 901"}},
        {u"Sozialversicherungsnummer 12 123456 M 123", {u"12 123456 M 123"}},
        {u"passport number: AB 1234567", {u"AB 1234567"}},
        {u"F\u00FChrerscheinnummer: B072RRE2I55", {u"B072RRE2I55"}},
        {u"Rechnung Nr. 2024/117", {u"2024/117"}},
        {u"Social  Security Number #7", {u"7"}},
        {u"ID: abc, paid 500, 123-45-67890, order id: 12/", {}},
        // A label that ends its line (a form's cell) takes a value standing alone on the next.
        {u"Customer number\n4471-2291\nInvoice no.\r\n  88123-77  \nKundennummer:\nKD-2023-0042", {u"4471-2291", u"88123-77", u"KD-2023-0042"}},
        {u"Customer number\n4471-2291 is overdue\nCustomer number\tDate\n4471-2291\nCustomer number\n\n4471-2291", {}},
        // Below a line of two labels, and after a label split by the line break.
        {u"Customer ID Invoice no.\nAB-778\nOrder no.\n  A-77\nSteuer-ID\n12 345 678 901", {u"AB-778", u"A-77", u"12 345 678 901"}},
        // After empty lines and lines of blanks, labels on successive lines.
        {u"\n \t\nCustomer ID  :  \nAB-778\n\nOrder no.\nB-9\nKundennummer\nK-1", {u"AB-778", u"B-9", u"K-1"}},
        // The value's digit lies within 41 units of its start, however far the blanks push it.
        {u"Umsatzsteuer-Identifikationsnummer   :   ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN1", {u"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN1"}},
        {u"Customer ID\u2003\u2003: AB\u2003123456", {u"AB\u2003123456"}},
        {u"Customer ID: AB-CDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ-1", {}},
        {u"Customer ID lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor 42", {}},
    });
}

TEST(RedactionDetectors, Dates)
{
    expectTable(Category::date, {
        {u"2024-03-15", {u"2024-03-15"}},
        {u"on 1999/12/31 and 2024.3.5", {u"1999/12/31", u"2024.3.5"}},
        {u"2024-03/15 1899-01-01 2024-13-01 2024-01-32", {}},
        {u"15.03.2024, 3/15/24", {u"15.03.2024", u"3/15/24"}},
        {u"15.03-2024 32.01.2024 15.03.202", {}},
        {u"15. M\u00E4rz 2024, 1 Dez. 2023, March 15th, 2024, Sept. 3 1850", {u"15. M\u00E4rz 2024", u"1 Dez. 2023", u"March 15th, 2024", u"Sept. 3 1850"}},
        {u"1. Mai 1750, 5 Mayo 2024, May 2024", {}},
        // A month first takes blanks and a day right after it (and its full stop).
        {u"Jan.\u20035, 2024; Mai 3 2024; March, 5 2024; M\u00C4R  07 2030", {u"Jan.\u20035, 2024", u"Mai 3 2024", u"M\u00C4R  07 2030"}},
        // An ISO 8601 date-time is one date, time and offset included; other letters
        // still end nothing.
        {u"logged at 2025-01-31T08:00:00Z, 2025-01-31T0800", {u"2025-01-31T08:00:00Z"}},
        {u"Today is 2024-03-15T14:30:00-05:00; 2024-03-15T14:30:00.250+0100 2024-03-15T14:30.", {u"2024-03-15T14:30:00-05:00", u"2024-03-15T14:30:00.250+0100", u"2024-03-15T14:30"}},
        {u"2025-01-31T08:00x", {u"2025-01-31"}},
        {u"2025-01-31x 2025-01-31Tea", {}},
        // Kept although noisy: a version number.
        {u"version 1.2.20", {u"1.2.20"}},
    });
}

// Every month, written out and abbreviated, in both languages and both orders.
TEST(RedactionDetectors, EveryMonthNameMakesADate)
{
    const char16_t* const names[] = {
        u"Januar", u"January", u"Jan.", u"Jan", u"Februar", u"February", u"Feb.", u"März", u"Mär.",
        u"March", u"Mar.", u"April", u"Apr.", u"Mai", u"May", u"Juni", u"June", u"Jun.", u"Juli", u"July",
        u"Jul.", u"August", u"Aug.", u"September", u"Sept.", u"Sep.", u"Oktober", u"Okt.", u"October", u"Oct.",
        u"November", u"Nov.", u"Dezember", u"Dez.", u"December", u"Dec."};
    for (const char16_t* name : names) {
        const std::u16string dayFirst = u"15. " + std::u16string(name) + u" 2024";
        const std::u16string monthFirst = std::u16string(name) + u" 15, 2024";
        expectTable(Category::date, {{u"Termin am " + dayFirst + u".", {dayFirst}},
                                     {u"Due " + monthFirst + u".", {monthFirst}}});
    }
}

TEST(RedactionDetectors, PhoneNumbers)
{
    expectTable(Category::phone, {
        {u"030 1234567", {u"030 1234567"}},
        {u"Call 1234 5678 now", {}},
        {u"Tel: 1234 5678", {u"1234 5678"}},
        {u"Telefonnummer = (030) 123-45", {u"(030) 123-45"}},
        {u"+49 30 123", {u"+49 30 123"}},
        {u"0049 30 123", {u"0049 30 123", u"0049 30 123"}},
        {u"+49 (0)30 1234-5678.", {u"+49 (0)30 1234-5678", u"30 1234-5678"}},
        {u"(0221) 4711 0815", {u"(0221) 4711 0815"}},
        {u"+49 1234 5678 9012 3456 7890", {}},
        {u"+49 30 123x 030/1234567/ a-030 1234567", {}},
    });
}

TEST(RedactionDetectors, Ibans)
{
    expectTable(Category::iban, {
        {u"DE89 3704 0044 0532 0130 00", {u"DE89 3704 0044 0532 0130 00"}},
        {u"IBAN: DE89370400440532013000.", {u"DE89370400440532013000"}},
        {u"de89 3704 0044 0532 0130 00", {u"de89 3704 0044 0532 0130 00"}},
        {u"DE89\u00A03704\u202F0044 0532 0130 00", {u"DE89\u00A03704\u202F0044 0532 0130 00"}},
        // Check digits are not verified for listed countries.
        {u"DE00 3704 0044 0532 0130 00", {u"DE00 3704 0044 0532 0130 00"}},
        {u"GB82 WEST 1234 5698 7654 32", {u"GB82 WEST 1234 5698 7654 32"}},
        {u"NO9386011117947 and NO93 8601 1117 947", {u"NO9386011117947", u"NO93 8601 1117 947"}},
        // German letters, double spaces, wrong lengths, glued text.
        {u"DE89 3704 0044 0532 0130 0A", {}},
        {u"DE89 3704  0044 0532 0130 00", {}},
        {u"DE89 3704 0044 0532 0130 0", {}},
        {u"DE89 3704 0044 0532 0130 001", {}},
        {u"DE89 3704 0044 0532 0130 00X", {}},
        {u"xDE89370400440532013000", {}},
        // A non-ASCII letter after the last character is a boundary.
        {u"DE89370400440532013000\u00E4", {u"DE89370400440532013000"}},
        // Unlisted country codes pass only with the mod-97 check, at the first length
        // from 15 on where the string ends.
        {u"US5012345678901", {u"US5012345678901"}},
        {u"US5112345678901", {}},
        {u"ZZ59 1234 5678 9012 3456", {u"ZZ59 1234 5678 9012 3456"}},
        {u"ZZ65 1234 5678 9012 3456", {u"ZZ65 1234 5678 9012"}},
        // Broken across lines, as page text and recognised text give it: one line
        // break between groups, spaces around it allowed, the same length rules.
        {u"IBAN GB21 BARC\n2000 5173 9048 12", {u"GB21 BARC\n2000 5173 9048 12"}},
        {u"IBAN GB21 BARC \r\n 2000 5173 9048 12.", {u"GB21 BARC \r\n 2000 5173 9048 12"}},
        {u"DE89\n3704\r0044 0532 0130 00", {u"DE89\n3704\r0044 0532 0130 00"}},
        {u"IBAN GB21 BARC\n\n2000 5173 9048 12", {}},
        {u"IBAN GB21 BARC\n2000 5173 9048 1\n2", {u"GB21 BARC\n2000 5173 9048 1\n2"}},
        {u"IBAN GB21 BARC\n2000 5173 9048 123", {}},
        {u"DE89 3704 0044 0532 0130 00\n12 Monate", {u"DE89 3704 0044 0532 0130 00"}},
    });
}

TEST(RedactionDetectors, EvidenceFollowsTheCategory)
{
    const std::u16string text =
        u"https://example.com anna@example.com 4111 1111 1111 1111 Hauptstra\u00DFe 5 "
        u"123-45-6789 2024-03-15 +49 30 123 DE89370400440532013000";
    const CategorySet enabled{Category::url, Category::email, Category::address, Category::card,
                              Category::identifier, Category::date, Category::phone, Category::iban};
    for (const RedactionCandidate& c : detect(text, enabled)) {
        SCOPED_TRACE(utf8(text::slice(text, c.range)));
        const Category category = c.category();
        const bool structured = category == Category::url || category == Category::email ||
                                category == Category::card || category == Category::iban;
        EXPECT_EQ(c.evidence, structured ? Evidence::structured : Evidence::contextual);
    }
}

TEST(RedactionDetectors, OrderFollowsTheTableAndOverlapsStay)
{
    // A phone row and a date row on the same digits are both returned, the date first.
    const std::u16string text = u"Tel: 12.03.2024";
    const auto found = detect(text, {Category::phone, Category::date});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found[0].isAutomatic(Category::date));
    EXPECT_EQ(found[0].range, (TextRange{5, 10}));
    EXPECT_TRUE(found[1].isAutomatic(Category::phone));
    EXPECT_EQ(found[1].range, (TextRange{5, 10}));
}

TEST(RedactionDetectors, RangesAreUtf16AndWholeCharacters)
{
    // A surrogate pair before the hit shifts it by two units.
    const std::u16string emoji = u"\U0001F600 anna@example.com";
    const auto afterEmoji = detect(emoji, {Category::email});
    ASSERT_EQ(afterEmoji.size(), 1u);
    EXPECT_EQ(afterEmoji[0].range, (TextRange{3, 16}));

    // A joiner after the number, or a prepended mark before it, belongs to its
    // character: the hit widens to cover it.
    const std::u16string joined = u"4111111111111111\u200D!";
    const auto j = detect(joined, {Category::card});
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].range, (TextRange{0, 17}));

    const std::u16string prepended = u"x \u06004111111111111111";
    const auto p = detect(prepended, {Category::card});
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].range, (TextRange{2, 17}));
}

} // namespace
} // namespace hushmark
