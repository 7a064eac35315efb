/*
 * Packs words into model inputs and turns the scores that come back into spans. Packing, stepping
 * to the next chunk and choosing spans all count whole words, so a word's pieces are never split
 * between chunks. The functions keep no state: the caller passes each chunk's end on to find the
 * next start, and hands over ranges in the same word order as the scores.
 */
#include "inference/detectors/GlinerSpans.h"

#include "inference/ModelError.h"
#include "inference/detectors/DetectorText.h"

#include <algorithm>
#include <numeric>

namespace hushmark::gliner {

Chunk packChunk(const std::vector<int64_t>& prompt, const std::vector<std::vector<int64_t>>& pieces, size_t start)
{
    Chunk chunk;
    chunk.start = start;
    chunk.ids = prompt;
    chunk.wordsMask.assign(prompt.size(), 0);
    static const std::vector<int64_t> unknown = {kUnknownId};
    size_t end = start;
    while (end < pieces.size() && end - start < kChunkWords) {
        // Every word has at least one id, or its mask would land on the next word's.
        const std::vector<int64_t>& word = pieces[end].empty() ? unknown : pieces[end];
        if (chunk.ids.size() + word.size() > kChunkIds) break;
        chunk.ids.insert(chunk.ids.end(), word.begin(), word.end());
        // Numbers restart at 1 in each chunk: words of 2 and 1 pieces add the mask 1, 0, 2 after
        // the prompt's zeros.
        chunk.wordsMask.push_back(int64_t(end - start + 1));
        chunk.wordsMask.insert(chunk.wordsMask.end(), word.size() - 1, 0);
        ++end;
    }
    if (end == start) throw ModelError(ModelError::Kind::run);
    chunk.end = end;
    chunk.ids.push_back(kEndId);
    chunk.wordsMask.push_back(0);
    return chunk;
}

size_t nextChunkStart(const Chunk& chunk, size_t wordCount)
{
    if (chunk.end >= wordCount) return wordCount;
    const size_t back = chunk.end > kChunkOverlap ? chunk.end - kChunkOverlap : 0;
    // A chunk [0,200) is followed by one at 184. A short chunk [184,194) would step back to 178,
    // so start + 1 wins with 185 and the caller's loop always advances.
    return std::max(chunk.start + 1, back);
}

std::vector<ModelSpan> selectSpans(const std::vector<float>& scores, const std::vector<TextRange>& ranges)
{
    std::vector<size_t> candidates;
    for (size_t c = 0; c < scores.size(); ++c)
        if (scores[c] > 0) candidates.push_back(c);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](size_t a, size_t b) { return scores[a] > scores[b]; });

    const size_t words = ranges.size();
    std::vector<bool> taken(words, false);
    std::vector<ModelSpan> spans;
    for (const size_t c : candidates) {
        // Undoes the layout (first × 12 + extra words) × 13 + label: index 200 gives span 15 and
        // label 5, so first is 1 and last is 4.
        const size_t span = c / kLabelCount;
        const size_t first = span / kWidths;
        const size_t last = first + span % kWidths;
        // Widths that run past the chunk's last word have scores too, but no words to cover.
        if (last >= words) continue;
        if (std::any_of(taken.begin() + ptrdiff_t(first), taken.begin() + ptrdiff_t(last) + 1, [](bool t) { return t; }))
            continue;
        std::fill(taken.begin() + ptrdiff_t(first), taken.begin() + ptrdiff_t(last) + 1, true);
        spans.push_back({detectors::rangeUnion(ranges[first], ranges[last]), kLabels[c % kLabelCount].category});
    }
    return spans;
}

} // namespace hushmark::gliner
