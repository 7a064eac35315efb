/*
 * Picks the best-scoring sequence of labels that forms well-built entities, then turns it into
 * trimmed text spans. decode carries the best total per label from token to token and remembers
 * each predecessor, which lets it walk back from the end. entities relies on that order: an end
 * label always follows a begin of its own type.
 */
#include "inference/detectors/PrivacyLabels.h"

#include "core/engine/Unicode.h"
#include "inference/detectors/DetectorText.h"

#include <limits>

namespace hushmark::privacy {
namespace {

constexpr bool isClosing(int label)
{
    const Tag tag = tagOf(label);
    return tag == Tag::outside || tag == Tag::end || tag == Tag::single;
}

// The closing label with the highest score; the lowest label among equal scores.
int bestClosing(const std::array<double, kLabels>& score)
{
    // Label 0 is taken without an isClosing test, so it must itself be a closing label.
    int best = 0;
    for (int j = 1; j < kLabels; ++j)
        if (isClosing(j) && score[size_t(j)] > score[size_t(best)]) best = j;
    return best;
}

} // namespace

std::vector<int> decode(const float* scores, size_t count)
{
    if (count == 0) return {};
    constexpr double impossible = -std::numeric_limits<double>::infinity();
    std::array<double, kLabels> previous;
    previous.fill(impossible);
    // Only label 0 can precede the first token. An inside or end label there totals minus
    // infinity, so no entity starts in its middle.
    previous[0] = 0;
    std::vector<std::array<uint8_t, kLabels>> from(count);

    for (size_t i = 0; i < count; ++i) {
        // Outside, begin and single labels may follow any closed state, so they share this one
        // predecessor.
        const int closing = bestClosing(previous);
        std::array<double, kLabels> next;
        for (int j = 0; j < kLabels; ++j) {
            int predecessor = closing;
            const Tag tag = tagOf(j);
            if (tag == Tag::inside || tag == Tag::end) {
                const int begin = labelOf(typeOf(j), Tag::begin);
                const int inside = labelOf(typeOf(j), Tag::inside);
                predecessor = previous[size_t(begin)] >= previous[size_t(inside)] ? begin : inside;
            }
            next[size_t(j)] = previous[size_t(predecessor)] + double(scores[i * kLabels + size_t(j)]);
            from[i][size_t(j)] = uint8_t(predecessor);
        }
        previous = next;
    }

    std::vector<int> labels(count);
    // The last label must close. If the first token scores begin 3 and single 2, and the second
    // end 2, inside 5 and outside 1, inside totals 8 but cannot finish; begin, end wins with 5
    // over single, outside with 3.
    int label = bestClosing(previous);
    for (size_t i = count; i-- > 0;) {
        labels[i] = label;
        label = from[i][size_t(label)];
    }
    return labels;
}

std::vector<ModelSpan> entities(std::u16string_view text, const std::vector<int>& labels,
                                const std::vector<TextRange>& ranges)
{
    std::vector<ModelSpan> spans;
    size_t start = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
        const Tag tag = tagOf(labels[i]);
        // Inside labels leave start alone, so at the end label it still points to the entity's
        // first token.
        if (tag == Tag::begin || tag == Tag::single) start = i;
        if (tag != Tag::end && tag != Tag::single) continue;
        // Searching the trimmed text inside the range finds it where the trim begins.
        const auto trimmed = text::contentRange(text, detectors::rangeUnion(ranges[start], ranges[i]));
        if (trimmed) spans.push_back({*trimmed, kTypeCategories[size_t(typeOf(labels[i]))]});
    }
    return spans;
}

} // namespace hushmark::privacy
