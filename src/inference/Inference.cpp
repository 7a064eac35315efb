#include "inference/Inference.h"

#include "inference/ModelError.h"

#include <algorithm>
#include <cmath>

namespace hushmark {

namespace {

void requireFinite(const std::vector<float>& scores)
{
    if (!std::all_of(scores.begin(), scores.end(), [](float v) { return std::isfinite(v); }))
        throw ModelError(ModelError::Kind::run);
}

} // namespace

Inference::Inference(const std::filesystem::path& library, const std::filesystem::path& weights)
    : model_(hm_open(library.c_str(), weights.c_str()))
{
    if (!model_) throw ModelError(ModelError::Kind::load);
}

Inference::~Inference() { hm_close(model_); }

std::vector<float> Inference::predict(std::span<const int64_t> ids, std::span<const int64_t> auxiliary,
                                      const std::vector<float>* vectors)
{
    const std::size_t n = ids.size();
    const bool shaped = n >= 1 && n <= kMaxTokens && auxiliary.size() == (vectors ? n * kCharsPerToken : n) &&
                        (!vectors || vectors->size() == n * kVectorWidth);
    if (!shaped) throw ModelError(ModelError::Kind::invalid);

    std::vector<float> scores(n * (vectors ? kTaggerScores : kClassifierScores), 0.0f);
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
    const bool shaped = t >= 1 && t <= kMaxGlinerTokens && wordsMask.size() == t && words >= 1 && words <= kMaxWords;
    if (!shaped) throw ModelError(ModelError::Kind::invalid);

    std::vector<float> scores(words * kSpanWidths * kGlinerLabels, 0.0f);
    if (hm_gliner(model_, static_cast<int64_t>(t), static_cast<int64_t>(words), ids.data(), wordsMask.data(),
                  scores.data()) != 1)
        throw ModelError(ModelError::Kind::run);
    requireFinite(scores);
    return scores;
}

} // namespace hushmark
