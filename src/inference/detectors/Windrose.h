// The lightweight local detector: word and punctuation tokens tagged by a small model
// that also reads word vectors, in overlapping windows of 320 tokens.
#pragma once

#include "core/engine/ModelSpan.h"
#include "inference/LocalDetector.h"
#include "inference/detectors/ModelScorers.h"
#include "inference/detectors/WordVectors.h"

#include <unicode/uversion.h>

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace hushmark {

class Windrose final : public LocalDetector {
public:
    // Opens "tagger.int8.onnx" and reads "vectors.npz" of the model's folder; throws
    // ModelError.load, or the word vectors' file and archive errors.
    Windrose(const std::filesystem::path& library, const std::filesystem::path& directory);
    Windrose(std::unique_ptr<TokenScorer> model, std::shared_ptr<const WordVectors> vectors);
    ~Windrose() override;

    // Throws ModelError when the model fails; nothing found so far is returned then.
    std::vector<ModelSpan> detect(std::u16string_view text) override;

private:
    std::vector<float> classify(std::u16string_view text, const std::vector<TextRange>& tokens);

    std::unique_ptr<icu::RegexPattern> tokenizer_;
    std::unique_ptr<TokenScorer> model_;
    std::shared_ptr<const WordVectors> vectors_;
};

} // namespace hushmark
