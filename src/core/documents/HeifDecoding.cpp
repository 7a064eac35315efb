#include "core/documents/HeifDecoding.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/ImageDecoding.h"

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace hushmark::HeifDecoding {

namespace {

[[noreturn]] void unreadable()
{
    throw DocumentReadError(DocumentReadError::Kind::unreadableFile);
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
static_assert(int64_t(kMaximumHeifSide) * kMaximumHeifSide <= ImageText::maximumFullDecodePixels);

} // namespace

QImage decode(ByteView bytes)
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
    if (width < 1 || height < 1 || width * height > ImageText::maximumFullDecodePixels) unreadable();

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
    return rgba;
}


} // namespace hushmark::HeifDecoding
