// The entry of libhushmark-recognition.so: the module's functions behind statuses.
#include "reader/RecognitionModule.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/HeifDecoding.h"

#include <new>

namespace hushmark::RecognitionModule {
namespace {

// Runs the call and turns however it ends into a number, which check() in the reader turns back
// into an exception. A kind of value 3 travels as 2 + 3 = 5, so kinds never collide with done or
// outOfMemory.
template <typename Call>
int status(Call call)
{
    try {
        call();
        return done;
    } catch (const DocumentReadError& error) {
        return kindBase + int(error.kind());
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    } catch (...) {
        return kindBase + int(DocumentReadError::Kind::unreadableFile);
    }
}

const Functions functions{
    [](const QImage& image, double resolution, VisualOCR& out) {
        // The result is assigned only once recognition returns, so a failure leaves the caller's
        // object as it was.
        return status([&] { out = ImageText::recognize(image, resolution); });
    },
    [](const std::uint8_t* bytes, std::size_t size, QImage& out) {
        return status([&] { out = HeifDecoding::decode(ByteView(bytes, size)); });
    },
};

} // namespace
} // namespace hushmark::RecognitionModule

// C linkage keeps the name unmangled, as dlsym looks it up by the exact string in entryPoint;
// rename both together.
extern "C" __attribute__((visibility("default"))) const hushmark::RecognitionModule::Functions*
hushmark_recognition_module()
{
    return &hushmark::RecognitionModule::functions;
}
