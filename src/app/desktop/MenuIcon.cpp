#include "app/desktop/MenuIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace hushmark::MenuIcon {

QPixmap pixmap(QColor ink)
{
    const qreal ratio = 2.0;
    QPixmap result(QSize(21, 18) * ratio);
    result.setDevicePixelRatio(ratio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn with the origin at the top left: each y is 18 minus the rectangle's
    // bottom-left y and height.
    QPainterPath square;
    square.addRoundedRect(QRectF(1, 1, 16, 16), 3.5, 3.5);
    painter.fillPath(square, ink);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(QRectF(4, 5, 8, 2), Qt::transparent);
    painter.fillRect(QRectF(6, 9, 11, 4), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(QRectF(17, 9, 4, 4), ink);
    return result;
}

} // namespace hushmark::MenuIcon
