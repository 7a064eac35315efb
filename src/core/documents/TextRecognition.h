// Local text recognition (Tesseract, English and German) of one bitmap: the lines it
// reads with their boxes. PDF and image import take the text; visual export masks the
// boxes of the lines that hold a match.
#pragma once

#include "core/engine/TextRange.h"

#include <QImage>
#include <QRectF>

#include <string>
#include <utility>
#include <vector>

namespace hushmark {

struct RecognizedLine {
    TextRange range;  // of the line within VisualOCR::text, without its line feed
    QRectF box;       // normalised to 0…1 of the bitmap, top-left origin (PageGeometry.h)
};

struct VisualOCR {
    // The lines joined by single line feeds, in the order recognition read them.
    std::u16string text;
    std::vector<RecognizedLine> lines;

    static VisualOCR fromLines(const std::vector<std::pair<std::u16string, QRectF>>& lines);
};

namespace ImageText {

// Resolution assumed for an image file; rendered PDF pages pass their own.
inline constexpr double imageResolution = 300;

// Reads every text line of the bitmap. A bitmap without text gives an empty result.
// Throws DocumentReadError textRecognitionFailed when recognition cannot run.
// Each thread keeps its own engine, so calls may run side by side.
VisualOCR recognize(const QImage& image, double resolution = imageResolution);

} // namespace ImageText

} // namespace hushmark
