/*
 * Joins the texts of a document's pages into one string and carries matches found in it back to
 * the pages. addPage extends the string and the list of page ranges in step, and redactions relies
 * on both: it checks the protector's ranges, sorts them and cuts them at the page bounds.
 */
#include "core/documents/VisualTextIndex.h"

#include "core/documents/VisualExportError.h"

#include <algorithm>

namespace hushmark {

void VisualTextIndex::addPage(std::u16string_view pageText)
{
    const bool separated = !text_.empty() && !pageText.empty();
    // With pages "abc" and "de" the second starts at 3 + 2 = 5, so the stored ranges are {0, 3}
    // and {5, 2}.
    const int64_t start = int64_t(text_.size()) + (separated ? 2 : 0);
    if (start + int64_t(pageText.size()) > maximumLength)
        throw VisualExportError(VisualExportError::Kind::tooMuchText);
    if (separated) text_ += u"\n\n";
    text_ += pageText;
    pages_.push_back(TextRange{int32_t(start), int32_t(pageText.size())});
}

std::vector<std::vector<TextRange>> VisualTextIndex::redactions(const Protector& protect) const
{
    std::vector<std::vector<TextRange>> perPage(pages_.size());
    if (text_.empty()) return perPage;

    const Protection protection = protect(text_);
    std::vector<TextRange> ranges = protection.sourceRanges;
    const int64_t length = int64_t(text_.size());
    bool valid = protection.count >= 0 && size_t(protection.count) == ranges.size();
    for (const TextRange& range : ranges)
        valid = valid && range.location >= 0 && range.location < length && range.length > 0
                && int64_t(range.location) + range.length <= length;
    if (!valid) throw VisualExportError(VisualExportError::Kind::invalidRanges);

    // The page loop needs ascending starts: it stops at the first match that begins after the
    // page.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    size_t cursor = 0;
    for (size_t page = 0; page < pages_.size(); ++page) {
        const TextRange bounds = pages_[page];
        while (cursor < ranges.size() && ranges[cursor].end() <= bounds.location) ++cursor;
        // The scan starts at cursor without moving it, because a match may reach into the next
        // page. On pages {0, 3} and {5, 2} the match {2, 4} gives {2, 1} and {0, 1}.
        for (size_t i = cursor; i < ranges.size() && ranges[i].location < bounds.end(); ++i) {
            const int32_t start = std::max(ranges[i].location, bounds.location);
            const int32_t end = std::min(ranges[i].end(), bounds.end());
            if (end > start) perPage[page].push_back(TextRange{start - bounds.location, end - start});
        }
    }
    return perPage;
}

} // namespace hushmark
