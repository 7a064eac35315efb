// The pattern detectors alone (built-in table, amounts, IBANs, IP addresses, spelled
// e-mail) on the mixed English/German texts of the protect benchmark: 150,000 units (the
// text limit) and a 2,000-unit message.
#include "BenchTexts.h"

#include "core/engine/ContactPatterns.h"
#include "core/engine/RedactionDetectors.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace hushmark;

void run(benchmark::State& state, const std::u16string& text)
{
    CategorySet enabled = CategorySet::all();
    enabled.erase(Category::person);  // names and organizations have their own benchmark
    enabled.erase(Category::organization);
    for (auto _ : state) {
        auto found = RedactionDetectors::find(text, enabled, NameTagger::builtIn());
        auto contacts = ContactPatterns::find(text, enabled);
        benchmark::DoNotOptimize(found.data());
        benchmark::DoNotOptimize(contacts.data());
    }
}

void BM_DetectorsLongText(benchmark::State& state)
{
    run(state, bench::mixedText(150000));
}
void BM_DetectorsMessage(benchmark::State& state)
{
    run(state, bench::mixedText(2000));
}
// Numbers without end (digits, group marks, blanks): every digit run could open an
// amount whose currency comes much later, which must not cost a walk per run.
void BM_DetectorsNumberWall(benchmark::State& state)
{
    std::u16string text;
    while (text.size() < 150000) text += u"1.000 15. 1-2 1 ";
    text.resize(150000);
    run(state, text);
}

BENCHMARK(BM_DetectorsLongText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectorsMessage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DetectorsNumberWall)->Unit(benchmark::kMillisecond);

} // namespace
