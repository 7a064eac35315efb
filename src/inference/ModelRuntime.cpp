/*
 * Keeps at most one model detector loaded and swaps it when a request names another choice.
 * detect, unload and active share one mutex, and detect holds it through verification, loading and
 * inference, so the other two wait until it returns. Whenever the lock is free, a non-standard
 * active_ means that loading that choice finished without throwing.
 */
#include "inference/ModelRuntime.h"

#include <cstdlib>

namespace hushmark {

std::unique_ptr<LocalDetector> loadDetector(const ModelCatalog& catalog, DetectorChoice choice,
                                            const std::filesystem::path& library,
                                            const std::filesystem::path& modelsRoot, const CancellationToken& token,
                                            const DetectorFactory& factory)
{
    if (choice == DetectorChoice::standard) return nullptr;
    const std::filesystem::path folder = catalog.folder(choice, modelsRoot);
    for (const ModelAsset& file : catalog.entry(choice).files) file.verify(folder / file.fileName(), token);
    return factory(choice, library, folder);
}

std::filesystem::path defaultModelsRoot()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // An unset, empty or relative value is ignored and the path is built from HOME instead.
    if (dataHome && std::filesystem::path(dataHome).is_absolute()) {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "/") / ".local" / "share";
    }
    return base / "Hushmark" / "Models";
}

std::filesystem::path defaultRuntimeLibrary()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    // An executable at /opt/app/bin/hushmark gives /opt/app/lib/hushmark/libonnxruntime.so.1. The
    // ".." is resolved on the text alone, so the result need not exist.
    return (executable.parent_path() / ".." / "lib" / "hushmark" / "libonnxruntime.so.1").lexically_normal();
}

ModelRuntime::ModelRuntime(const ModelCatalog& catalog, std::filesystem::path modelsRoot,
                           std::filesystem::path library, DetectorFactory factory)
    : catalog_(catalog), modelsRoot_(std::move(modelsRoot)), library_(std::move(library)),
      factory_(std::move(factory))
{
}

ModelRuntime& ModelRuntime::shared()
{
    static ModelRuntime runtime(ModelCatalog::builtIn(), defaultModelsRoot(), defaultRuntimeLibrary());
    return runtime;
}

std::vector<ModelSpan> ModelRuntime::detect(std::u16string_view text, DetectorChoice choice,
                                            const CancellationToken& token)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (active_ != choice) {
        // Through "no model" first: a failed load leaves nothing half loaded.
        detector_.reset();
        active_ = DetectorChoice::standard;
        detector_ = loadDetector(catalog_, choice, library_, modelsRoot_, token, factory_);
        // Set last: if loading threw, active_ still says standard, so the next request for this
        // choice enters the branch again instead of finding no detector and returning no spans.
        active_ = choice;
    }
    if (!detector_) return {};
    return detector_->detect(text);
}

void ModelRuntime::unload()
{
    std::lock_guard<std::mutex> guard(lock_);
    detector_.reset();
    active_ = DetectorChoice::standard;
}

DetectorChoice ModelRuntime::active() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return active_;
}

} // namespace hushmark
