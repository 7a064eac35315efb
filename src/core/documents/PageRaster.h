// Pictures of pages at bounded size: the white bitmap that pages and images are drawn
// into, and how one PDF page maps onto it. Text recognition reads these bitmaps and
// visual export paints its masks into them (coordinates: PageGeometry.h).
#pragma once

#include "core/documents/PdfPageText.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <memory>

namespace Poppler {
class Page;
}

namespace hushmark {

// One opaque RGB bitmap (QImage::Format_RGB32), 1 to 4,000 pixels a side.
struct VisualRaster {
    static constexpr int maximumSide = 4000;

    QImage image;

    // A white bitmap; throws VisualExportError::cannotRender outside 1…maximumSide.
    static VisualRaster white(int width, int height);
    QRectF bounds() const { return QRectF(0, 0, image.width(), image.height()); }
};

// How one PDF page is rendered: its size in points and the pixel size of its bitmap.
// Owns the page; made by PdfDocument::page().
class VisualPDFPage final {
public:
    // Largest crop-box side, in points, of a page that is rendered.
    static constexpr double maximumPageSide = 14'400;
    // Rendering is at 200 pixels per inch, less where the longer side would pass this.
    static constexpr double maximumRenderedSide = 3'600;
    static constexpr double pixelsPerPoint = 200.0 / 72.0;

    struct Layout {
        QSizeF size;  // points, rotation applied
        int pixelWidth = 0;
        int pixelHeight = 0;
    };
    // The layout of a page of this size (crop box in points, rotation applied);
    // throws VisualExportError::cannotRender for sizes that cannot be drawn.
    static Layout layout(QSizeF size);

    // Throws VisualExportError::cannotRender when the page cannot be laid out.
    explicit VisualPDFPage(std::unique_ptr<Poppler::Page> page);
    VisualPDFPage(VisualPDFPage&&) noexcept;
    VisualPDFPage& operator=(VisualPDFPage&&) noexcept;
    ~VisualPDFPage();

    QSizeF size() const { return layout_.size; }
    int pixelWidth() const { return layout_.pixelWidth; }
    int pixelHeight() const { return layout_.pixelHeight; }
    // From page points (PdfPageText boxes) to bitmap pixels.
    QTransform transform() const;
    // Pixels per inch of the bitmap, for text recognition.
    double resolution() const { return 72.0 * layout_.pixelWidth / layout_.size.width(); }

    // The page drawn on white at its pixel size; throws VisualExportError::cannotRender.
    // The same page always renders to the same pixels.
    VisualRaster render() const;
    // The page's own text with a box per code unit.
    PdfPageText text() const;

    const Poppler::Page& page() const { return *page_; }

private:
    std::unique_ptr<Poppler::Page> page_;
    Layout layout_;
};

} // namespace hushmark
