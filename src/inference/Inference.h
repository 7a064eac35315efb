// The owner of one open model: checks the shape of every request before the runtime
// sees it and refuses outputs that are not finite. Dropping it closes the model, its
// session and the runtime library reference.
#pragma once

#include "inference/hm_inference.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace hushmark {

class Inference final {
public:
    // Throws ModelError::load when the library or the model does not open.
    Inference(const std::filesystem::path& library, const std::filesystem::path& weights);
    ~Inference();
    Inference(const Inference&) = delete;
    Inference& operator=(const Inference&) = delete;

    // Token layout: n×15 scores with vectors (auxiliary = n×20 character ids, vectors =
    // n×1200), n×33 without (auxiliary = n attention values). Throws ModelError::invalid
    // for a wrong shape, ModelError::run for a failed run or a non-finite score.
    std::vector<float> predict(std::span<const int64_t> ids, std::span<const int64_t> auxiliary,
                               const std::vector<float>* vectors = nullptr);

    // Span layout: W×12×13 scores for the tokens and their words mask, with the same
    // shape and finiteness checks as predict.
    std::vector<float> gliner(std::span<const int64_t> ids, std::span<const int64_t> wordsMask, std::size_t words);

    // The raw handle, for callers of the C layer.
    hm_model* model() const { return model_; }

private:
    hm_model* model_;
};

} // namespace hushmark
