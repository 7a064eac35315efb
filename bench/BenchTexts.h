// Deterministic sample texts for the engine benchmarks: English and German business
// prose with a realistic density of personal data.
#pragma once

#include "engine/Text.h"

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

} // namespace hushmark::bench
