/*
 * Decides whether a page's text counts as text by searching for its first code point that is not
 * white space.
 */
#include "core/documents/PdfPageTextRules.h"

#include "core/engine/Unicode.h"

#include <unicode/utf16.h>

namespace hushmark::PdfPageTextRules {

bool carriesText(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        UChar32 c = text[i];
        // A surrogate without its partner is tested as it stands.
        if (U16_IS_LEAD(c) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1]))
            c = U16_GET_SUPPLEMENTARY(c, text[++i]);
        if (!text::isWhiteSpace(c)) return true;
    }
    return false;
}

} // namespace hushmark::PdfPageTextRules
