// Text recognition and HEIF decoding in the reader process: loads the recognition
// module beside the reader on first use and calls into it. The module's path comes from
// the reader's own location, never from anything the input controls.
#include "core/documents/DocumentReadError.h"
#include "core/documents/HeifDecoding.h"
#include "core/documents/TextRecognition.h"
#include "reader/RecognitionModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <new>

namespace hushmark {
namespace {

// None when the module is missing or broken.
const RecognitionModule::Functions* module()
{
    static const RecognitionModule::Functions* const functions = []() -> const RecognitionModule::Functions* {
        std::error_code error;
        const std::filesystem::path reader = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error) return nullptr;
        const std::filesystem::path path = reader.parent_path() / RecognitionModule::fileName;
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        using Entry = const RecognitionModule::Functions* (*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, RecognitionModule::entryPoint));
        return entry ? entry() : nullptr;
    }();
    return functions;
}

// Throws what the module's call ended with.
void check(int status)
{
    if (status == RecognitionModule::done) return;
    if (status == RecognitionModule::outOfMemory) throw std::bad_alloc();
    const int kind = status - RecognitionModule::kindBase;
    if (kind < 0 || kind > int(DocumentReadError::Kind::wordBodyTooLarge))
        throw DocumentReadError(DocumentReadError::Kind::unreadableFile);
    throw DocumentReadError(DocumentReadError::Kind(kind));
}

} // namespace

VisualOCR ImageText::recognize(const QImage& image, double resolution)
{
    const RecognitionModule::Functions* functions = module();
    if (!functions) throw DocumentReadError(DocumentReadError::Kind::textRecognitionFailed);
    VisualOCR out;
    check(functions->recognize(image, resolution, out));
    return out;
}

QImage HeifDecoding::decode(ByteView bytes)
{
    const RecognitionModule::Functions* functions = module();
    if (!functions) throw DocumentReadError(DocumentReadError::Kind::unreadableFile);
    QImage out;
    check(functions->decodeHeif(bytes.data(), bytes.size(), out));
    return out;
}

} // namespace hushmark
