/*
 * Finds entities by cutting the text into tokens, scoring them window by window with a model and
 * decoding each window into spans. detect() drives this: it matches all tokens once, then for each
 * window notes the line breaks, calls classify() for the scores and passes both to decodeWindow().
 * Spans of successive windows are appended as they come, so overlapping windows can report the
 * same entity twice.
 */
#include "inference/detectors/Windrose.h"

#include "core/engine/Unicode.h"
#include "inference/ModelError.h"
#include "inference/detectors/DetectorText.h"
#include "inference/detectors/InferenceScorers.h"
#include "inference/detectors/WindroseTagging.h"

#include <unicode/regex.h>

namespace hushmark {

Windrose::Windrose(std::unique_ptr<TokenScorer> model, std::shared_ptr<const WordVectors> vectors)
    : tokenizer_(detectors::compileTokenizer(windrose::kTokenPattern)),
      model_(std::move(model)),
      vectors_(std::move(vectors))
{
}

Windrose::Windrose(const std::filesystem::path& library, const std::filesystem::path& directory)
    : tokenizer_(detectors::compileTokenizer(windrose::kTokenPattern)),
      model_(std::make_unique<InferenceTokenScorer>(library, directory / "tagger.int8.onnx")),
      vectors_(std::make_shared<const WordVectors>(directory / "vectors.npz"))
{
}

Windrose::~Windrose() = default;

std::vector<float> Windrose::classify(std::u16string_view text, const std::vector<TextRange>& tokens)
{
    const size_t n = tokens.size();
    std::vector<int64_t> ids(n);
    std::vector<int64_t> characters(n * windrose::kCharacters);
    std::vector<std::u16string_view> words(n);
    for (size_t i = 0; i < n; ++i) {
        words[i] = text::slice(text, tokens[i]);
        ids[i] = windrose::wordId(words[i]);
        // Each token owns a fixed block of kCharacters ids: token 2 starts at index 40.
        windrose::characterIds(words[i], characters.data() + i * windrose::kCharacters);
    }
    const std::vector<float> features = vectors_->features(words);
    std::vector<float> scores = model_->predict(ids, characters, &features);
    // decodeWindow() reads kLabels floats per token without a length of its own, so a wrong count
    // has to stop here.
    if (scores.size() != n * windrose::kLabels) throw ModelError(ModelError::Kind::run);
    return scores;
}

std::vector<ModelSpan> Windrose::detect(std::u16string_view text)
{
    const std::vector<TextRange> tokens = detectors::matchRanges(*tokenizer_, text);
    std::vector<ModelSpan> spans;
    for (const detectors::Window& w : detectors::tokenWindows(tokens.size(), windrose::kWindow, windrose::kStep)) {
        // Ranges keep their offsets into the whole text, so the decoded spans need no shift
        // afterwards.
        const std::vector<TextRange> window(tokens.begin() + ptrdiff_t(w.start), tokens.begin() + ptrdiff_t(w.end));
        std::vector<bool> lineBreaks(window.size());
        for (size_t i = 0; i < window.size(); ++i) lineBreaks[i] = windrose::isLineBreak(text::slice(text, window[i]));
        const std::vector<float> scores = classify(text, window);
        for (ModelSpan& span : windrose::decodeWindow(scores.data(), window, lineBreaks)) spans.push_back(span);
    }
    return spans;
}

} // namespace hushmark
