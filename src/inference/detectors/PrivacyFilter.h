// The alternative local detector: byte-level BPE tokens classified with BIOES labels
// of eight entity types in overlapping windows of 512 tokens.
#pragma once

#include "engine/ModelSpan.h"
#include "inference/detectors/ByteTokenizer.h"
#include "inference/detectors/ModelScorers.h"

#include <memory>
#include <string_view>
#include <vector>

namespace hushmark {

class PrivacyFilter final {
public:
    PrivacyFilter(std::unique_ptr<TokenScorer> model, ByteTokenizer tokenizer);

    // Throws ModelError when the text cannot be encoded or the model fails; nothing
    // found so far is returned then.
    std::vector<ModelSpan> detect(std::u16string_view text);

private:
    std::unique_ptr<TokenScorer> model_;
    ByteTokenizer tokenizer_;
};

} // namespace hushmark
