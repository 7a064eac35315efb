// The three local detectors without their runtime: tokenizing, word vectors, windows,
// decoding and mapping onto the text, on a 150,000-unit text. The model is a stand-in
// that answers at once, so the time is what the detector itself adds to each run.
// "per_1k_tokens" is that time for 1,000 model tokens.
#include "BenchTexts.h"
#include "core/engine/Text.h"

#include "inference/detectors/DetectorFixtures.h"
#include "inference/detectors/GLiNER.h"
#include "inference/detectors/PrivacyFilter.h"
#include "inference/detectors/PrivacyLabels.h"
#include "inference/detectors/Windrose.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <unicode/regex.h>

#include <set>
#include <string>

namespace {

using namespace hushmark;

const std::u16string& longText()
{
    static const std::u16string text = bench::mixedText(150000);
    return text;
}

// Every word of the text, so vocabularies and tables hold what the text asks for.
std::set<std::u16string> textWords(std::u16string_view pattern)
{
    std::set<std::u16string> words;
    const auto compiled = text::compileBuiltin(pattern);
    text::forEachMatch(*compiled, longText(), [&](icu::RegexMatcher& m) {
        const auto r = text::groupRange(m);
        words.emplace(text::slice(longText(), *r));
        return true;
    });
    return words;
}

// Answers at once with a few entities spread by token id.
class QuickTokens final : public TokenScorer {
public:
    explicit QuickTokens(int labels) : labels_(labels) {}
    std::vector<float> predict(const std::vector<int64_t>& ids, const std::vector<int64_t>&,
                               const std::vector<float>*) override
    {
        std::vector<float> out(ids.size() * size_t(labels_), 0.0f);
        for (size_t i = 0; i < ids.size(); ++i) out[i * size_t(labels_) + size_t(ids[i] % 5 == 0 ? ids[i] % labels_ : 0)] = 6;
        tokens += int64_t(ids.size());
        return out;
    }
    int64_t tokens = 0;

private:
    int labels_;
};

class QuickSpans final : public SpanScorer {
public:
    std::vector<float> score(const std::vector<int64_t>& ids, const std::vector<int64_t>& mask, int64_t words) override
    {
        std::vector<float> out(size_t(words) * 156, -1.0f);
        for (size_t i = 0, w = 0; i < ids.size(); ++i)
            if (mask[i]) out[w++ * 156 + size_t(ids[i] % 156)] = 0.5f + float(ids[i] % 7) / 10;
        tokens += int64_t(ids.size());
        return out;
    }
    int64_t tokens = 0;
};

void report(benchmark::State& state, int64_t tokens)
{
    state.counters["tokens"] = double(tokens) / double(state.iterations());
    state.counters["per_1k_tokens"] =
        benchmark::Counter(double(tokens) / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WindroseOutsideRuntime(benchmark::State& state)
{
    // 20,000 words per table, the text's own among them.
    std::array<testing::VectorLanguage, 4> languages;
    uint32_t row = 1;
    for (const std::u16string& w : textWords(windrose::kTokenPattern))
        for (auto& l : languages) l.words.push_back({text::toUtf8(w), row++ % 20000 + 1});
    for (auto& l : languages)
        while (l.words.size() < 20000) l.words.push_back({"filler" + std::to_string(l.words.size()), uint32_t(l.words.size())});
    auto vectors = std::make_shared<const WordVectors>(ByteView(testing::vectorArchive(languages)));
    auto model = std::make_unique<QuickTokens>(windrose::kLabels);
    QuickTokens* scorer = model.get();
    Windrose windrose(std::move(model), vectors);
    for (auto _ : state) benchmark::DoNotOptimize(windrose.detect(longText()).data());
    report(state, scorer->tokens);
}

void BM_GlinerOutsideRuntime(benchmark::State& state)
{
    // Whole words as pieces, plus every letter and two-letter run.
    nlohmann::json vocab = nlohmann::json::array();
    for (const char* special : {"<pad>", "<s>", "</s>", "<unk>"}) vocab.push_back({special, 0.0});
    std::set<std::string> pieces = {"\u2581"};
    for (const std::u16string& w : textWords(gliner::kWordPattern)) {
        pieces.insert("\u2581" + text::toUtf8(w));
        for (size_t i = 0; i < w.size(); ++i)
            if (!U16_IS_SURROGATE(w[i])) pieces.insert(text::toUtf8(w.substr(i, 1))), pieces.insert(text::toUtf8(w.substr(i, 2)));
    }
    for (const std::string& p : pieces) vocab.push_back({p, -double(p.size())});
    for (int i = 0; vocab.size() < 250000; ++i) vocab.push_back({"filler" + std::to_string(i), -20.0});
    auto model = std::make_unique<QuickSpans>();
    QuickSpans* scorer = model.get();
    GLiNER gliner(std::move(model), Unigram::parse(testing::unigramJson(vocab)));
    for (auto _ : state) benchmark::DoNotOptimize(gliner.detect(longText()).data());
    report(state, scorer->tokens);
}

// The split pattern of current byte-level vocabularies.
const std::string kSplitPattern =
    R"([^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]*[\p{Ll}\p{Lm}\p{Lo}\p{M}]+(?i:'s|'t|'re|'ve|'m|'ll|'d)?)"
    R"(|[^\r\n\p{L}\p{N}]?[\p{Lu}\p{Lt}\p{Lm}\p{Lo}\p{M}]+[\p{Ll}\p{Lm}\p{Lo}\p{M}]*(?i:'s|'t|'re|'ve|'m|'ll|'d)?)"
    R"(|\p{N}{1,3}| ?[^\s\p{L}\p{N}]+[\r\n/]*|\s*[\r\n]+|\s+(?!\S)|\s+)";

void BM_PrivacyFilterOutsideRuntime(benchmark::State& state)
{
    // Every prefix of every piece of the text is an entry, so each piece merges byte by
    // byte into one token, as common words do in a real vocabulary.
    std::vector<std::pair<std::string, int64_t>> merges;
    std::set<std::string> seen;
    int64_t id = 2000;
    for (const std::u16string& w : textWords(text::fromUtf8(kSplitPattern))) {
        std::string symbols;
        for (unsigned char byte : text::toUtf8(w)) {
            const char32_t c = ByteTokenizer::scalarOfByte(byte);
            if (c < 0x80) symbols += char(c);
            else symbols += char(0xC0 | (c >> 6)), symbols += char(0x80 | (c & 0x3f));
            if (seen.insert(symbols).second && symbols.size() > 1) merges.push_back({symbols, id++});
        }
    }
    auto model = std::make_unique<QuickTokens>(privacy::kLabels);
    QuickTokens* scorer = model.get();
    PrivacyFilter filter(std::move(model), ByteTokenizer::parse(testing::byteTokenizerJson(merges, kSplitPattern)));
    for (auto _ : state) benchmark::DoNotOptimize(filter.detect(longText()).data());
    report(state, scorer->tokens);
}

BENCHMARK(BM_WindroseOutsideRuntime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlinerOutsideRuntime)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrivacyFilterOutsideRuntime)->Unit(benchmark::kMillisecond);

} // namespace
