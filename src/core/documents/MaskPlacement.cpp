/*
 * Works out which pixels must turn black to hide matched text, and paints them. Rectangles come
 * about in two ways: a recognised line touched by a range is taken whole, while for a page's own
 * text the glyph boxes of the match are united line by line, after the text at the range has been
 * compared with the expected one. Both give bitmap pixels, the form cover() takes before adding
 * the margin and filling. A rectangle without area or a range that doesn't fit throws with the
 * page number, so no incomplete list is returned.
 */
#include "core/documents/MaskPlacement.h"

#include "core/documents/PageGeometry.h"
#include "core/documents/VisualExportError.h"
#include "core/engine/Unicode.h"

#include <QPainter>

#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>

namespace hushmark::MaskPlacement {

namespace {

[[noreturn]] void unmapped(int pageNumber)
{
    throw VisualExportError::unmappedText(pageNumber);
}

std::u16string withoutWhiteSpace(std::u16string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    // Goes by code points, so a surrogate pair is kept or dropped as a whole.
    for (const text::CodePoint c : text::codePoints(s))
        if (!text::isWhiteSpace(c.value)) out.append(s.substr(size_t(c.start), size_t(c.end - c.start)));
    return out;
}

// Half of a surrogate pair is no character by itself, so it counts as text and its box joins the
// mask.
bool isWhiteSpaceUnit(char16_t unit)
{
    return !U16_IS_SURROGATE(unit) && text::isWhiteSpace(unit);
}

} // namespace

std::vector<QRectF> rectangles(const VisualOCR& ocr, std::span<const TextRange> ranges, QRectF bounds,
                               int pageNumber)
{
    std::vector<QRectF> out;
    size_t cursor = 0;
    for (const RecognizedLine& line : ocr.lines) {
        while (cursor < ranges.size() && ranges[cursor].end() <= line.range.location) ++cursor;
        if (cursor == ranges.size()) break;
        if (ranges[cursor].location >= line.range.end()) continue;
        if (!hasVisibleArea(line.box)) unmapped(pageNumber);
        // Scales the normalised box to the bounds: x 0.25 in bounds that start at 10 and are 200
        // wide gives 60.
        out.emplace_back(bounds.x() + line.box.x() * bounds.width(), bounds.y() + line.box.y() * bounds.height(),
                         line.box.width() * bounds.width(), line.box.height() * bounds.height());
    }
    return out;
}

std::vector<QRectF> nativeRectangles(const PdfPageText& page, const QTransform& toPixels, TextRange range,
                                     std::u16string_view expected, int pageNumber)
{
    const std::u16string wanted = withoutWhiteSpace(expected);
    if (wanted.empty()) return {};
    // The sum is made in 64 bits so that it can't overflow. Boxes and lines are indexed by the
    // same UTF-16 unit as the text, so all three must be equally long.
    if (range.location < 0 || range.length < 0 || int64_t(range.location) + range.length > int64_t(page.text.size())
        || page.boxes.size() != page.text.size() || page.lines.size() != page.text.size())
        unmapped(pageNumber);
    const std::u16string_view selected = std::u16string_view(page.text).substr(size_t(range.location), size_t(range.length));
    // Guards against a range that has shifted against the text, which would mask the wrong words;
    // a line break in place of a space is accepted.
    if (withoutWhiteSpace(selected) != wanted) unmapped(pageNumber);

    // The glyphs of each text line of the match, united. White space is left out: the
    // spaces and line breaks between words have no glyph of their own. A line whose
    // glyphs have no area (zero-width glyphs, text outside the page) cannot be covered.
    std::vector<QRectF> out;
    bool open = false;
    int32_t currentLine = 0;
    QRectF united;
    auto close = [&] {
        if (!open) return;
        const QRectF pixels = toPixels.mapRect(united);
        // Tested in page points and again in pixels, since the transform could shrink or spoil a
        // good rectangle.
        if (!hasVisibleArea(united) || !hasVisibleArea(pixels)) unmapped(pageNumber);
        out.push_back(pixels);
        open = false;
    };
    for (int32_t i = range.location; i < range.end(); ++i) {
        if (isWhiteSpaceUnit(page.text[size_t(i)])) continue;
        if (open && page.lines[size_t(i)] != currentLine) close();
        if (!open) {
            open = true;
            currentLine = page.lines[size_t(i)];
            united = QRectF();
        }
        united = united.united(page.boxes[size_t(i)]);
    }
    // The last line has no line change after it, so it is added here.
    close();
    return out;
}

std::optional<QRect> coverArea(const QRectF& rectangle, QSize bitmap)
{
    // A rectangle 10 high gets a margin of 3, since 1.8 is too little; one 50 high gets 9.
    const double margin = std::max(0.18 * rectangle.height(), 3.0);
    const double left = std::max(std::floor(rectangle.left() - margin), 0.0);
    const double top = std::max(std::floor(rectangle.top() - margin), 0.0);
    const double right = std::min(std::ceil(rectangle.right() + margin), double(bitmap.width()));
    const double bottom = std::min(std::ceil(rectangle.bottom() + margin), double(bitmap.height()));
    // Written as a negation so that NaN, for which both comparisons are false, also gives none.
    if (!(right > left && bottom > top)) return std::nullopt;
    // From an origin and a size: QRect(QPoint, QPoint) counts its far edges in and
    // would leave the last row or column of a mask unpainted.
    return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void cover(VisualRaster& raster, std::span<const QRectF> rectangles, int pageNumber)
{
    QPainter painter(&raster.image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& rectangle : rectangles) {
        if (!hasVisibleArea(rectangle)) unmapped(pageNumber);
        const std::optional<QRect> area = coverArea(rectangle, raster.image.size());
        // A mask that lies wholly outside the bitmap is an error, not something to skip, because
        // its text would stay unmasked without notice.
        if (!area) unmapped(pageNumber);
        painter.fillRect(*area, Qt::black);
    }
}

} // namespace hushmark::MaskPlacement
