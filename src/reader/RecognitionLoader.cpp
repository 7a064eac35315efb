// Text recognition and HEIF decoding in the reader process's documents module: loads
// the recognition module beside the reader on first use and calls into it.
#include "core/documents/DocumentReadError.h"
#include "core/documents/HeifDecoding.h"
#include "core/documents/TextRecognition.h"
#include "reader/RecognitionModule.h"
#include "reader/SiblingModule.h"

#include <new>

namespace hushmark {
namespace {

// None when the module is missing or broken.
const RecognitionModule::Functions* module()
{
    static const RecognitionModule::Functions* const functions = []() -> const RecognitionModule::Functions* {
        using Entry = const RecognitionModule::Functions* (*)();
        const auto entry = reinterpret_cast<Entry>(SiblingModule::entry(RecognitionModule::fileName, RecognitionModule::entryPoint));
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
