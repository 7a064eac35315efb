// Cost of the name detectors and the built-in name tagger on a text at the batch limit
// (150,000 UTF-16 units) of mixed English and German business mail.
#include "BenchTexts.h"

#include "core/engine/NameTagger.h"
#include "core/engine/Preferences.h"
#include "core/engine/RedactionBusiness.h"
#include "core/engine/RedactionNames.h"
#include "core/engine/Redactor.h"
#include "core/engine/StrictDetection.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace hushmark;

const std::u16string& sampleText()
{
    static const std::u16string text = bench::mixedText(150000);
    return text;
}

// A tagger that finds nothing: protect with it shows what the built-in tagger adds.
class SilentTagger final : public NameTagger {
public:
    std::vector<NamedToken> tag(std::u16string_view, std::span<const LanguageHint>) const override { return {}; }
};

void BM_BuiltinTagger(benchmark::State& state)
{
    const auto& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(NameTagger::builtIn().tag(text));
}
BENCHMARK(BM_BuiltinTagger)->Unit(benchmark::kMillisecond);

// What the tagger costs RedactionNames: the line hints and the tagging pass.
void BM_TaggerShare(benchmark::State& state)
{
    const auto& text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(NameTagger::builtIn().tag(text, LanguageRecognition::lineHints(text)));
}
BENCHMARK(BM_TaggerShare)->Unit(benchmark::kMillisecond);

void BM_LineHints(benchmark::State& state)
{
    const auto& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(LanguageRecognition::lineHints(text));
}
BENCHMARK(BM_LineHints)->Unit(benchmark::kMillisecond);

void BM_RedactionNames(benchmark::State& state)
{
    const auto& text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(RedactionNames::find(text, NameTagger::builtIn()));
}
BENCHMARK(BM_RedactionNames)->Unit(benchmark::kMillisecond);

// The less repetitive text, with names of every shape beside titles, verbs of contact
// and greetings, in many scripts.
const std::u16string& variedSample()
{
    static const std::u16string text = bench::variedText(300000);
    return text;
}

void BM_BuiltinTaggerVaried(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(NameTagger::builtIn().tag(variedSample()));
}
BENCHMARK(BM_BuiltinTaggerVaried)->Unit(benchmark::kMillisecond);

void BM_SignoffNames(benchmark::State& state)
{
    const auto& text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(RedactionBusiness::signoffNames(text, {0, int32_t(text.size())}));
}
BENCHMARK(BM_SignoffNames)->Unit(benchmark::kMillisecond);

void BM_Organizations(benchmark::State& state)
{
    const auto& text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(RedactionBusiness::organizations(text, {0, int32_t(text.size())}));
}
BENCHMARK(BM_Organizations)->Unit(benchmark::kMillisecond);

void BM_Strict(benchmark::State& state)
{
    const auto& text = sampleText();
    for (auto _ : state)
        benchmark::DoNotOptimize(StrictDetection::find(text, CategorySet::all(), NameTagger::builtIn()));
}
BENCHMARK(BM_Strict)->Unit(benchmark::kMillisecond);

void protectWith(benchmark::State& state, const NameTagger& tagger)
{
    const auto& text = sampleText();
    const Preferences p = Preferences::defaults();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Redactor::protect(text, p.rules, CategorySet::all(), p.allowlist, {}, p.formats, true, tagger));
}

void BM_ProtectStrictBuiltinTagger(benchmark::State& state)
{
    protectWith(state, NameTagger::builtIn());
}
BENCHMARK(BM_ProtectStrictBuiltinTagger)->Unit(benchmark::kMillisecond);

void BM_ProtectStrictSilentTagger(benchmark::State& state)
{
    static const SilentTagger silent;
    protectWith(state, silent);
}
BENCHMARK(BM_ProtectStrictSilentTagger)->Unit(benchmark::kMillisecond);

} // namespace
