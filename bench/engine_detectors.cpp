// The pattern detectors alone (built-in table, amounts, IBANs, IP addresses, spelled
// e-mail) on a long mixed English/German text at the text limit and on a short message.
#include "engine/ContactPatterns.h"
#include "engine/RedactionDetectors.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace hushmark;

std::u16string mixedText(size_t length)
{
    static const char16_t* const pieces[] = {
        u"Dear team, please find attached the quarterly report for the northern region. ",
        u"Sehr geehrte Damen und Herren, anbei erhalten Sie die Unterlagen zur Besprechung. ",
        u"Contact Anna Schmidt at anna.schmidt@example.com or call +49 30 1234567. ",
        u"Die Rechnung 2024/117 \u00FCber \u20AC1.234,56 ist bis zum 15. M\u00E4rz 2024 f\u00E4llig. ",
        u"Our office moved to 350 Fifth Avenue, New York, NY 10118 last spring.\n",
        u"Bitte \u00FCberweisen Sie auf DE89 3704 0044 0532 0130 00 bis 2024-03-15. ",
        u"The server at 192.168.10.20 answered slowly; see https://status.example.org/incidents. ",
        u"Wir treffen uns in der Hauptstra\u00DFe 5, 10115 Berlin, um 14:30 Uhr.\n",
        u"Customer ID: KD-2023-0042, card 4111 1111 1111 1111, salary: 85k. ",
        u"The results were discussed in detail and the next steps were agreed by everyone. ",
        u"Es wurde vereinbart, dass die n\u00E4chste Sitzung im Fr\u00FChjahr stattfindet.\n",
        u"Visit www.example.de or write max.muster at firma punkt de for details. ",
    };
    std::u16string text;
    size_t k = 0;
    while (text.size() < length) text += pieces[k++ % std::size(pieces)];
    text.resize(length);
    return text;
}

void run(benchmark::State& state, size_t length)
{
    const std::u16string text = mixedText(length);
    const CategorySet enabled = CategorySet::all();
    for (auto _ : state) {
        auto found = RedactionDetectors::find(text, enabled, NameTagger::builtIn());
        auto contacts = ContactPatterns::find(text, enabled);
        benchmark::DoNotOptimize(found.data());
        benchmark::DoNotOptimize(contacts.data());
    }
}

void BM_DetectorsLongText(benchmark::State& state)
{
    run(state, 150000);
}
void BM_DetectorsMessage(benchmark::State& state)
{
    run(state, 2000);
}

BENCHMARK(BM_DetectorsLongText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectorsMessage)->Unit(benchmark::kMicrosecond);

} // namespace
