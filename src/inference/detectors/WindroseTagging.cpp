/*
 * Prepares tokens for the tagger and turns its scores back into spans. wordId() and characterIds()
 * both reduce a run of line feeds to a single one, so its length never reaches the model.
 * decodeWindow() handles one window on its own, carrying only the previous token's state from step
 * to step.
 */
#include "inference/detectors/WindroseTagging.h"

#include "core/engine/Unicode.h"
#include "inference/detectors/DetectorText.h"

#include <unicode/utf16.h>
#include <zlib.h>

#include <cmath>

namespace hushmark::windrose {

bool isLineBreak(std::u16string_view token)
{
    return !token.empty() && token.front() == u'\n';
}

int64_t wordId(std::u16string_view token)
{
    const std::string bytes = text::toUtf8(text::lower(isLineBreak(token) ? u"\n" : token));
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size()));
    // The remainder is 0 to 29998; adding 1 keeps 0 out of the word ids.
    return int64_t(crc % kWordIds) + 1;
}

void characterIds(std::u16string_view token, int64_t* out)
{
    const std::u16string_view s = isLineBreak(token) ? u"\n" : token;
    int k = 0;
    for (size_t i = 0; i < s.size() && k < kCharacters; ++k) {
        UChar32 c;
        U16_NEXT(s.data(), i, s.size(), c);
        if (U_IS_SURROGATE(c)) c = 0xFFFD;  // a lone surrogate reads as the replacement character
        // U+20AC is 8364, and 8364 mod 64 is 44, giving 300. U+0000 becomes 256 and so stays
        // distinct from the padding 0.
        out[k] = (c >= 1 && c <= 255) ? c : 256 + c % 64;
    }
    for (; k < kCharacters; ++k) out[k] = 0;
}

std::vector<ModelSpan> decodeWindow(const float* scores, const std::vector<TextRange>& ranges,
                                    const std::vector<bool>& lineBreaks)
{
    std::vector<ModelSpan> spans;
    bool entity = false;  // the previous token of this window was an entity
    int previousType = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const float* s = scores + i * kLabels;
        // Subtracting the highest score keeps every exponential at 1 or below, so large scores
        // cannot overflow; the ratios stay the same.
        float top = s[0];
        for (int k = 1; k < kLabels; ++k) top = std::max(top, s[k]);
        std::array<float, kLabels> p;
        float sum = 0;
        for (int k = 0; k < kLabels; ++k) sum += p[size_t(k)] = std::exp(s[k] - top);

        int type = 0;
        for (int t = 1; t < int(kTypeCategories.size()); ++t)
            if (p[size_t(1 + 2 * t)] + p[size_t(2 + 2 * t)] > p[size_t(1 + 2 * type)] + p[size_t(2 + 2 * type)]) type = t;
        const float begin = p[size_t(1 + 2 * type)];
        const float inside = p[size_t(2 + 2 * type)];

        // The type's two labels together need a share of 0.6: begin 0.5 and inside 0.2 out of a
        // sum of 1 pass with 0.7. A line break always closes the entity.
        if (lineBreaks[i] || (begin + inside) / sum < 0.6f) {
            entity = false;
            previousType = 0;
            continue;
        }
        TextRange range = ranges[i];
        // Types are compared, not categories: neighbouring tokens of types 2 and 3 stay two spans
        // although both are addresses. With entity set, the last span is the one the previous
        // token produced or extended.
        if (entity && previousType == type && inside > begin) {
            range = detectors::rangeUnion(spans.back().range, range);
            spans.pop_back();
        }
        spans.push_back({range, kTypeCategories[size_t(type)]});
        entity = true;
        previousType = type;
    }
    return spans;
}

} // namespace hushmark::windrose
