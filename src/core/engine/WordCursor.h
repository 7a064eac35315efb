// Word lookups for a planner that asks about positions in ascending order, as one that
// walks the digit runs or the line breaks does: the cursor moves forward through the
// index's words, a few words at a time, where TextIndex's own lookups search the whole
// list after more than a few. Any order of positions gives the right word; only the
// cost differs. Internal to the engine.
#pragma once

#include "core/engine/TextIndex.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hushmark::scan {

class WordCursor {
public:
    explicit WordCursor(const TextIndex& index) : words_(index.words()) {}

    const TextIndex::Word* startingAt(int32_t pos)
    {
        seek(pos);
        return next_ < words_.size() && words_[next_].start == pos ? &words_[next_] : nullptr;
    }
    const TextIndex::Word* endingAt(int32_t pos)
    {
        seek(pos);
        return next_ > 0 && words_[next_ - 1].end == pos ? &words_[next_ - 1] : nullptr;
    }

private:
    // Makes next_ the first word that starts at or after pos: forward by doubling steps,
    // then a binary search within the last step; from the first word after a move back.
    void seek(int32_t pos)
    {
        if (next_ > 0 && words_[next_ - 1].start >= pos) next_ = 0;
        size_t low = next_;  // every word before low starts before pos
        size_t step = 1;
        while (low < words_.size() && words_[low].start < pos) {
            const size_t probe = low + step;
            if (probe >= words_.size() || words_[probe].start >= pos) {
                ++low;
                break;
            }
            low = probe + 1;
            step *= 2;
        }
        // Now every word before low starts before pos; the answer lies below low + step.
        size_t high = std::min(low + step, words_.size());
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            if (words_[middle].start < pos) low = middle + 1;
            else high = middle;
        }
        next_ = low;
    }

    const std::vector<TextIndex::Word>& words_;
    size_t next_ = 0;
};

} // namespace hushmark::scan
