#include "app/Icons.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

// The resources live in a static library: register them before the first lookup.
static void registerResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

namespace hushmark::Icons {

namespace {

QString resourcePath(const QString& symbol)
{
    return QStringLiteral(":/icons/") + symbol + QStringLiteral(".svg");
}

// The SVGs are drawn in black; the tint replaces that colour and keeps the alpha.
QPixmap render(QSvgRenderer& renderer, int size, QColor tint)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), tint);
    return pixmap;
}

} // namespace

bool has(const QString& symbol)
{
    registerResources();
    return QFile::exists(resourcePath(symbol));
}

QIcon icon(const QString& symbol, QColor tint)
{
    if (!has(symbol)) return {};
    const QPalette palette = QApplication::palette();
    const QColor normal = tint.isValid() ? tint : palette.color(QPalette::Active, QPalette::ButtonText);
    QColor disabled = palette.color(QPalette::Disabled, QPalette::ButtonText);
    if (tint.isValid()) disabled = QColor(tint.red(), tint.green(), tint.blue(), 110);
    QIcon result;
    QSvgRenderer renderer(resourcePath(symbol));  // parsed once for every size and state
    for (int size : {14, 16, 20, 24, 32}) {
        result.addPixmap(render(renderer, size, normal), QIcon::Normal);
        result.addPixmap(render(renderer, size, disabled), QIcon::Disabled);
    }
    return result;
}

QIcon applicationIcon()
{
    registerResources();
    return QIcon(QStringLiteral(":/data/hushmark.svg"));
}

} // namespace hushmark::Icons
