// The largest local detector: a span model that scores every run of up to 12 words
// against 13 labels named in a prompt; the best non-overlapping spans are kept.
#pragma once

#include "core/engine/ModelSpan.h"
#include "inference/LocalDetector.h"
#include "inference/detectors/ModelScorers.h"
#include "inference/detectors/Unigram.h"

#include <unicode/uversion.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace hushmark {

class GLiNER final : public LocalDetector {
public:
    // Opens "model_q4.onnx" and reads "tokenizer.json" of the model's folder; throws
    // ModelError (load, or invalid for a tokenizer of another shape) or the file's
    // read and parse errors.
    GLiNER(const std::filesystem::path& library, const std::filesystem::path& directory);
    // Throws ModelError.invalid when the tokenizer's added tokens do not give the
    // special tokens the ids of gliner::kSpecialTokens.
    GLiNER(std::unique_ptr<SpanScorer> model, Unigram tokenizer);
    ~GLiNER() override;

    // Throws ModelError.run when a word does not fit into one chunk or the model
    // fails; no spans are returned then.
    std::vector<ModelSpan> detect(std::u16string_view text) override;

    const std::vector<int64_t>& prompt() const { return prompt_; }

private:
    std::unique_ptr<icu::RegexPattern> words_;
    std::unique_ptr<SpanScorer> model_;
    Unigram tokenizer_;
    std::vector<int64_t> prompt_;
};

} // namespace hushmark
