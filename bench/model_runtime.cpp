// The model runtime's own costs: loading a model from its folder, where every file is
// hashed in full (reported per 100 MB of files); the first detection with a model of the
// real size (about 900 MB, written by tools/make_real_size_model.py into a temporary
// folder when the benchmark starts) with the peak memory it takes; and one prediction of
// the tiny classifier through the wrapper next to the same call on a runtime that does
// no work (the fake runtime of the tests), which leaves the layer's own overhead.
#include "inference/Inference.h"
#include "inference/ModelRuntime.h"
#include "inference/StubModels.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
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

// Resident memory now and at its peak since the last reset, in bytes.
struct Resident {
    std::uint64_t now = 0;
    std::uint64_t peak = 0;
};

Resident resident()
{
    std::ifstream status("/proc/self/status");
    Resident r;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kilobytes = 0;
        fields >> key >> kilobytes;
        if (key == "VmRSS:") r.now = kilobytes * 1024;
        if (key == "VmHWM:") r.peak = kilobytes * 1024;
    }
    return r;
}

// Starts a new peak at the current resident memory.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// SHA-256 in lower-case hex, read in 1 MiB pieces.
std::string fileDigest(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::vector<char> piece(1 << 20);
    while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0)
        EVP_DigestUpdate(context.get(), piece.data(), std::size_t(in.gcount()));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) text += {digits[digest[i] >> 4], digits[digest[i] & 15]};
    return text;
}

// The real-size models with the fixture tokenizers, installed as a pinned catalog would
// install them; removed when the benchmark ends.
class RealSizeModels {
public:
    RealSizeModels() : root_(std::filesystem::temp_directory_path() / "hm-bench-real-size")
    {
        std::filesystem::remove_all(root_);
        const std::filesystem::path written = root_ / "written";
        const std::string command = "/usr/bin/python3 '" HM_SOURCE_DIR "/tools/make_real_size_model.py' '" +
                                    written.string() + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot write the real-size models");
        const std::filesystem::path fixtures = HM_SOURCE_DIR "/tests/inference/detectors/fixtures";
        std::map<DetectorChoice, ModelEntry> entries;
        const auto install = [&](DetectorChoice choice, char revisionDigit, const std::filesystem::path& tokenizer,
                                 std::vector<std::string> weights) {
            const std::string revision(40, revisionDigit);
            const std::filesystem::path folder = root_ / revision;
            std::filesystem::create_directories(folder);
            std::filesystem::copy_file(tokenizer, folder / "tokenizer.json");
            ModelEntry entry{"test/model", revision, {{"tokenizer.json", 0, ""}}};
            for (const std::string& name : weights) {
                std::filesystem::rename(written / detector::raw(choice) / name, folder / name);
                entry.files.push_back({"onnx/" + name, 0, ""});
            }
            for (ModelAsset& file : entry.files) {
                file.size = std::filesystem::file_size(folder / file.fileName());
                file.sha = fileDigest(folder / file.fileName());
            }
            entries.emplace(choice, std::move(entry));
        };
        install(DetectorChoice::gliner, 'a', fixtures / "gliner_tokenizer.json", {"model_q4.onnx"});
        install(DetectorChoice::privacy, 'b', fixtures / "o200k_tokenizer.json", {"model_q4.onnx", "model_q4.onnx_data"});
        std::filesystem::remove_all(written);
        catalog_ = std::make_unique<ModelCatalog>("https://hub.test/", std::move(entries));
    }
    ~RealSizeModels() { std::filesystem::remove_all(root_); }

    const ModelCatalog& catalog() const { return *catalog_; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::unique_ptr<ModelCatalog> catalog_;
};

const RealSizeModels& realSizeModels()
{
    static const RealSizeModels models;
    return models;
}

// The first detection after choosing a model: every file verified, the model loaded and
// run once on a short text. Reported: the model's files and the peak resident memory
// above what the process held before, both in MB, and their ratio. Verification reads
// 1 MiB at a time; the peak is the runtime's. Weights inside the model file (the GLiNER
// layout, as the hub's file has them) are parsed and then copied into their tensors, so
// that layout peaks near twice its size; weights in an external data file (PrivacyFilter)
// are mapped, not copied, and only the pages a run reads become resident.
void firstDetection(benchmark::State& state, DetectorChoice choice)
{
    const RealSizeModels& models = realSizeModels();
    ModelRuntime runtime(models.catalog(), models.root(), kLibrary);
    const double files = double(models.catalog().bytes(choice));
    double rise = 0;
    for (auto _ : state) {
        resetPeak();
        const std::uint64_t before = resident().now;
        benchmark::DoNotOptimize(runtime.detect(u"Jane Doe lives in Berlin and works for Acme.", choice));
        rise = std::max(rise, double(resident().peak - before));
        state.PauseTiming();
        runtime.unload();
        state.ResumeTiming();
    }
    state.counters["files_MB"] = files / 1e6;
    state.counters["peak_rise_MB"] = rise / 1e6;
    state.counters["peak_over_files"] = rise / files;
}

void BM_FirstDetectionRealSizeGliner(benchmark::State& state) { firstDetection(state, DetectorChoice::gliner); }
BENCHMARK(BM_FirstDetectionRealSizeGliner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FirstDetectionRealSizePrivacy(benchmark::State& state) { firstDetection(state, DetectorChoice::privacy); }
BENCHMARK(BM_FirstDetectionRealSizePrivacy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
