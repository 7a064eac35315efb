// The one model runtime: turns the session's detector choice into a loaded detector,
// verifies every file of the model at each load, and serialises loading, detecting and
// unloading under one lock, so a model is never released while it runs. Models load at
// the first detection that needs them; a failed load stays unloaded and is retried,
// with a full verification, at the next detection.
#pragma once

#include "core/engine/Cancellation.h"
#include "core/engine/ModelSpan.h"
#include "inference/LocalDetector.h"
#include "inference/ModelCatalog.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace hushmark {

// Builds the detector of a downloadable choice over its verified folder.
using DetectorFactory = std::function<std::unique_ptr<LocalDetector>(
    DetectorChoice, const std::filesystem::path& library, const std::filesystem::path& directory)>;

// The detectors of the three models (DetectorFactory.cpp).
std::unique_ptr<LocalDetector> makeDetector(DetectorChoice choice, const std::filesystem::path& library,
                                            const std::filesystem::path& directory);

// Verifies every file of the choice in its folder, then builds its detector (none for
// standard). The first failure is thrown and nothing is loaded.
std::unique_ptr<LocalDetector> loadDetector(const ModelCatalog& catalog, DetectorChoice choice,
                                            const std::filesystem::path& library,
                                            const std::filesystem::path& modelsRoot, const CancellationToken& token,
                                            const DetectorFactory& factory = makeDetector);

// $XDG_DATA_HOME/Hushmark/Models (or ~/.local/share/…).
std::filesystem::path defaultModelsRoot();
// ../lib/hushmark/libonnxruntime.so.1 from the running executable's folder.
std::filesystem::path defaultRuntimeLibrary();

class ModelRuntime final {
public:
    ModelRuntime(const ModelCatalog& catalog, std::filesystem::path modelsRoot, std::filesystem::path library,
                 DetectorFactory factory = makeDetector);
    ModelRuntime(const ModelRuntime&) = delete;
    ModelRuntime& operator=(const ModelRuntime&) = delete;

    // The built-in catalog, the user's Models folder and the installed runtime library.
    static ModelRuntime& shared();

    // The spans of the choice's model for the text; standard drops any loaded model and
    // finds nothing. Throws what loading or detection threw (ModelError, a file error,
    // Cancelled while verifying). Never call it on the GUI thread: it may hash ~1 GB.
    std::vector<ModelSpan> detect(std::u16string_view text, DetectorChoice choice,
                                  const CancellationToken& token = {});
    // Drops the loaded model; waits for a detection in progress.
    void unload();

    DetectorChoice active() const;

private:
    const ModelCatalog& catalog_;
    const std::filesystem::path modelsRoot_;
    const std::filesystem::path library_;
    const DetectorFactory factory_;
    mutable std::mutex lock_;
    DetectorChoice active_ = DetectorChoice::standard;
    std::unique_ptr<LocalDetector> detector_;
};

} // namespace hushmark
