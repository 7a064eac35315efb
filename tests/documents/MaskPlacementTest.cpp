/*
 * Checks the path from text ranges to black pixels. A range of matched text becomes one rectangle
 * per touched line, taken either from recognized lines whose boxes are fractions of the bitmap or
 * from a PDF page's own glyph boxes sent through a transform; the rectangle is then grown by a
 * margin to whole pixels and painted. A match or mask that cannot be placed must throw an
 * unmappedText error carrying the caller's page number, which the failing cases read through
 * unmappedPage.
 */
#include "core/documents/MaskPlacement.h"
#include "core/documents/VisualExportError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace hushmark {
namespace {

using Kind = VisualExportError::Kind;

// The page number of the unmappedText error that `f` throws; none when it succeeds.
std::optional<int> unmappedPage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VisualExportError& e) {
        // EXPECT does not stop here, so a wrong kind is reported and the page number is still
        // returned. Exceptions of other types pass through and fail the test that called.
        EXPECT_EQ(e.kind(), Kind::unmappedText);
        return e.pageNumber();
    }
    return std::nullopt;
}

// "Maria Schneider\nBerlin\nInvoice 42" on a bitmap of 1000 by 500 pixels.
VisualOCR threeLines(QRectF secondBox = QRectF(0.1, 0.3, 0.2, 0.1))
{
    // The lines start at offsets 0, 16 and 23, with line feeds at 15 and 22; the ranges in the
    // tests are counted from these.
    return VisualOCR::fromLines({{u"Maria Schneider", QRectF(0.1, 0.1, 0.5, 0.1)},
                                 {u"Berlin", secondBox},
                                 {u"Invoice 42", QRectF(0.1, 0.5, 0.4, 0.1)}});
}

const QRectF bitmap(0, 0, 1000, 500);

TEST(MaskPlacement, CoversEachTouchedRecognizedLineOnce)
{
    const VisualOCR ocr = threeLines();
    // The offsets below hold only for exactly this text, so a difference ends the test at once.
    ASSERT_EQ(ocr.text, u"Maria Schneider\nBerlin\nInvoice 42");
    // Fractions times the bitmap size: the first box (0.1, 0.1, 0.5, 0.1) on 1000 by 500 pixels
    // gives (100, 50, 500, 50).
    const QRectF first(100, 50, 500, 50), second(100, 150, 200, 50), third(100, 250, 400, 50);
    struct Case {
        const char* name;
        std::vector<TextRange> ranges;
        std::vector<QRectF> expected;
    };
    // A range is a start and a length. {6, 12} covers offsets 6 to 17, that is "Schneider", the
    // line feed and "Be", so it touches two lines. A touched line is covered over its full width,
    // and only once however many ranges meet it.
    const Case cases[] = {
        {"no match", {}, {}},
        {"two matches on one line", {{0, 5}, {6, 9}}, {first}},
        {"the line feed between two lines alone", {{15, 1}}, {}},
        {"the end of one line into the next", {{6, 12}}, {first, second}},
        {"a match on every line", {{0, 1}, {16, 6}, {23, 7}}, {first, second, third}},
        {"a long match and one inside it", {{0, 30}, {17, 1}}, {first, second, third}},
        {"the last line only", {{31, 2}}, {third}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskPlacement::rectangles(ocr, c.ranges, bitmap, 1), c.expected) << c.name;
}

TEST(MaskPlacement, RefusesATouchedLineWithoutAVisibleBox)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No width, no height and a left edge that is not a number: each leaves nothing that could be
    // painted.
    for (const QRectF& box : {QRectF(0.1, 0.3, 0, 0.1), QRectF(0.1, 0.3, 0.2, 0), QRectF(nan, 0.3, 0.2, 0.1)}) {
        const VisualOCR ocr = threeLines(box);
        // The bad box matters only when a range touches its line. The second set skips "Berlin",
        // so the same boxes still give two rectangles.
        const std::vector<TextRange> onSecond{{16, 2}}, elsewhere{{0, 5}, {23, 7}};
        EXPECT_EQ(unmappedPage([&] { MaskPlacement::rectangles(ocr, onSecond, bitmap, 4); }), 4);
        EXPECT_EQ(MaskPlacement::rectangles(ocr, elsewhere, bitmap, 4).size(), 2u);
    }
}

// "Maria Schneider\nBerlin": glyphs 10 points wide and 12 high, words separated by a
// space and a line feed that have no glyph, as a PDF page's word list gives them.
PdfPageText pageText()
{
    // Text, boxes and lines run in parallel, one entry per UTF-16 unit; each helper below pushes
    // to all three to keep the indices aligned.
    PdfPageText page;
    auto word = [&](std::u16string_view w, double x, double y, int32_t line) {
        for (char16_t c : w) {
            page.text.push_back(c);
            page.boxes.emplace_back(x, y, 10, 12);
            page.lines.push_back(line);
            x += 10;
        }
    };
    // White space gets an empty box, so it keeps its place in the text without adding to a mask.
    auto gap = [&](char16_t c, int32_t line) {
        page.text.push_back(c);
        page.boxes.emplace_back();
        page.lines.push_back(line);
    };
    word(u"Maria", 10, 20, 0);
    gap(u' ', 0);
    // x is 70 because five glyphs and the space take 10 points each from x = 10.
    word(u"Schneider", 70, 20, 0);
    gap(u'\n', 0);
    word(u"Berlin", 10, 40, 1);
    return page;
}

TEST(MaskPlacement, FindsTheLinesOfAMatchInAPagesOwnText)
{
    const PdfPageText page = pageText();
    ASSERT_EQ(page.text, u"Maria Schneider\nBerlin");
    const QTransform toPixels = QTransform::fromScale(2, 2);
    struct Case {
        const char* name;
        TextRange range;
        std::u16string expected;
        std::vector<QRectF> rectangles;
    };
    // White space may differ between the expected text and the page, but the other characters must
    // agree. "Schneider" spans x 70 to 160 and y 20 to 32 in points, which doubles to (140, 40,
    // 180, 24). With no visible character expected there is nothing to cover, so even a range
    // outside the text gives an empty list and no error.
    const Case cases[] = {
        {"one word", {6, 9}, u"Schneider", {QRectF(140, 40, 180, 24)}},
        {"two lines", {6, 16}, u"Schneider\nBerlin", {QRectF(140, 40, 180, 24), QRectF(20, 80, 120, 24)}},
        {"other line breaks and spaces", {0, 22}, u"Maria\nSchneider Berlin",
         {QRectF(20, 40, 300, 24), QRectF(20, 80, 120, 24)}},
        {"with the space before it", {5, 10}, u" Schneider", {QRectF(140, 40, 180, 24)}},
        {"only white space expected", {5, 1}, u" ", {}},
        {"nothing expected, range outside the text", {40, 5}, u"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskPlacement::nativeRectangles(page, toPixels, c.range, c.expected, 2), c.rectangles) << c.name;
}

TEST(MaskPlacement, RefusesAMatchItCannotFindInAPagesOwnText)
{
    PdfPageText zeroWidth = pageText();
    // Drawn without horizontal scale, every glyph of the line sits at one point.
    for (size_t i = 16; i < zeroWidth.boxes.size(); ++i) zeroWidth.boxes[i] = QRectF(10, 40, 0, 12);
    const QTransform toPixels = QTransform::fromScale(2, 2);
    struct Case {
        const char* name;
        const PdfPageText page;
        TextRange range;
        std::u16string expected;
    };
    // The first three fail on the text: {16, 7} ends at 23 while the page holds 22 units. The last
    // one matches the text, but its boxes have no area, so returning no rectangle would leave the
    // word uncovered unnoticed.
    const Case cases[] = {
        {"a different word", pageText(), {6, 9}, u"Schmidt"},
        {"one letter more", pageText(), {6, 9}, u"Schneiders"},
        {"beyond the text", pageText(), {16, 7}, u"Berlin"},
        {"zero-width glyphs", zeroWidth, {16, 6}, u"Berlin"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unmappedPage([&] { MaskPlacement::nativeRectangles(c.page, toPixels, c.range, c.expected, 7); }), 7)
            << c.name;
}

TEST(MaskPlacement, GrowsMasksByTheirMarginToWholePixelsWithinTheBitmap)
{
    const QSize size(100, 100);
    struct Case {
        const char* name;
        QRectF rectangle;
        std::optional<QRect> area;
    };
    // Edges are rounded outwards after the margin is added, then clipped. In the third case x runs
    // from 10.5 - 3 = 7.5 to 15.5 + 3 = 18.5, hence 7 to 19 and a width of 12. In the sixth the
    // rectangle starts at 101, beyond the bitmap, yet its margin reaches back to 98 and still
    // covers two columns.
    const Case cases[] = {
        {"10 high: 3 on each side", QRectF(10, 10, 20, 10), QRect(7, 7, 26, 16)},
        {"50 high: 9 on each side", QRectF(30, 20, 10, 50), QRect(21, 11, 28, 68)},
        {"fractions widen outwards", QRectF(10.5, 10.2, 5, 10), QRect(7, 7, 12, 17)},
        {"clipped at the top left", QRectF(-5, -5, 10, 10), QRect(0, 0, 8, 8)},
        {"clipped at the bottom right", QRectF(95, 95, 10, 10), QRect(92, 92, 8, 8)},
        {"only the margin inside", QRectF(101, 50, 5, 5), QRect(98, 47, 2, 11)},
        {"outside the bitmap", QRectF(200, 200, 10, 10), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskPlacement::coverArea(c.rectangle, size), c.area) << c.name;
}

TEST(MaskPlacement, PaintsExactlyTheMaskPixelsBlack)
{
    VisualRaster raster = VisualRaster::white(40, 30);
    const std::vector<QRectF> masks{QRectF(10, 10, 10, 10)};
    MaskPlacement::cover(raster, masks, 1);
    int black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The mask from 10 to 20 grows by 3 on each side to 7 up to, but not including, 23: 16
            // pixels each way.
            const bool inside = x >= 7 && x < 23 && y >= 7 && y < 23;
            const QRgb pixel = raster.image.pixel(x, y);
            EXPECT_EQ(pixel, inside ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << "," << y;
            black += pixel == qRgb(0, 0, 0);
        }
    EXPECT_EQ(black, 16 * 16);
}

TEST(MaskPlacement, RefusesMasksThatCoverNothing)
{
    for (const QRectF& mask : {QRectF(5, 5, 0, 10), QRectF(500, 5, 10, 10), QRectF(5, -100, 10, 10)}) {
        VisualRaster raster = VisualRaster::white(40, 30);
        // The first mask can be painted, so the error shows that one good mask does not make up
        // for another that covers nothing.
        const std::vector<QRectF> masks{QRectF(1, 1, 2, 2), mask};
        EXPECT_EQ(unmappedPage([&] { MaskPlacement::cover(raster, masks, 3); }), 3);
    }
}

} // namespace
} // namespace hushmark
