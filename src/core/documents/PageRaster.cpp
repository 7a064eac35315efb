/*
 * Turns a PDF page into a bitmap on white whose size is fixed when the page object is built. The
 * constructor takes over the page and computes the layout; transform() and render() both take
 * their scales from it, so a box mapped by the one lies where the other draws its glyphs. Pages or
 * bitmaps of an unusable size, and failed renderings, throw cannotRender.
 */
#include "core/documents/PageRaster.h"

#include "core/documents/PageGeometry.h"
#include "core/documents/VisualExportError.h"

#include <QPainter>
#include <poppler-qt6.h>

#include <algorithm>
#include <cmath>

namespace hushmark {

namespace {

[[noreturn]] void cannotRender()
{
    throw VisualExportError(VisualExportError::Kind::cannotRender);
}

} // namespace

VisualRaster VisualRaster::white(int width, int height)
{
    if (width < 1 || height < 1 || width > maximumSide || height > maximumSide) cannotRender();
    VisualRaster raster{QImage(width, height, QImage::Format_RGB32)};
    // QImage reports a failed allocation as a null image, not by throwing.
    if (raster.image.isNull()) cannotRender();
    raster.image.fill(Qt::white);
    return raster;
}

VisualPDFPage::Layout VisualPDFPage::layout(QSizeF size)
{
    if (!hasVisibleArea(QRectF(QPointF(0, 0), size))) cannotRender();
    if (size.width() > maximumPageSide || size.height() > maximumPageSide) cannotRender();
    // Takes pixelsPerPoint unless the longer side would then exceed maximumRenderedSide; in that
    // case the scale is lowered until it just fits.
    const double scale = std::min(maximumRenderedSide / std::max(size.width(), size.height()), pixelsPerPoint);
    Layout out;
    out.size = size;
    // Rounding up, 10.2 pixels to 11, makes the real scale differ slightly between the axes, which
    // is why transform() and render() compute each axis from the pixel size.
    out.pixelWidth = std::max(1, int(std::ceil(size.width() * scale)));
    out.pixelHeight = std::max(1, int(std::ceil(size.height() * scale)));
    return out;
}

VisualPDFPage::VisualPDFPage(std::unique_ptr<Poppler::Page> page) : page_(std::move(page))
{
    if (!page_) cannotRender();
    // Poppler's page size is the crop box, already swapped for pages turned by 90 or 270
    // degrees: the same space as its rendering and its word boxes.
    layout_ = layout(page_->pageSizeF());
}

// Defaulted here because destroying the unique_ptr's page needs the complete Poppler::Page, which
// the Poppler header above supplies.
VisualPDFPage::VisualPDFPage(VisualPDFPage&&) noexcept = default;
VisualPDFPage& VisualPDFPage::operator=(VisualPDFPage&&) noexcept = default;
VisualPDFPage::~VisualPDFPage() = default;

QTransform VisualPDFPage::transform() const
{
    return QTransform::fromScale(layout_.pixelWidth / layout_.size.width(),
                                 layout_.pixelHeight / layout_.size.height());
}

VisualRaster VisualPDFPage::render() const
{
    VisualRaster raster = VisualRaster::white(layout_.pixelWidth, layout_.pixelHeight);
    // A point is 1/72 inch, so two pixels per point means 144 dots per inch.
    const double xres = 72.0 * layout_.pixelWidth / layout_.size.width();
    const double yres = 72.0 * layout_.pixelHeight / layout_.size.height();
    const QImage drawn = page_->renderToImage(xres, yres, 0, 0, layout_.pixelWidth, layout_.pixelHeight);
    if (drawn.isNull()) cannotRender();
    // Only a picture of the same size and format replaces the raster; any other is painted over
    // the white one, which fixes the size and format and fills transparent areas.
    if (drawn.size() == raster.image.size() && drawn.format() == QImage::Format_RGB32) {
        raster.image = drawn;
        return raster;
    }
    QPainter painter(&raster.image);
    painter.drawImage(0, 0, drawn);
    return raster;
}

PdfPageText VisualPDFPage::text() const
{
    return PdfPageText::read(*page_);
}

} // namespace hushmark
