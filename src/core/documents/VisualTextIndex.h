// The texts of all pages of one picture document joined for a single protector call,
// and the way back: the protector's matches split into ranges per page, so that each
// page can be masked on its own.
#pragma once

#include "core/engine/Protection.h"
#include "core/engine/TextRange.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

class VisualTextIndex final {
public:
    // The text limit of the whole application, in UTF-16 code units.
    static constexpr int32_t maximumLength = 150'000;

    // Appends one page, after a blank line when both the text so far and the page hold
    // text. An empty page still gets its (empty) range. Throws
    // VisualExportError::tooMuchText, adding nothing, when the limit would be passed.
    void addPage(std::u16string_view pageText);

    // Protects the joined text once and returns, per page in order, the matches within
    // that page's text (relative to its start). A match across a page break is split
    // in one piece per page; what falls on the blank line between pages is dropped.
    // An empty text returns empty lists without calling the protector. Throws
    // VisualExportError::invalidRanges when the protection's ranges do not fit the text.
    std::vector<std::vector<TextRange>> redactions(const Protector& protect) const;

    const std::u16string& text() const { return text_; }
    const std::vector<TextRange>& pages() const { return pages_; }
    int32_t length() const { return int32_t(text_.size()); }

private:
    std::u16string text_;
    std::vector<TextRange> pages_;
};

} // namespace hushmark
