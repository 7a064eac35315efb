// protect on a 150,000-unit mixed English/German text, on a 2,000-unit message and on
// 300,000 and 1,000,000 units of a varied mixed text, with the default preferences plus
// two glossary rules. Wall time, and the CPU time of all the threads of the process
// (also per million units, "cpu_ms_per_M"). bench/compare/compare.py holds two builds
// against each other.
#include "BenchTexts.h"

#include "core/engine/Preferences.h"
#include "core/engine/PreferencesProtector.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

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

double processCpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void protectText(benchmark::State& state, size_t units, bool varied = false)
{
    const std::u16string input = varied ? bench::variedText(units) : bench::mixedText(units);
    const Preferences p = benchPreferences();
    const double cpuBefore = processCpuMilliseconds();
    for (auto _ : state) {
        Protection result = protectWith(p, input);
        benchmark::DoNotOptimize(result);
    }
    const double cpu = processCpuMilliseconds() - cpuBefore;
    state.counters["cpu_ms_per_M"] = cpu / double(state.iterations()) * 1e6 / double(units);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(units) * 2);
}

} // namespace

// Wall time, as the user waits, and the CPU time of every thread of the process.
BENCHMARK_CAPTURE(protectText, large_150000, 150000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(protectText, message_2000, 2000)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
// Less repetitive mixed text (bench::variedText): more distinct lines and names.
BENCHMARK_CAPTURE(protectText, varied_300000, 300000, true)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(protectText, varied_1000000, 1000000, true)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
