// The alternative local detector: byte-level BPE tokens classified with BIOES labels
// of eight entity types in overlapping windows of 512 tokens.
#pragma once

#include "core/engine/ModelSpan.h"
#include "inference/LocalDetector.h"
#include "inference/detectors/ByteTokenizer.h"
#include "inference/detectors/ModelScorers.h"

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace hushmark {

class PrivacyFilter final : public LocalDetector {
public:
    // Reads "tokenizer.json", then opens "model_q4.onnx" (its weights lie beside it in
    // "model_q4.onnx_data"); throws ModelError, the pattern's compile error or the
    // file's read and parse errors.
    PrivacyFilter(const std::filesystem::path& library, const std::filesystem::path& directory);
    PrivacyFilter(std::unique_ptr<TokenScorer> model, ByteTokenizer tokenizer);

    // Throws ModelError when the text cannot be encoded or the model fails; nothing
    // found so far is returned then.
    std::vector<ModelSpan> detect(std::u16string_view text) override;

private:
    std::unique_ptr<TokenScorer> model_;
    ByteTokenizer tokenizer_;
};

} // namespace hushmark
