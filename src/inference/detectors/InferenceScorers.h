// The scorers of the real models: one open model file each, answering through the
// inference layer's shape and finiteness checks.
#pragma once

#include "inference/Inference.h"
#include "inference/detectors/ModelScorers.h"

#include <filesystem>

namespace hushmark {

class InferenceTokenScorer final : public TokenScorer {
public:
    // Throws ModelError.load when the library or the model does not open.
    InferenceTokenScorer(const std::filesystem::path& library, const std::filesystem::path& weights)
        : inference_(library, weights)
    {
    }
    std::vector<float> predict(const std::vector<int64_t>& ids, const std::vector<int64_t>& auxiliary,
                               const std::vector<float>* vectors) override
    {
        return inference_.predict(ids, auxiliary, vectors);
    }

private:
    Inference inference_;
};

class InferenceSpanScorer final : public SpanScorer {
public:
    InferenceSpanScorer(const std::filesystem::path& library, const std::filesystem::path& weights)
        : inference_(library, weights)
    {
    }
    std::vector<float> score(const std::vector<int64_t>& ids, const std::vector<int64_t>& wordsMask,
                             int64_t words) override
    {
        return inference_.gliner(ids, wordsMask, size_t(words));
    }

private:
    Inference inference_;
};

} // namespace hushmark
