/*
 * Turns text into spans by encoding it once and then scoring and decoding the tokens window by
 * window. Each window is decoded on its own, with no labels carried over from the one before.
 * Token ranges refer to the whole text, so spans need no shifting, and the overlap of two windows
 * can report the same place twice. Text without tokens never reaches the model.
 */
#include "inference/detectors/PrivacyFilter.h"

#include "inference/ModelError.h"
#include "inference/detectors/DetectorText.h"
#include "inference/detectors/InferenceScorers.h"
#include "inference/detectors/PrivacyLabels.h"

namespace hushmark {

PrivacyFilter::PrivacyFilter(const std::filesystem::path& library, const std::filesystem::path& directory)
    : tokenizer_(ByteTokenizer::read(directory / "tokenizer.json"))
{
    // Opened in the body so that the tokenizer, declared after model_, is read first and a bad
    // file throws before the model is loaded.
    model_ = std::make_unique<InferenceTokenScorer>(library, directory / "model_q4.onnx");
}

PrivacyFilter::PrivacyFilter(std::unique_ptr<TokenScorer> model, ByteTokenizer tokenizer)
    : model_(std::move(model)), tokenizer_(std::move(tokenizer))
{
}

std::vector<ModelSpan> PrivacyFilter::detect(std::u16string_view text)
{
    const std::vector<ByteTokenizer::Token> tokens = tokenizer_.encode(text);
    std::vector<ModelSpan> spans;
    for (const detectors::Window& w : detectors::tokenWindows(tokens.size(), privacy::kWindow, privacy::kStep)) {
        std::vector<int64_t> ids(w.size());
        std::vector<TextRange> ranges(w.size());
        for (size_t i = 0; i < w.size(); ++i) {
            ids[i] = tokens[w.start + i].id;
            ranges[i] = tokens[w.start + i].range;
        }
        const std::vector<int64_t> attention(w.size(), 1);
        const std::vector<float> scores = model_->predict(ids, attention, nullptr);
        // decode gets a bare pointer and reads kLabels scores per token, so the size must be
        // checked before.
        if (scores.size() != w.size() * privacy::kLabels) throw ModelError(ModelError::Kind::run);
        const std::vector<int> labels = privacy::decode(scores.data(), w.size());
        for (const ModelSpan& span : privacy::entities(text, labels, ranges)) spans.push_back(span);
    }
    return spans;
}

} // namespace hushmark
