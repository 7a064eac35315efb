// The own text of one PDF page, built from its word list so that every code unit
// keeps the box of its glyph: PDF import takes the text, visual export finds the
// rectangles of a match in it.
#pragma once

#include <QRectF>

#include <cstdint>
#include <string>
#include <vector>

namespace Poppler {
class Page;
}

namespace hushmark {

struct PdfPageText {
    static PdfPageText read(const Poppler::Page& page);

    // Words in reading order; a space where the PDF has one between words, a line feed
    // at the end of each line except the last.
    std::u16string text;
    // One entry per UTF-16 code unit of text (both units of a surrogate pair share the
    // glyph's box). Boxes are in page points (PageGeometry.h); the spaces and line
    // feeds added between words have a null box.
    std::vector<QRectF> boxes;
    // The line (counted from 0 in reading order) of each code unit.
    std::vector<int32_t> lines;

    // Holds a character other than white space, so the page counts as carrying text.
    bool hasVisibleText() const;
};

} // namespace hushmark
