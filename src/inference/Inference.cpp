/*
 * Runs a model through the hm_ C functions and turns their results into checked score vectors. The
 * constructor opens the handle that both prediction methods use and the destructor closes it. Each
 * prediction checks its input sizes, allocates the output, calls the model and rejects scores that
 * are not finite.
 */
#include "inference/Inference.h"

#include "inference/ModelError.h"
#include "inference/ModelShapes.h"

#include <algorithm>
#include <cmath>

namespace hushmark {

namespace {

// One NaN or infinity fails the whole run, so callers never compare against such a score.
void requireFinite(const std::vector<float>& scores)
{
    if (!std::all_of(scores.begin(), scores.end(), [](float v) { return std::isfinite(v); }))
        throw ModelError(ModelError::Kind::run);
}

} // namespace

Inference::Inference(const std::filesystem::path& library, const std::filesystem::path& weights)
    : model_(hm_open(library.c_str(), weights.c_str()))
{
    // Throwing here means the destructor does not run, so hm_close is not called for a failed
    // open.
    if (!model_) throw ModelError(ModelError::Kind::load);
}

Inference::~Inference() { hm_close(model_); }

std::vector<float> Inference::predict(std::span<const int64_t> ids, std::span<const int64_t> auxiliary,
                                      const std::vector<float>* vectors)
{
    const std::size_t n = ids.size();
    // The C call receives bare pointers, so sizes must be proved here. For 3 ids, auxiliary needs
    // 3 values without vectors, or 3 * kCharsPerToken with them. The upper bound on n is tested
    // before the products.
    const bool shaped = n >= 1 && n <= size_t(shapes::kMaxTokens) &&
                        auxiliary.size() == (vectors ? n * size_t(shapes::kCharsPerToken) : n) &&
                        (!vectors || vectors->size() == n * size_t(shapes::kVectorWidth));
    if (!shaped) throw ModelError(ModelError::Kind::invalid);

    // The presence of vectors also selects the number of scores per token.
    std::vector<float> scores(n * (vectors ? size_t(shapes::kTaggerScores) : size_t(shapes::kClassifierScores)), 0.0f);
    if (hm_predict(model_, static_cast<int64_t>(n), ids.data(), auxiliary.data(), vectors ? vectors->data() : nullptr,
                   scores.data()) != 1)
        throw ModelError(ModelError::Kind::run);
    requireFinite(scores);
    return scores;
}

std::vector<float> Inference::gliner(std::span<const int64_t> ids, std::span<const int64_t> wordsMask,
                                     std::size_t words)
{
    const std::size_t t = ids.size();
    // The mask has one entry per token, while the output below is sized by words, so the two
    // counts are checked separately.
    const bool shaped = t >= 1 && t <= size_t(shapes::kMaxGlinerTokens) && wordsMask.size() == t && words >= 1 &&
                        words <= size_t(shapes::kMaxWords);
    if (!shaped) throw ModelError(ModelError::Kind::invalid);

    std::vector<float> scores(words * size_t(shapes::kSpanWidths) * size_t(shapes::kGlinerLabels), 0.0f);
    if (hm_gliner(model_, static_cast<int64_t>(t), static_cast<int64_t>(words), ids.data(), wordsMask.data(),
                  scores.data()) != 1)
        throw ModelError(ModelError::Kind::run);
    requireFinite(scores);
    return scores;
}

} // namespace hushmark
