// Where the tests find the real runtime library of the build tree and the tiny models
// that tools/make_tiny_models.py writes (see that script for what each model computes).
#pragma once

#include <dlfcn.h>

#include <filesystem>

namespace hushmark::testing {

// The runtime keeps one small block from its first environment until the process ends.
// Holding the library mapped until then lets the leak checker name its module, which the
// suppression matches; once unmapped, the block could not be told from a leak of ours.
inline void* const kRuntimeHeldForLeakReports = dlopen(HM_ORT_LIBRARY, RTLD_NOW | RTLD_LOCAL);

inline std::filesystem::path runtimeLibrary() { return HM_ORT_LIBRARY; }
inline std::filesystem::path tinyModels() { return HM_TINY_MODELS; }
inline std::filesystem::path tinyTagger() { return tinyModels() / "windrose" / "tagger.int8.onnx"; }
inline std::filesystem::path tinyGliner() { return tinyModels() / "gliner" / "model_q4.onnx"; }
inline std::filesystem::path tinyClassifier() { return tinyModels() / "privacy" / "model_q4.onnx"; }
inline std::filesystem::path brokenModel(const char* name) { return tinyModels() / "broken" / name; }

} // namespace hushmark::testing
