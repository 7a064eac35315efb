#include "app/style/Icons.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>
#include <utility>
#include <vector>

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

// The symbols are drawn in black; the tint replaces that colour and keeps the alpha.
// Without a tint the drawing keeps its own colours. `pixels` is the size in device pixels.
QPixmap render(QSvgRenderer& renderer, QSize pixels, qreal ratio, QColor tint)
{
    QPixmap pixmap(pixels);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const QRectF area(0, 0, pixels.width() / ratio, pixels.height() / ratio);
    renderer.render(&painter, area);
    if (tint.isValid()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(area, tint);
    }
    return pixmap;
}

// Parses the SVG and draws each size and state only when it is first shown: a window
// holds dozens of icons, few of them ever shown in more than one size and state. Also
// spares Qt's SVG icon plugin, which would be loaded before the window could appear.
class TintedSymbol final : public QIconEngine {
public:
    TintedSymbol(QString path, QColor normal, QColor disabled)
        : path_(std::move(path)), normal_(normal), disabled_(disabled)
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return drawn(size, 1.0, mode); }

    // Asked for in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        return drawn(size, scale, mode);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, drawn(rect.size() * ratio, ratio, mode));
    }

    QIconEngine* clone() const override { return new TintedSymbol(path_, normal_, disabled_); }
    QString key() const override { return QStringLiteral("hushmark-tinted-symbol"); }

private:
    QPixmap drawn(QSize pixels, qreal ratio, QIcon::Mode mode)
    {
        if (pixels.isEmpty() || ratio <= 0) return {};
        const bool disabled = mode == QIcon::Disabled;
        for (const Drawing& d : drawn_)
            if (d.pixels == pixels && d.ratio == ratio && d.disabled == disabled) return d.pixmap;
        if (!renderer_) renderer_ = std::make_unique<QSvgRenderer>(path_);
        drawn_.push_back({pixels, ratio, disabled, render(*renderer_, pixels, ratio, disabled ? disabled_ : normal_)});
        return drawn_.back().pixmap;
    }

    struct Drawing {
        QSize pixels;
        qreal ratio;
        bool disabled;
        QPixmap pixmap;
    };

    QString path_;
    QColor normal_;
    QColor disabled_;
    std::unique_ptr<QSvgRenderer> renderer_;  // parsed on the first drawing
    std::vector<Drawing> drawn_;               // the few sizes and states asked for
};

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
    return QIcon(new TintedSymbol(resourcePath(symbol), normal, disabled));
}

QIcon applicationIcon()
{
    registerResources();
    return QIcon(new TintedSymbol(QStringLiteral(":/data/hushmark.svg"), QColor(), QColor()));
}

} // namespace hushmark::Icons
