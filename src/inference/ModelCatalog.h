// The detector choices: the built-in standard detector and three downloadable models,
// with their display texts and memory advice, and the catalog: the hub address and, per
// model, its repository, pinned revision and the exact files with sizes and SHA-256
// digests. Texts are UTF-8. The catalog is one resource compiled in (the source's has no
// revisions or digests; a packager names a pinned one at configure time, written by
// tools/pin_models.py); tests build their own catalog over stub files.
#pragma once

#include "core/engine/Cancellation.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

enum class DetectorChoice { standard, windrose, gliner, privacy };

inline constexpr std::array<DetectorChoice, 4> kAllDetectorChoices = {
    DetectorChoice::standard, DetectorChoice::windrose, DetectorChoice::gliner, DetectorChoice::privacy};

namespace detector {

// The value the user defaults store; an unknown one reads as standard.
const char* raw(DetectorChoice choice);
DetectorChoice fromRaw(std::string_view raw);
const char* title(DetectorChoice choice);
// The title up to its first space.
std::string label(DetectorChoice choice);
const char* summary(DetectorChoice choice);
int recommendedMemory(DetectorChoice choice);  // GB

} // namespace detector

// One file of a model: its path on the hub, exact size and SHA-256 (lower-case hex).
struct ModelAsset {
    std::string path;
    std::uint64_t size = 0;
    std::string sha;

    // Installed files lie flat under the last component of the hub path.
    std::string fileName() const;
    // Checks the installed file's size, then its digest in 1 MiB reads, testing the token
    // after each read. Throws std::system_error when the file cannot be read,
    // ModelError::invalid when it differs, Cancelled when the token is cancelled.
    void verify(const std::filesystem::path& file, const CancellationToken& token = {}) const;
};

struct ModelEntry {
    std::string repository;  // account/name on the hub
    std::string revision;    // 40 lower-case hex digits
    std::vector<ModelAsset> files;

    std::uint64_t bytes() const;
};

bool isRevision(std::string_view text);
// 64 lower-case hex digits.
bool isDigest(std::string_view text);
bool isRepository(std::string_view text);
// A file's path in a repository: one or two plain names ("onnx/model_q4.onnx"), so its
// installed name can never leave the model's folder.
bool isRepositoryPath(std::string_view text);
// An https address ending in "/", or http on a loopback host (tests only).
bool isHubAddress(std::string_view text);

class ModelCatalog {
public:
    ModelCatalog(std::string hub, std::map<DetectorChoice, ModelEntry> models);

    // The catalog resource compiled into this build.
    static const ModelCatalog& builtIn();
    // Reads a catalog resource's JSON text; throws on a malformed one: a member missing
    // or of another type, a model without files, a file size of 0, a path that is not
    // a plain repository path, or two files installed under the same name.
    static ModelCatalog fromJson(std::string_view json);

    const std::string& hub() const { return hub_; }
    // The standard choice has an empty entry.
    const ModelEntry& entry(DetectorChoice choice) const;
    std::uint64_t bytes(DetectorChoice choice) const { return entry(choice).bytes(); }
    // True when this build can download and verify the model: a usable hub address, its
    // repository, a full revision and every file's digest. Never for standard.
    bool pinned(DetectorChoice choice) const;

    // The model's install folder under the Models folder (standard: the Models folder
    // itself). Throws ModelError::invalid for a revision that is not 40 lower-case hex
    // digits, so a bad setting can never name the Models folder or a path outside it.
    std::filesystem::path folder(DetectorChoice choice, const std::filesystem::path& modelsRoot) const;
    // The choices ready for use: standard, and each model whose folder holds every file at
    // its exact size. Digests are not computed here; a file that cannot be read makes its
    // model not installed.
    std::set<DetectorChoice> installed(const std::filesystem::path& modelsRoot) const;

private:
    std::string hub_;
    std::map<DetectorChoice, ModelEntry> models_;
};

} // namespace hushmark
