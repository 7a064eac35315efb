// What the three detectors ask of their model: scores for one window of ids. The
// inference layer answers for the loaded model; tests answer from score tables, so
// every tokenizer, window and decoder rule is tested without a runtime.
#pragma once

#include <cstdint>
#include <vector>

namespace hushmark {

// Per-token label scores, row-major: n rows of the model's label count. With vectors,
// auxiliary holds 20 character ids per token; without, one attention value per token.
// Throws ModelError.
class TokenScorer {
public:
    virtual ~TokenScorer() = default;
    virtual std::vector<float> predict(const std::vector<int64_t>& ids, const std::vector<int64_t>& auxiliary,
                                       const std::vector<float>* vectors) = 0;
};

// Span scores of one chunk: words × 12 widths × 13 labels, row-major. The words mask
// holds each word's number (from 1) on its first piece and 0 elsewhere. Throws ModelError.
class SpanScorer {
public:
    virtual ~SpanScorer() = default;
    virtual std::vector<float> score(const std::vector<int64_t>& ids, const std::vector<int64_t>& wordsMask,
                                     int64_t words) = 0;
};

} // namespace hushmark
