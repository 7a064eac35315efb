// Deterministic sample texts for the engine benchmarks: English and German business
// prose with a realistic density of personal data.
#pragma once

#include "core/engine/Unicode.h"

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace hushmark::bench {

inline std::u16string mixedText(size_t units, unsigned seed = 7)
{
    static const std::vector<std::string> sentences = {
        "Hello team, please find the quarterly report attached for review before Friday.\n",
        "Dear Mr. Jonathan Whitfield, thank you for your order 2024-03-17 of 1,250.00 EUR.\n",
        "Bitte überweisen Sie den Betrag auf DE89 3704 0044 0532 0130 00 bis zum 12.04.2024.\n",
        "You can reach Anna Schneider at anna.schneider@example.com or +49 30 12345678.\n",
        "Die Lieferung geht an Hauptstraße 12, 10115 Berlin, Ansprechpartnerin Frau Petra Vogel.\n",
        "Our meeting with Northwind Traders GmbH is moved to 14 March 2024 at the Hamburg office.\n",
        "See https://intranet.example.org/wiki/Onboarding?step=3 for the onboarding checklist.\n",
        "Customer ID: KD-2024-88731 was escalated, card 4111 1111 1111 1111 was declined.\n",
        "Der Server 192.168.10.24 meldet Fehler, Kollege Markus Brandt kümmert sich darum.\n",
        "The invoice total is $4,320.50 and the contract reference is CN/2023/0042.\n",
        "Nothing sensitive in this sentence, just some ordinary words about the weather today.\n",
        "Wir haben gestern mit Herrn Dr. Klaus Hoffmann über das Budget von 25.000 € gesprochen.\n",
        "Best regards,\nSarah Miller\n",
        "Project Falcon ships next week; Contoso and CONTOSO both need the new build.\n",
        "Viele Grüße\nJulia Becker\n",
        "api_key = \"sk_live_0000000000000000000000aa\" must never be committed to the repository.\n",
    };
    std::mt19937 rng(seed);
    std::string utf8;
    while (utf8.size() < units * 11 / 10) utf8 += sentences[rng() % sentences.size()];
    std::u16string t = text::fromUtf8(utf8);
    t.resize(units);
    if (!t.empty() && (t.back() & 0xFC00) == 0xD800) t.back() = u' ';  // never end on half a pair
    return t;
}

// A less repetitive text for comparing two builds' whole output: mail-like paragraphs
// and short lines in English, German and neither, built from names (listed, ambiguous
// and unlisted, with titles, initials and particles), places, organizations, numbers of
// every kind the detectors know, secrets, and characters that fold, combine or take
// two code units.
inline std::u16string variedText(size_t units, unsigned seed = 11)
{
    static const std::vector<std::string> givens = {
        "Anna", "Jonathan", "Petra", "Klaus", "Sarah", "Julia", "Markus", "Will", "May", "Mark", "Frank",
        "Grace", "Zoë", "Ömer", "Jürgen", "Chloé", "Sven", "Hans-Peter", "Mary-Jane", "Dawn", "Rose", "Elif"};
    static const std::vector<std::string> surnames = {
        "Schneider", "Whitfield", "Vogel", "Hoffmann", "Miller", "Becker", "Brandt", "Müller-Lüdenscheidt",
        "O'Brien", "D’Arcy", "Smith", "Meier", "Baker", "Fischer", "Nguyen", "Kowalski", "Öztürk", "Quandt"};
    static const std::vector<std::string> titles = {"Mr.", "Mrs", "Ms.", "Dr.", "Prof.", "Herr", "Herrn", "Frau",
                                                    "Dr. med.", "Professor"};
    static const std::vector<std::string> particles = {"von", "van", "de", "von der", "zu", "ter"};
    static const std::vector<std::string> places = {
        "Berlin", "München", "Hamburg", "New York", "Bad Homburg", "Essen", "Mobile", "Frankfurt am Main",
        "Zürich", "Wien", "London", "San Francisco", "Köln", "Halle", "Reading"};
    static const std::vector<std::string> organizations = {
        "Northwind Traders GmbH", "Contoso Ltd", "Bank of America", "Siemens AG", "Fabrikam Inc.",
        "Deutsche Bank", "Acme Corporation", "Tailspin Toys LLC", "Stiftung Warentest", "Müller & Söhne KG",
        "Universität Hamburg", "Volksbank Mittelhessen eG"};
    static const std::vector<std::string> english = {
        "please find the quarterly report attached", "thank you for your order", "the meeting is moved",
        "can you check the invoice", "we will ship the parts next week", "nothing sensitive here",
        "the server reports errors again", "let me know if anything is missing", "I spoke with",
        "our contact at northwind is", "the new build is ready", "she called yesterday about",
        "will sign the contract", "can start on Monday", "and the budget is approved"};
    static const std::vector<std::string> german = {
        "bitte überweisen Sie den Betrag", "die Lieferung geht an", "wir haben gestern mit",
        "der Termin wurde verschoben", "anbei die Rechnung für März", "vielen Dank für Ihre Nachricht",
        "das Angebot gilt bis Ende des Monats", "Ansprechpartnerin ist", "wird unterschreiben",
        "kümmert sich darum", "wie besprochen sende ich Ihnen", "ich habe mit"};
    static const std::vector<std::string> values = {
        "2024-03-17", "12.04.2024", "14 March 2024", "March 3rd, 2023", "3. Oktober 2022", "1,250.00 EUR",
        "25.000 €", "$4,320.50", "£12", "DE89 3704 0044 0532 0130 00", "GB82 WEST 1234 5698 7654 32",
        "4111 1111 1111 1111", "5500-0000-0000-0004", "+49 30 12345678", "(555) 123-4567", "030/1234567",
        "192.168.10.24", "fe80::1ff:fe23:4567:890a", "10.0.0.1:8080", "anna.schneider@example.com",
        "j.o'brien@mail.example.co.uk", "https://intranet.example.org/wiki/Onboarding?step=3",
        "www.example.de/kontakt", "example.com", "Customer ID: KD-2024-88731", "Steuernummer: 12/345/67890",
        "USt-IdNr. DE123456789", "invoice no. 2023-0042", "CN/2023/0042", "Hauptstraße 12, 10115 Berlin",
        "221B Baker Street, London NW1 6XE", "1600 Pennsylvania Ave, Washington, DC 20500",
        "api_key = \"sk_live_0000000000000000000000aa\"", "ghp_abcdefghijklmnopqrstuvwxyz0123456789",
        "AKIAABCDEFGHIJKLMNOP", "Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2lnbmF0dXJl",
        "password: hunter2", "Server=db;User=sa;Password=S3cret!;", "Project Falcon", "CONTOSO", "Falcon",
        "salary: 85k", "Gehalt beträgt 4.500,00 €", "ticket id AB-1234"};
    static const std::vector<std::string> odd = {
        "ẞ", "ß", "\u212A", "\u017F", "İ", "ı", "Ａｎｎａ", "e\u0301", "\u0308", "😀", "👩‍💼", "\u200D", "ﬁ",
        "ǅ", "²", "٣", "१२", "𝐀", "𐐀", "Привет", "東京", "مرحبا", "\u00A0", "\u2003", "\t", "…", "–", "„", "“",
        "»", "«", "•"};
    static const std::vector<std::string> greetings = {"Dear", "Hello", "Hi", "Hallo", "Guten Tag",
                                                       "Sehr geehrte", "Liebe"};
    static const std::vector<std::string> closings = {"Best regards,", "Kind regards", "Viele Grüße",
                                                      "Mit freundlichen Grüßen", "Cheers,", "LG", "Thanks!"};
    static const std::vector<std::string> breaks = {"\n", "\n", "\n", "\n\n", "\r\n", "\u2028", "\n  "};

    std::mt19937 rng(seed);
    auto pick = [&](const std::vector<std::string>& list) -> const std::string& { return list[rng() % list.size()]; };
    auto name = [&] {
        std::string n;
        const unsigned shape = rng() % 8;
        if (shape == 0) n += pick(titles) + " ";
        if (shape == 1) n += pick(titles) + " " + pick(titles) + " ";
        n += shape == 2 ? std::string(1, pick(givens)[0]) + ". " : pick(givens) + " ";
        if (shape == 3) n += pick(particles) + " ";
        if (shape == 4) n += pick(givens) + " ";
        n += shape == 5 ? std::string("Unlisted") : pick(surnames);
        if (shape == 6) n += "'s";
        return n;
    };
    auto sentence = [&] {
        std::string s;
        const bool inGerman = rng() % 2;
        const unsigned pieces = 2 + rng() % 6;
        for (unsigned i = 0; i < pieces; ++i) {
            if (i) s += rng() % 5 ? " " : ", ";
            switch (rng() % 10) {
            case 0: case 1: s += name(); break;
            case 2: s += pick(places); break;
            case 3: s += pick(organizations); break;
            case 4: s += pick(values); break;
            case 5: s += pick(odd); break;
            default: s += pick(inGerman ? german : english);
            }
        }
        if (!s.empty() && rng() % 3 == 0) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
        s += rng() % 4 ? "." : "";
        return s;
    };

    std::string utf8;
    while (utf8.size() < units * 11 / 10) {
        switch (rng() % 6) {
        case 0: utf8 += pick(greetings) + " " + name() + (rng() % 2 ? "," : ""); break;
        case 1: utf8 += pick(closings) + pick(breaks) + name(); break;
        case 2: utf8 += pick(values); break;
        default:
            for (unsigned k = 1 + rng() % 6; k > 0; --k) utf8 += sentence() + " ";
        }
        utf8 += pick(breaks);
    }
    std::u16string t = text::fromUtf8(utf8);
    t.resize(units);
    if (!t.empty() && (t.back() & 0xFC00) == 0xD800) t.back() = u' ';
    return t;
}

} // namespace hushmark::bench
