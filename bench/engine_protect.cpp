// protect on a 150,000-unit mixed English/German text, on a 2,000-unit message and on
// 1,000,000 units of a varied mixed text, with the default preferences plus two
// glossary rules. bench/compare/compare.py holds two builds against each other.
#include "BenchTexts.h"

#include "core/engine/Preferences.h"
#include "core/engine/PreferencesProtector.h"

#include <benchmark/benchmark.h>

using namespace hushmark;

namespace {

Preferences benchPreferences()
{
    Preferences p = Preferences::defaults();
    p.enabled = CategorySet::all();
    p.rules.push_back({Uuid::random(), {u"Project Falcon", u"Falcon"}, ReplacementMode::code, u"BIRD", true});
    p.rules.push_back({Uuid::random(), {u"Contoso"}, ReplacementMode::tag, u"client", true});
    return p;
}

void protectText(benchmark::State& state, size_t units, bool varied = false)
{
    const std::u16string input = varied ? bench::variedText(units) : bench::mixedText(units);
    const Preferences p = benchPreferences();
    for (auto _ : state) {
        Protection result = protectWith(p, input);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(units) * 2);
}

} // namespace

BENCHMARK_CAPTURE(protectText, large_150000, 150000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(protectText, message_2000, 2000)->Unit(benchmark::kMillisecond);
// About 1 MB of less repetitive mixed text (bench::variedText).
BENCHMARK_CAPTURE(protectText, varied_1000000, 1000000, true)->Unit(benchmark::kMillisecond);
