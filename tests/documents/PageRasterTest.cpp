/*
 * Checks how PDF pages become bitmaps and whether text positions agree with the pixels drawn. PDFs
 * built in memory are opened as a PdfDocument, and each page then supplies its size, word boxes,
 * transform and rendering, which are compared with one another. Sizes outside the limits must be
 * refused with a cannotRender error, which visualFailure catches and reduces to its kind.
 */
#include "RasterFixtures.h"

#include "core/documents/PageGeometry.h"
#include "core/documents/PageRaster.h"
#include "core/documents/PdfDocument.h"
#include "core/documents/VisualExportError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hushmark {
namespace {

using testing::makePdf;
using testing::TestPdfPage;
using testing::view;

template <typename F>
VisualExportError::Kind visualFailure(F&& f)
{
    try {
        f();
    } catch (const VisualExportError& e) {
        return e.kind();
    }
    // Marks the test as failed whatever the caller compares; the value returned next only
    // completes the function and is not a kind that the tests here expect.
    ADD_FAILURE() << "no VisualExportError";
    return VisualExportError::Kind::cannotWrite;
}

TEST(PageRaster, LaysOutPagesAtBoundedResolution)
{
    struct Case {
        double width, height;
        int pixelWidth, pixelHeight;
    };
    // At 200 dpi a point is 200 / 72 pixels, so 595 points give 1652.8, rounded to 1653, and 842
    // give 2338.9, rounded to 2339. The cap scales both sides alike: 3000 becomes 3600 and 2000
    // becomes 2400.
    const Case cases[] = {
        {595, 842, 1653, 2339},     // A4 at 200 dpi
        {2000, 3000, 2400, 3600},   // longer side capped at 3,600 pixels: scale 1.2
        {14400, 100, 3600, 25},     // the largest page side that is drawn: scale 0.25
        {0.1, 0.1, 1, 1},           // never below one pixel
    };
    for (const Case& c : cases) {
        const auto layout = VisualPDFPage::layout(QSizeF(c.width, c.height));
        EXPECT_EQ(layout.pixelWidth, c.pixelWidth) << c.width << "x" << c.height;
        EXPECT_EQ(layout.pixelHeight, c.pixelHeight) << c.width << "x" << c.height;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit of 14,400 points is inclusive and holds for either side; zero and NaN are refused
    // as well.
    for (const QSizeF& bad : {QSizeF(14401, 100), QSizeF(100, 14401), QSizeF(0, 100), QSizeF(nan, 100)})
        EXPECT_EQ(visualFailure([&] { VisualPDFPage::layout(bad); }), VisualExportError::Kind::cannotRender);
}

TEST(PageRaster, WhiteBitmapsStayWithinTheirSideLimits)
{
    // A bitmap may have sides of up to 4000 pixels, more than the 3600 a page layout uses. The
    // pixel read below is the last one in the row, so the fill must reach the end.
    const VisualRaster raster = VisualRaster::white(4000, 1);
    EXPECT_EQ(raster.bounds(), QRectF(0, 0, 4000, 1));
    EXPECT_EQ(raster.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(raster.image.pixel(3999, 0), qRgb(255, 255, 255));
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {4001, 10}, {10, 4001}, {-1, -1}})
        EXPECT_EQ(visualFailure([&] { VisualRaster::white(w, h); }), VisualExportError::Kind::cannotRender);
}

TEST(PageRaster, PagesUseTheCropBoxAndTurnWithTheirRotation)
{
    struct Case {
        TestPdfPage page;
        QSizeF size;
    };
    // Quarter turns swap width and height, a half turn does not. The last case shows that the size
    // limit applies to the crop box: a page 14,401 points wide is accepted when its crop box is
    // 14,400 wide.
    const Case cases[] = {
        {{.width = 595, .height = 842}, QSizeF(595, 842)},
        {{.width = 595, .height = 842, .rotate = 90}, QSizeF(842, 595)},
        {{.width = 595, .height = 842, .rotate = 180}, QSizeF(595, 842)},
        {{.width = 595, .height = 842, .rotate = 270}, QSizeF(842, 595)},
        {{.width = 600, .height = 800, .cropBox = QRectF(50, 100, 300, 200)}, QSizeF(300, 200)},
        {{.width = 14401, .height = 200, .cropBox = QRectF(0, 0, 14400, 200)}, QSizeF(14400, 200)},
    };
    for (const Case& c : cases) {
        const PdfDocument document = PdfDocument::open(view(makePdf({c.page})));
        const VisualPDFPage page = document.page(0);
        EXPECT_NEAR(page.size().width(), c.size.width(), 0.01) << c.page.rotate;
        EXPECT_NEAR(page.size().height(), c.size.height(), 0.01) << c.page.rotate;
        const VisualRaster raster = page.render();
        // The size announced before rendering must be the size of the bitmap, as masks are placed
        // by the page's transform.
        EXPECT_EQ(raster.image.width(), page.pixelWidth());
        EXPECT_EQ(raster.image.height(), page.pixelHeight());
    }
    // Opening succeeds outside the lambda, so the refusal has to come from asking for the page.
    const PdfDocument tooWide = PdfDocument::open(view(makePdf({{.width = 14401, .height = 200}})));
    EXPECT_EQ(visualFailure([&] { tooWide.page(0); }), VisualExportError::Kind::cannotRender);
}

// Share of dark pixels inside a rectangle of the bitmap.
double darkShare(const QImage& image, const QRect& rect)
{
    // Bounds are inclusive, because QRect's right and bottom name the last column and row. The
    // rectangle must lie inside the image; an empty one gives 0 instead of a division by zero.
    int dark = 0, all = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x, ++all)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    return all ? double(dark) / all : 0;
}

// The word boxes and the rendered bitmap must share one space, also on turned pages
// and pages with an offset crop box: otherwise masks land beside the words.
TEST(PageRaster, WordBoxesLandOnTheirGlyphsInTheBitmap)
{
    // Wide letters with much ink fill enough of their boxes to pass the 0.2 threshold below. With
    // 12 letters per line, index 12 is the line feed.
    const std::vector<std::string> lines = {"MMMMMMMMMMMM", "WWWWWWWWWWWW"};
    const TestPdfPage pages[] = {
        {.width = 300, .height = 200, .lines = lines, .fontSize = 20},
        {.width = 300, .height = 200, .rotate = 90, .lines = lines, .fontSize = 20},
        {.width = 300, .height = 200, .rotate = 270, .lines = lines, .fontSize = 20},
        {.width = 600, .height = 500, .cropBox = QRectF(150, 120, 300, 200), .lines = lines, .fontSize = 20},
    };
    for (const TestPdfPage& layout : pages) {
        const PdfDocument document = PdfDocument::open(view(makePdf({layout})));
        const VisualPDFPage page = document.page(0);
        const PdfPageText text = page.text();
        ASSERT_EQ(text.text, u"MMMMMMMMMMMM\nWWWWWWWWWWWW");
        ASSERT_EQ(text.boxes.size(), text.text.size());
        EXPECT_EQ(text.lines.front(), 0);
        EXPECT_EQ(text.lines.back(), 1);
        EXPECT_FALSE(hasVisibleArea(text.boxes[12]));  // the line feed between the lines

        const VisualRaster raster = page.render();
        // Uniting with a null QRectF yields the other rectangle, so both can start empty and grow
        // glyph by glyph into the box of their line.
        QRectF first, second;
        for (size_t i = 0; i < text.text.size(); ++i) {
            if (!hasVisibleArea(text.boxes[i])) continue;
            (text.lines[i] == 0 ? first : second) |= text.boxes[i];
        }
        for (const QRectF& box : {first, second}) {
            // Rounding outwards can step over the edge of the bitmap; the intersection keeps the
            // pixel reads in darkShare within it.
            const QRect pixels = page.transform().mapRect(box).toAlignedRect().intersected(raster.image.rect());
            ASSERT_FALSE(pixels.isEmpty()) << layout.rotate;
            EXPECT_GT(darkShare(raster.image, pixels), 0.2) << layout.rotate;
        }
        // Everything dark on the page lies under the words' boxes.
        const QRect both = page.transform().mapRect(first | second).toAlignedRect().adjusted(-2, -2, 2, 2);
        // The words are painted white in a copy, with two pixels to spare for soft glyph edges, so
        // whatever is still dark must have been drawn away from its box. The grown rectangle may
        // leave the image, hence the contains test.
        QImage outside = raster.image.copy();
        for (int y = both.top(); y <= both.bottom(); ++y)
            for (int x = both.left(); x <= both.right(); ++x)
                if (outside.rect().contains(x, y)) outside.setPixel(x, y, qRgb(255, 255, 255));
        EXPECT_EQ(darkShare(outside, outside.rect()), 0.0) << layout.rotate;
    }
}

TEST(PageRaster, RendersTheSamePixelsEachTime)
{
    const PdfDocument document = PdfDocument::open(view(makePdf({{.width = 200, .height = 100, .lines = {"Ab 12"}}})));
    // Each side loads and renders the page anew; QImage compares the pixels, not the object.
    EXPECT_EQ(document.page(0).render().image, document.page(0).render().image);
}

TEST(PageRaster, VisibleAreaNeedsFiniteEdgesAndSize)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(hasVisibleArea(QRectF(0, 0, 1, 1)));
    EXPECT_TRUE(hasVisibleArea(QRectF(-5, -5, 0.5, 0.5)));
    // An infinite position fails just like an infinite size, and a negative width counts as no
    // area instead of being turned round.
    for (const QRectF& r : {QRectF(), QRectF(0, 0, 0, 1), QRectF(0, 0, 1, 0), QRectF(0, 0, -1, 1),
                            QRectF(0, 0, inf, 1), QRectF(inf, 0, 1, 1)})
        EXPECT_FALSE(hasVisibleArea(r)) << r.x() << "," << r.width();
}

} // namespace
} // namespace hushmark
