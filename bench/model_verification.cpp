// Verifying a freshly downloaded model of 500 MB: the size and SHA-256 check the download
// manager runs on each file before the model's folder is replaced. It runs off the GUI
// thread, as there, while the calling thread only waits. The files were just written, so
// they are read from the page cache, as right after a download.
#include "inference/ModelCatalog.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace hushmark;

std::string hex(const unsigned char* bytes, unsigned length)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return text;
}

// Writes `size` pseudo-random bytes in 1 MiB pieces and returns the file's asset.
ModelAsset writeModelFile(const std::filesystem::path& file, std::uint64_t size, std::uint64_t seed)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr);
    std::mt19937_64 random(seed);
    std::vector<std::uint64_t> piece((1 << 20) / sizeof(std::uint64_t));
    for (std::uint64_t written = 0; written < size;) {
        for (auto& word : piece) word = random();
        const std::size_t n = std::size_t(std::min<std::uint64_t>(size - written, piece.size() * sizeof(std::uint64_t)));
        out.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(n));
        EVP_DigestUpdate(context.get(), piece.data(), n);
        written += n;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return ModelAsset{file.filename().string(), size, hex(digest, length)};
}

// A 500 MB model as two files, like the hub's models: a tokenizer and the weights.
void BM_VerifyDownloaded500MB(benchmark::State& state)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "hm-bench-verify";
    std::filesystem::create_directories(folder);
    const std::vector<ModelAsset> files = {writeModelFile(folder / "tokenizer.json", 16'000'000, 1),
                                           writeModelFile(folder / "model_q4.onnx", 484'000'000, 2)};
    std::uint64_t bytes = 0;
    for (const ModelAsset& file : files) bytes += file.size;

    for (auto _ : state) {
        for (const ModelAsset& file : files) {
            auto job = std::async(std::launch::async, [&] { file.verify(folder / file.path); });
            job.get();  // throws if the file did not verify
        }
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_VerifyDownloaded500MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
