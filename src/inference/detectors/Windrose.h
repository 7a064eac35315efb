// The lightweight local detector: word and punctuation tokens tagged by a small model
// that also reads word vectors, in overlapping windows of 320 tokens.
#pragma once

#include "engine/ModelSpan.h"
#include "inference/detectors/ModelScorers.h"
#include "inference/detectors/WordVectors.h"

#include <unicode/uversion.h>

#include <memory>
#include <string_view>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace hushmark {

class Windrose final {
public:
    Windrose(std::unique_ptr<TokenScorer> model, std::shared_ptr<const WordVectors> vectors);
    ~Windrose();

    // Throws ModelError when the model fails; nothing found so far is returned then.
    std::vector<ModelSpan> detect(std::u16string_view text);

private:
    std::vector<float> classify(std::u16string_view text, const std::vector<TextRange>& tokens);

    std::unique_ptr<icu::RegexPattern> tokenizer_;
    std::unique_ptr<TokenScorer> model_;
    std::shared_ptr<const WordVectors> vectors_;
};

} // namespace hushmark
