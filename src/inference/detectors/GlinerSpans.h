// The pure parts of the GLiNER detector: the prompt that names the 13 labels, chunks
// of words packed behind it within the model's limits, and the greedy choice of
// non-overlapping spans from one chunk's scores.
#pragma once

#include "core/engine/Category.h"
#include "core/engine/ModelSpan.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hushmark::gliner {

inline constexpr std::u16string_view kWordPattern =
    u"[\\p{L}\\p{N}_]+(?:[-_][\\p{L}\\p{N}_]+)*|[^\\p{L}\\p{N}_\\s]";
inline constexpr int kWidths = 12;
inline constexpr int kLabelCount = 13;
inline constexpr size_t kChunkWords = 200;
inline constexpr size_t kChunkIds = 480;     // before the end id
inline constexpr size_t kChunkOverlap = 16;  // words
inline constexpr size_t kLongWordBytes = 501;
// The model takes at most this many tokens and words in one request; a chunk fits.
inline constexpr int64_t kModelTokens = 512;
inline constexpr int64_t kModelWords = 256;
static_assert(kChunkIds + 1 <= size_t(kModelTokens) && kChunkWords <= size_t(kModelWords));
inline constexpr int64_t kStartId = 1;
inline constexpr int64_t kEndId = 2;
inline constexpr int64_t kUnknownId = 3;
inline constexpr int64_t kLabelId = 250103;
inline constexpr int64_t kPromptEndId = 250104;

// The special tokens as the model's tokenizer file lists them among its added tokens,
// with the ids the model was trained with; a file that gives other ids belongs to
// another model.
struct SpecialToken {
    std::string_view content;
    int64_t id;
};
inline constexpr std::array<SpecialToken, 5> kSpecialTokens = {{
    {"[CLS]", kStartId},
    {"[SEP]", kEndId},
    {"[UNK]", kUnknownId},
    {"<<ENT>>", kLabelId},
    {"<<SEP>>", kPromptEndId},
}};

struct Label {
    std::u16string_view text;
    Category category;
};
inline constexpr std::array<Label, kLabelCount> kLabels = {{
    {u"person", Category::person},
    {u"organization", Category::organization},
    {u"email", Category::email},
    {u"phone number", Category::phone},
    {u"address", Category::address},
    {u"date", Category::date},
    {u"bank account", Category::iban},
    {u"credit card", Category::card},
    {u"ID number", Category::identifier},
    {u"URL", Category::url},
    {u"IP address", Category::ip},
    {u"money", Category::amount},
    {u"password", Category::secret},
}};

// One model input: the prompt, the pieces of words [start, end) and the end id.
struct Chunk {
    size_t start = 0;
    size_t end = 0;
    std::vector<int64_t> ids;
    std::vector<int64_t> wordsMask;  // the word's number (from 1) on its first piece, else 0
    size_t words() const { return end - start; }
};

// The chunk that begins at word `start`, given every word's pieces. Throws
// ModelError.run when not even the first word fits.
Chunk packChunk(const std::vector<int64_t>& prompt, const std::vector<std::vector<int64_t>>& pieces, size_t start);
// Where the chunk after this one begins; none (the word count) when it was the last.
size_t nextChunkStart(const Chunk& chunk, size_t wordCount);

// Spans of one chunk: scores holds words × kWidths × kLabelCount values; ranges are
// the chunk's word ranges. Positive scores only, highest first (earlier index on
// ties), no word taken twice.
std::vector<ModelSpan> selectSpans(const std::vector<float>& scores, const std::vector<TextRange>& ranges);

} // namespace hushmark::gliner
