// A model folder with stub files and a catalog that pins exactly those files, so the
// runtime and the download manager can be tested without the real weights.
#pragma once

#include "inference/ModelCatalog.h"

#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace hushmark::testing {

inline std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : digest) text += {digits[b >> 4], digits[b & 15]};
    return text;
}

inline std::string fileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ModelAsset assetFor(std::string hubPath, std::string_view bytes)
{
    return ModelAsset{std::move(hubPath), bytes.size(), sha256Hex(bytes)};
}

inline const std::string& stubRevision(DetectorChoice choice)
{
    static const std::string revisions[] = {"", std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c')};
    return revisions[static_cast<int>(choice)];
}

// One model of the test catalog: its files (hub path and content).
struct StubModel {
    DetectorChoice choice;
    std::vector<std::pair<std::string, std::string>> files;
};

inline ModelCatalog stubCatalog(const std::vector<StubModel>& models, std::string hub = "https://hub.test/")
{
    std::map<DetectorChoice, ModelEntry> entries;
    for (const StubModel& model : models) {
        ModelEntry entry{"test/" + std::string(detector::raw(model.choice)), stubRevision(model.choice), {}};
        for (const auto& [path, bytes] : model.files) entry.files.push_back(assetFor(path, bytes));
        entries[model.choice] = std::move(entry);
    }
    return ModelCatalog(std::move(hub), std::move(entries));
}

// Writes the model's files flat into its folder under the Models root.
inline void installStub(const std::filesystem::path& modelsRoot, const StubModel& model)
{
    const std::filesystem::path folder = modelsRoot / stubRevision(model.choice);
    std::filesystem::create_directories(folder);
    for (const auto& [path, bytes] : model.files) {
        std::ofstream out(folder / std::filesystem::path(path).filename(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
}

} // namespace hushmark::testing
