// The one coordinate convention of rasters, recognised lines and PDF word boxes:
// origin at the top-left corner, y growing downwards. Recognised line boxes are
// normalised to 0…1 of the raster; PDF boxes are in page points, relative to the
// crop box with the page's rotation applied; masks are in raster pixels.
#pragma once

#include <QRectF>

namespace hushmark {

// A rectangle that can cover something: every edge finite, width and height above 0.
bool hasVisibleArea(const QRectF& rect);

} // namespace hushmark
