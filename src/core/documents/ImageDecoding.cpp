#include "core/documents/ImageDecoding.h"

#include "core/documents/DocumentReadError.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace hushmark::ImageText {

namespace {

[[noreturn]] void unreadable()
{
    throw DocumentReadError(DocumentReadError::Kind::unreadableFile);
}

enum class Kind { png, jpeg, heif };

std::optional<Kind> sniff(ByteView b)
{
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= sizeof png && std::memcmp(b.data(), png, sizeof png) == 0) return Kind::png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Kind::jpeg;
    if (b.size() >= 12 && std::memcmp(b.data() + 4, "ftyp", 4) == 0) {
        static const char* const brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
        for (const char* brand : brands)
            if (std::memcmp(b.data() + 8, brand, 4) == 0) return Kind::heif;
    }
    return std::nullopt;
}

QSize boundedSize(QSize size)
{
    if (std::max(size.width(), size.height()) <= maximumSide) return size;
    QSize scaled = size.scaled(maximumSide, maximumSide, Qt::KeepAspectRatio);
    return QSize(std::max(1, scaled.width()), std::max(1, scaled.height()));
}

QImage onWhite(const QImage& image)
{
    if (!image.hasAlphaChannel()) return image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    if (out.isNull()) unreadable();
    // Fully transparent pixels often carry black colour values, which would hide dark
    // text from recognition.
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(0, 0, image);
    return out;
}

// A progressive JPEG keeps every coefficient of the full image in memory however small
// it is decoded, so its pixel count is bounded like a full decode. Returns whether the
// first frame header is progressive, and its size.
struct JpegFrame {
    bool progressive = false;
    int64_t pixels = 0;
};

std::optional<JpegFrame> jpegFrame(ByteView b)
{
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return std::nullopt;
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) { ++i; continue; }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { i += 2; continue; }
        const size_t length = size_t(b[i + 2]) << 8 | b[i + 3];
        if (length < 2) return std::nullopt;
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof) {
            if (i + 9 > b.size()) return std::nullopt;
            const int64_t height = int64_t(b[i + 5]) << 8 | b[i + 6];
            const int64_t width = int64_t(b[i + 7]) << 8 | b[i + 8];
            const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            return JpegFrame{progressive, width * height};
        }
        if (marker == 0xDA) return std::nullopt;  // scan before any frame header
        i += 2 + length;
    }
    return std::nullopt;
}

// Qt refuses decodes above a process-wide allocation limit (128 MiB in Qt 6.4). A PNG
// is decoded at full size before it is scaled, and a JPEG at the nearest eighth above
// the target, so the limit is raised once to the full-decode bound: an 8,000 by 6,000
// photo still opens, a larger PNG is refused before anything is allocated.
void raiseAllocationLimit()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const int megabytes = int(maximumFullDecodePixels * 4 / (1024 * 1024));
        if (QImageReader::allocationLimit() < megabytes) QImageReader::setAllocationLimit(megabytes);
    });
}

QImage decodeWithQt(ByteView bytes, Kind kind)
{
    raiseAllocationLimit();
    if (kind == Kind::jpeg) {
        const auto frame = jpegFrame(bytes);
        if (!frame) unreadable();
        if (frame->progressive && frame->pixels > maximumFullDecodePixels) unreadable();
    }
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) unreadable();
    // Only the plugin the bytes were sniffed for: Qt's other formats never see the input.
    QImageReader reader(&buffer, kind == Kind::png ? "png" : "jpeg");
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) unreadable();
    // The scaled size applies before the orientation turn, which keeps the longer side.
    // Qt's allocation limit refuses a full PNG decode that would pass 256 MiB.
    if (boundedSize(size) != size) reader.setScaledSize(boundedSize(size));
    const QImage image = reader.read();
    if (image.isNull()) unreadable();
    return onWhite(image);
}

struct HeifContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct HeifImageFree {
    void operator()(heif_image* i) const { heif_image_release(i); }
};

// No side of a HEIF image (or of one of its grid tiles) may exceed the side of the
// largest square that fits the full-decode pixel limit.
constexpr int kMaximumHeifSide = 8192;
static_assert(int64_t(kMaximumHeifSide) * kMaximumHeifSide <= maximumFullDecodePixels);

QImage decodeHeif(ByteView bytes)
{
    std::unique_ptr<heif_context, HeifContextFree> context(heif_context_alloc());
    if (!context) unreadable();
    // Bounds every declared size, a grid's canvas included (libheif checks each side
    // against this), so a lying header cannot make it allocate gigabytes.
    heif_context_set_maximum_image_size_limit(context.get(), kMaximumHeifSide + 1);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code
        != heif_error_Ok)
        unreadable();
    if (heif_context_get_number_of_top_level_images(context.get()) != 1) unreadable();
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) unreadable();
    std::unique_ptr<heif_image_handle, HeifHandleFree> handle(rawHandle);
    // HEIF cannot be decoded at a reduced size: bound the full image before decoding.
    const int64_t width = heif_image_handle_get_width(handle.get());
    const int64_t height = heif_image_handle_get_height(handle.get());
    if (width < 1 || height < 1 || width * height > maximumFullDecodePixels) unreadable();

    heif_image* rawImage = nullptr;
    // Decoding applies the file's rotation and mirroring.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok)
        unreadable();
    std::unique_ptr<heif_image, HeifImageFree> image(rawImage);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || w < 1 || h < 1 || stride < w * 4) unreadable();
    QImage rgba(w, h, QImage::Format_RGBA8888);
    if (rgba.isNull()) unreadable();
    for (int y = 0; y < h; ++y) std::memcpy(rgba.scanLine(y), pixels + size_t(y) * size_t(stride), size_t(w) * 4);
    image.reset();
    QImage out = onWhite(rgba);
    rgba = QImage();
    const QSize bounded = boundedSize(out.size());
    if (bounded != out.size()) out = out.scaled(bounded, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return out;
}

} // namespace

QImage decode(ByteView bytes)
{
    const auto kind = sniff(bytes);
    if (!kind) unreadable();
    QImage image = *kind == Kind::heif ? decodeHeif(bytes) : decodeWithQt(bytes, *kind);
    if (image.isNull() || image.format() != QImage::Format_RGB32) unreadable();
    return image;
}

} // namespace hushmark::ImageText
