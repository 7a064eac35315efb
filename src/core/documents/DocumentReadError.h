// The one failure of every import path (text files, images, PDFs, Word documents and
// the ZIP reader that Word export and the word-vector tables share). Each case carries
// the sentence the application shows.
#pragma once

#include "core/engine/UserError.h"

namespace hushmark {

struct DocumentReadErrorCases {
    enum class Kind {
        unsupportedType,
        unreadableFile,
        fileTooLarge,
        tooMuchText,
        emptyText,
        invalidTextEncoding,
        invalidPDF,
        lockedPDF,
        tooManyPDFPages,
        tooManyScannedPages,
        noPDFText,
        textRecognitionFailed,
        invalidDOCX,
        wordBodyTooLarge,
    };

    static const char* sentence(Kind kind);
};
using DocumentReadError = KindError<DocumentReadErrorCases>;

} // namespace hushmark
