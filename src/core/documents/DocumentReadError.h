// The one failure of every import path (text files, images, PDFs, Word documents and
// the ZIP reader that Word export and the word-vector tables share). Each case carries
// the sentence the application shows.
#pragma once

#include "core/engine/UserError.h"

namespace hushmark {

class DocumentReadError final : public UserError {
public:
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

    explicit DocumentReadError(Kind kind);
    Kind kind() const { return kind_; }
    static const char* sentence(Kind kind);

    friend bool operator==(const DocumentReadError& a, const DocumentReadError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

} // namespace hushmark
