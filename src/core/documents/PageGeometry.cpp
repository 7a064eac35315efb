/*
 * Tests the edges as well as the sides, since x plus width can overflow though both are finite.
 */
#include "core/documents/PageGeometry.h"

#include <cmath>

namespace hushmark {

bool hasVisibleArea(const QRectF& rect)
{
    const double values[] = {rect.left(), rect.top(), rect.right(), rect.bottom(), rect.width(), rect.height()};
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return rect.width() > 0 && rect.height() > 0;
}

} // namespace hushmark
