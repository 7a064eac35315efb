// How the word list of a PDF page becomes its text, for both readers of word lists:
// Poppler-Qt's (PdfPageText) and Poppler's core one in the reader process (src/reader).
// The page's text ends with its last word: the line feed after it is dropped.
#pragma once

#include <string_view>

namespace hushmark::PdfPageTextRules {

// What follows a word: a line feed after the last word of a line, a space where the PDF
// has one after the word, else nothing (0).
constexpr char16_t after(bool lastOnLine, bool spaceAfter)
{
    return lastOnLine ? u'\n' : spaceAfter ? u' ' : char16_t(0);
}

// Holds a character other than white space, so the page counts as carrying text; a
// page without is recognised instead.
bool carriesText(std::u16string_view text);

} // namespace hushmark::PdfPageTextRules
