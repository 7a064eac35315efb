#include "RasterFixtures.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/ImageDecoding.h"
#include "core/documents/PageGeometry.h"
#include "core/documents/TextRecognition.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

namespace hushmark {
namespace {

using testing::fixture;
using Kind = DocumentReadError::Kind;

using testing::contains;
using testing::readFailure;

std::string utf8(std::u16string_view s)
{
    return QString::fromStdU16String(std::u16string(s)).toStdString();
}

const std::u16string_view cardTokens[] = {u"Maria Schneider", u"DE89 3704 0044 0532 0130 00",
                                          u"maria.schneider@example.com", u"Müllerstraße"};

TEST(ImageText, ReadsTheTextOfEveryImageType)
{
    for (const char* name : {"card.png", "card.jpg", "card.heic", "transparent.png", "rotated-exif6.jpg"}) {
        const QImage image = ImageText::decode(fixture(name));
        EXPECT_EQ(image.size(), QSize(900, 300)) << name;  // the EXIF turn is applied
        EXPECT_EQ(image.format(), QImage::Format_RGB32) << name;
        const VisualOCR ocr = ImageText::recognize(image);
        for (std::u16string_view token : cardTokens)
            EXPECT_TRUE(contains(ocr.text, token)) << name << ": " << utf8(token) << " in " << utf8(ocr.text);
    }
}

TEST(ImageText, PutsTransparentAreasOnWhite)
{
    // The fixture's transparent pixels hold black colour values.
    EXPECT_EQ(ImageText::decode(fixture("transparent.png")).pixel(5, 5), qRgb(255, 255, 255));
}

Bytes encoded(const QImage& image, const char* format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setCompression(1);
    EXPECT_TRUE(writer.write(image));
    return Bytes(data.begin(), data.end());
}

TEST(ImageText, ScalesLargeImagesToFourThousandPixels)
{
    QImage large(8000, 6000, QImage::Format_Grayscale8);
    large.fill(255);
    for (const char* format : {"png", "jpeg"})
        EXPECT_EQ(ImageText::decode(encoded(large, format)).size(), QSize(4000, 3000)) << format;
}

// A small real image whose header claims another size: the decoder sees a huge image
// and must refuse it or decode it scaled, without allocating its full size.
Bytes withClaimedSize(Bytes bytes, uint32_t width, uint32_t height)
{
    if (bytes[0] == 0x89) {  // PNG: IHDR data starts at 16, its CRC follows at 29
        for (int i = 0; i < 4; ++i) {
            bytes[16 + i] = uint8_t(width >> (24 - 8 * i));
            bytes[20 + i] = uint8_t(height >> (24 - 8 * i));
        }
        const uint32_t crc = crc32(0, bytes.data() + 12, 17);
        for (int i = 0; i < 4; ++i) bytes[29 + i] = uint8_t(crc >> (24 - 8 * i));
        return bytes;
    }
    for (size_t i = 2; i + 9 < bytes.size();) {  // JPEG: patch the frame header
        const uint8_t marker = bytes[i + 1];
        if (marker >= 0xC0 && marker <= 0xC2) {
            bytes[i + 5] = uint8_t(height >> 8), bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8), bytes[i + 8] = uint8_t(width);
            return bytes;
        }
        i += 2 + (size_t(bytes[i + 2]) << 8 | bytes[i + 3]);
    }
    ADD_FAILURE() << "no frame header";
    return bytes;
}

TEST(ImageText, RefusesOrScalesImagesThatClaimHugeSizes)
{
    QImage small(64, 64, QImage::Format_RGB32);
    small.fill(Qt::white);
    EXPECT_EQ(readFailure([&] { ImageText::decode(withClaimedSize(encoded(small, "png"), 30000, 30000)); }),
              Kind::unreadableFile);

    // A baseline JPEG streams, so it is decoded at a reduced size.
    const QImage jpeg = ImageText::decode(withClaimedSize(encoded(small, "jpeg"), 30000, 30000));
    EXPECT_EQ(jpeg.size(), QSize(4000, 4000));

    // A progressive one would hold all coefficients of the full size in memory.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    ASSERT_TRUE(writer.write(small));
    Bytes progressive(data.begin(), data.end());
    for (size_t i = 2; i + 1 < progressive.size(); ++i)  // the frame header is SOF2
        if (progressive[i] == 0xFF && progressive[i + 1] == 0xC2) {
            progressive[i + 5] = 30000 >> 8, progressive[i + 6] = 30000 & 0xFF;
            progressive[i + 7] = 30000 >> 8, progressive[i + 8] = 30000 & 0xFF;
            break;
        }
    EXPECT_EQ(readFailure([&] { ImageText::decode(progressive); }), Kind::unreadableFile);
}

TEST(ImageText, ChoosesTheDecoderByContentOnly)
{
    const Bytes png = fixture("card.png");
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"GIF named .png", fixture("gif-named.png")},
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"truncated PNG", Bytes(png.begin(), png.begin() + 100)},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8)},
        {"truncated HEIC", [] { auto b = fixture("card.heic"); b.resize(200); return b; }()},
        {"ftyp of another kind", {0, 0, 0, 16, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFailure([&] { ImageText::decode(c.bytes); }), Kind::unreadableFile) << c.name;
}

TEST(TextRecognition, JoinsLinesAndKeepsTheirRanges)
{
    const VisualOCR ocr = VisualOCR::fromLines({{u"ab", QRectF(0, 0, 1, 0.5)}, {u"😀x", QRectF(0, 0.5, 1, 0.5)}});
    EXPECT_EQ(ocr.text, u"ab\n😀x");
    ASSERT_EQ(ocr.lines.size(), 2u);
    EXPECT_EQ(ocr.lines[0].range, (TextRange{0, 2}));
    EXPECT_EQ(ocr.lines[1].range, (TextRange{3, 3}));
    EXPECT_TRUE(VisualOCR::fromLines({}).text.empty());
}

TEST(TextRecognition, ReadsColumnsAsSeparateLinesWithTheirBoxes)
{
    const VisualOCR ocr = ImageText::recognize(ImageText::decode(fixture("columns.png")));
    ASSERT_GE(ocr.lines.size(), 8u) << utf8(ocr.text);
    EXPECT_TRUE(contains(ocr.text, u"The quarterly report shows that the northern\noffice grew")) << utf8(ocr.text);
    EXPECT_TRUE(contains(ocr.text, u"Der Bericht zeigt")) << utf8(ocr.text);
    for (const RecognizedLine& line : ocr.lines) {
        const std::u16string_view text = std::u16string_view(ocr.text).substr(line.range.location, line.range.length);
        ASSERT_TRUE(hasVisibleArea(line.box)) << utf8(text);
        // Normalised with a top-left origin; no line crosses the gutter in the middle.
        EXPECT_TRUE(line.box.right() < 0.55 || line.box.left() > 0.55) << utf8(text);
        EXPECT_GE(line.box.top(), 0.05);
        EXPECT_LE(line.box.bottom(), 1.0);
    }
    // The first line of the left column is at the top of the image.
    EXPECT_LT(ocr.lines.front().box.top(), 0.2);
    EXPECT_LT(ocr.lines.front().box.right(), 0.5);
}

TEST(TextRecognition, GivesNothingForABlankImageAndFailsWithoutOne)
{
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const VisualOCR ocr = ImageText::recognize(blank);
    EXPECT_TRUE(ocr.text.empty());
    EXPECT_TRUE(ocr.lines.empty());
    EXPECT_EQ(readFailure([] { ImageText::recognize(QImage()); }), Kind::textRecognitionFailed);
}

TEST(TextRecognition, EachThreadUsesItsOwnEngine)
{
    const QImage image = ImageText::decode(fixture("card.png"));
    std::u16string texts[2];
    std::thread a([&] { texts[0] = ImageText::recognize(image).text; });
    std::thread b([&] { texts[1] = ImageText::recognize(image).text; });
    a.join();
    b.join();
    EXPECT_TRUE(contains(texts[0], u"Maria Schneider"));
    EXPECT_EQ(texts[0], texts[1]);
}

} // namespace
} // namespace hushmark
