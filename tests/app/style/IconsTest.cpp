// Symbols are drawn when first asked for: at the size asked for, in the tint of their
// state, and sharp on screens of higher density.
#include "app/style/AppStyle.h"
#include "app/style/Icons.h"

#include <QImage>
#include <QPixmap>
#include <QSet>

#include <gtest/gtest.h>

using namespace hushmark;

namespace {

// The colour of the most opaque pixel, and how many pixels show anything.
struct Ink {
    QColor strongest;
    int pixels = 0;
};

Ink inkOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    Ink ink;
    int alpha = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            ++ink.pixels;
            if (c.alpha() > alpha) {
                alpha = c.alpha();
                ink.strongest = c;
            }
        }
    }
    return ink;
}

} // namespace

TEST(Icons, SymbolsAreDrawnAtTheSizeAndInTheTintOfTheirState)
{
    const QColor tint(10, 120, 200);
    const QIcon folder = Icons::icon(QStringLiteral("folder"), tint);
    ASSERT_FALSE(folder.isNull());
    for (int size : {14, 16, 24, 40}) {
        const QPixmap normal = folder.pixmap(QSize(size, size), 1.0);
        EXPECT_EQ(normal.size(), QSize(size, size));
        EXPECT_EQ(normal.deviceIndependentSize(), QSizeF(size, size));
        const Ink ink = inkOf(normal);
        EXPECT_GT(ink.pixels, size) << size;
        EXPECT_EQ(ink.strongest.rgb(), tint.rgb()) << size;
    }
    // Twice the pixels on a screen of twice the density, for the same size on screen.
    const QPixmap dense = folder.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(dense.size(), QSize(32, 32));
    EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(16, 16));

    const Ink disabled = inkOf(folder.pixmap(QSize(16, 16), 1.0, QIcon::Disabled));
    // Stored premultiplied, a translucent tint comes back within rounding.
    EXPECT_NEAR(disabled.strongest.red(), tint.red(), 3);
    EXPECT_NEAR(disabled.strongest.green(), tint.green(), 3);
    EXPECT_NEAR(disabled.strongest.blue(), tint.blue(), 3);
    EXPECT_LT(disabled.strongest.alpha(), 255) << "a disabled symbol is fainter";

    EXPECT_TRUE(Icons::icon(QStringLiteral("no.such.symbol")).isNull());
}

TEST(Icons, TheApplicationIconKeepsItsColours)
{
    const QPixmap icon = Icons::applicationIcon().pixmap(QSize(104, 104), 1.0);
    ASSERT_EQ(icon.size(), QSize(104, 104));
    const QImage image = icon.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qAlpha(image.pixel(x, y)) == 255) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 2) << "drawn in its own colours, not in one tint";
}

TEST(Icons, TheStyleDrawsTheMenuBarsExtensionFromTheSymbols)
{
    AppStyle style;
    const QIcon extension = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_FALSE(extension.isNull());
    EXPECT_EQ(extension.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    EXPECT_FALSE(style.standardIcon(QStyle::SP_DialogOkButton).isNull()) << "the others are the platform's";
}
