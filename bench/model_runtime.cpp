// The model runtime's own costs: loading a model from its folder, where every file is
// hashed in full (reported per 100 MB of files), and one prediction of the tiny
// classifier through the wrapper next to the same call on a runtime that does no work
// (the fake runtime of the tests), which leaves the layer's own overhead.
#include "inference/Inference.h"
#include "inference/ModelRuntime.h"
#include "inference/StubModels.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace hushmark;

const std::filesystem::path kLibrary = HM_ORT_LIBRARY;
const std::filesystem::path kClassifier = HM_TINY_MODELS "/privacy/model_q4.onnx";

class NullDetector final : public LocalDetector {
public:
    NullDetector(const std::filesystem::path& library, const std::filesystem::path& weights)
        : inference_(library, weights)
    {
    }
    std::vector<ModelSpan> detect(std::u16string_view) override { return {}; }

private:
    Inference inference_;
};

// A folder with the tiny model and 100 MB of other model files.
void BM_LoadPer100MB(benchmark::State& state)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "hm-bench-models";
    const std::string revision(40, 'a');
    std::filesystem::create_directories(root / revision);
    std::string padding(100'000'000, '\0');
    std::mt19937_64 random(7);
    for (std::size_t i = 0; i + 8 <= padding.size(); i += 8) {
        const uint64_t v = random();
        std::memcpy(padding.data() + i, &v, 8);
    }
    const std::string model = testing::fileBytes(kClassifier);
    const std::string data = testing::fileBytes(kClassifier.parent_path() / "model_q4.onnx_data");
    for (const auto& [name, bytes] : {std::pair{"model_q4.onnx", &model}, std::pair{"model_q4.onnx_data", &data},
                                      std::pair{"padding.bin", static_cast<const std::string*>(&padding)}}) {
        std::ofstream out(root / revision / name, std::ios::binary | std::ios::trunc);
        out.write(bytes->data(), std::streamsize(bytes->size()));
    }
    const ModelCatalog catalog("https://hub.test/",
                               {{DetectorChoice::privacy,
                                 {"test/privacy",
                                  revision,
                                  {{"onnx/model_q4.onnx", model.size(), testing::sha256Hex(model)},
                                   {"onnx/model_q4.onnx_data", data.size(), testing::sha256Hex(data)},
                                   {"padding.bin", padding.size(), testing::sha256Hex(padding)}}}}});
    padding.clear();
    ModelRuntime runtime(catalog, root, kLibrary, [](DetectorChoice, auto& library, auto& folder) {
        return std::make_unique<NullDetector>(library, folder / "model_q4.onnx");
    });
    for (auto _ : state) {
        runtime.detect(u"x", DetectorChoice::privacy);
        runtime.unload();
    }
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_LoadPer100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void predict(benchmark::State& state, const std::filesystem::path& library)
{
    Inference inference(library, kClassifier);
    const std::size_t n = std::size_t(state.range(0));
    const std::vector<int64_t> ids(n, 5), attention(n, 1);
    for (auto _ : state) benchmark::DoNotOptimize(inference.predict(ids, attention));
}

void BM_PredictTinyModel(benchmark::State& state) { predict(state, kLibrary); }
BENCHMARK(BM_PredictTinyModel)->Arg(16)->Arg(512)->Unit(benchmark::kMicrosecond);

#ifdef HM_FAKE_RUNTIME
// The same calls on a runtime that answers at once: the wrapper's and the layer's share.
void BM_PredictLayerOverhead(benchmark::State& state) { predict(state, HM_FAKE_RUNTIME); }
BENCHMARK(BM_PredictLayerOverhead)->Arg(16)->Arg(512)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
