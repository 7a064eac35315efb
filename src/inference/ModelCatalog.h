// The detector choices: the built-in standard detector and three downloadable models,
// with their display texts, memory advice and the exact files of each model. Texts are
// UTF-8. The pins the models are downloaded and verified against (revisions, digests,
// the Windrose repository, the hub address) are settings read from one catalog
// resource; tests build their own catalog over stub files.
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
bool isRepository(std::string_view text);
// An https address ending in "/", or http on a loopback host (tests only).
bool isHubAddress(std::string_view text);

class ModelCatalog {
public:
    ModelCatalog(std::string hub, std::map<DetectorChoice, ModelEntry> models);

    // The built-in list: the files and sizes of the three models, with the pins of the
    // catalog resource.
    static const ModelCatalog& builtIn();
    // Reads the pins from the catalog resource's JSON text; throws on a malformed one.
    static ModelCatalog withPins(std::string_view json);

    const std::string& hub() const { return hub_; }
    // The standard choice has an empty entry.
    const ModelEntry& entry(DetectorChoice choice) const;
    std::uint64_t bytes(DetectorChoice choice) const { return entry(choice).bytes(); }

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
