// Where the black masks of a protected picture go: whole recognised lines that a match
// touches, the exact lines of a match in a PDF page's own text, and the painting of
// the masks with a safety margin. Anything that cannot be placed with certainty fails
// with VisualExportError::unmappedText instead of leaving a match visible.
// Coordinates: top-left origin, y downwards (PageGeometry.h).
#pragma once

#include "core/documents/PageRaster.h"
#include "core/documents/PdfPageText.h"
#include "core/documents/TextRecognition.h"
#include "core/engine/TextRange.h"

#include <QRect>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace hushmark::MaskPlacement {

// One rectangle, in bitmap pixels, per recognised line that a match touches: the whole
// line, whatever the number of matches on it. `ranges` are relative to the recognised
// text and sorted by location. Page numbers count from 1.
std::vector<QRectF> rectangles(const VisualOCR& ocr, std::span<const TextRange> ranges, QRectF bounds,
                               int pageNumber);

// The rectangles, in bitmap pixels, of one match in a page's own text, one per text
// line it spans. `expected` is the text the match stands for; the page's text at the
// range must read the same once white space is ignored. `toPixels` maps page points to
// the bitmap. No rectangles when `expected` is empty or only white space.
std::vector<QRectF> nativeRectangles(const PdfPageText& page, const QTransform& toPixels, TextRange range,
                                     std::u16string_view expected, int pageNumber);

// The pixels one mask fills: the rectangle grown by max(0.18 × height, 3) on every
// side, widened to whole pixels and clipped to the bitmap; none when nothing is left.
std::optional<QRect> coverArea(const QRectF& rectangle, QSize bitmap);

// Paints the masks black, without anti-aliasing. Masks painted before a failure stay;
// the caller discards the bitmap.
void cover(VisualRaster& raster, std::span<const QRectF> rectangles, int pageNumber);

} // namespace hushmark::MaskPlacement
