/*
 * Finds labelled spans by splitting the text into words, turning each word into ids and scoring
 * the words in overlapping chunks behind one fixed prompt. The constructor builds that prompt
 * once, after checking the tokenizer, and detect only reads it. Word ranges and word pieces share
 * one index, which lets a chunk's word numbers lead back to places in the text.
 */
#include "inference/detectors/GLiNER.h"

#include "core/engine/Unicode.h"
#include "inference/ModelError.h"
#include "inference/detectors/DetectorText.h"
#include "inference/detectors/GlinerSpans.h"
#include "inference/detectors/InferenceScorers.h"

#include <unicode/regex.h>

#include <cmath>

namespace hushmark {

GLiNER::GLiNER(const std::filesystem::path& library, const std::filesystem::path& directory)
    : GLiNER(std::make_unique<InferenceSpanScorer>(library, directory / "model_q4.onnx"),
             Unigram::read(directory / "tokenizer.json"))
{
}

GLiNER::GLiNER(std::unique_ptr<SpanScorer> model, Unigram tokenizer)
    : words_(detectors::compileTokenizer(gliner::kWordPattern)),
      model_(std::move(model)),
      tokenizer_(std::move(tokenizer))
{
    // The prompt and chunks use the ids the model was trained with; the tokenizer file
    // must name the same ones, or it belongs to another model.
    for (const gliner::SpecialToken& token : gliner::kSpecialTokens)
        if (tokenizer_.addedToken(token.content) != token.id) throw ModelError(ModelError::Kind::invalid);

    // Each label adds the label id and then the ids of its words, tokenized one by one: "phone
    // number" gives kLabelId, the ids of "phone", then those of "number".
    prompt_.push_back(gliner::kStartId);
    for (const gliner::Label& label : gliner::kLabels) {
        prompt_.push_back(gliner::kLabelId);
        size_t i = 0;
        while (i < label.text.size()) {
            // find returns npos after the last space; min turns that into the end of the label, so
            // the last word is taken too and the loop then ends.
            const size_t space = std::min(label.text.find(u' ', i), label.text.size());
            if (space > i) {
                const std::vector<int64_t> ids = tokenizer_.ids(label.text.substr(i, space - i));
                prompt_.insert(prompt_.end(), ids.begin(), ids.end());
            }
            i = space + 1;
        }
    }
    prompt_.push_back(gliner::kPromptEndId);
}

// Defined here because the header only forward-declares RegexPattern, and unique_ptr needs the
// complete type to delete it.
GLiNER::~GLiNER() = default;

std::vector<ModelSpan> GLiNER::detect(std::u16string_view text)
{
    const std::vector<TextRange> words = detectors::matchRanges(*words_, text);
    std::vector<std::vector<int64_t>> pieces(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const std::u16string_view word = text::slice(text, words[i]);
        // A word of 501 or more UTF-8 bytes becomes a single unknown id, so it cannot overflow a
        // chunk, yet it keeps its place in the word count.
        pieces[i] = text::utf8Length(word) >= gliner::kLongWordBytes ? std::vector<int64_t>{gliner::kUnknownId}
                                                               : tokenizer_.ids(word);
    }

    std::vector<ModelSpan> spans;
    for (size_t start = 0; start < words.size();) {
        const gliner::Chunk chunk = gliner::packChunk(prompt_, pieces, start);
        const std::vector<float> scores = model_->score(chunk.ids, chunk.wordsMask, int64_t(chunk.words()));
        // selectSpans derives word and label numbers from score positions, so a result of another
        // size would be misread.
        if (scores.size() != chunk.words() * gliner::kWidths * gliner::kLabelCount) throw ModelError(ModelError::Kind::run);
        // A NaN would fail the positive-score test and vanish silently, and an infinity would
        // outrank real scores.
        for (const float s : scores)
            if (!std::isfinite(s)) throw ModelError(ModelError::Kind::run);
        const std::vector<TextRange> ranges(words.begin() + ptrdiff_t(chunk.start), words.begin() + ptrdiff_t(chunk.end));
        for (const ModelSpan& span : gliner::selectSpans(scores, ranges)) spans.push_back(span);
        start = gliner::nextChunkStart(chunk, words.size());
    }
    return spans;
}

} // namespace hushmark
