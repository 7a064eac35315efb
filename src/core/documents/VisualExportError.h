// The failures of visual export and of rendering a picture of a page. PDF import
// shares cannotRender, so opening a PDF can end with its sentence too.
#pragma once

#include "core/engine/UserError.h"

namespace hushmark {

namespace VisualExport {
// The most pages a flattened PDF copy may have.
inline constexpr int maximumPDFPages = 100;
} // namespace VisualExport

class VisualExportError final : public UserError {
public:
    enum class Kind {
        unmappedText,
        unsupportedType,
        invalidDestination,
        tooManyPages,
        tooMuchText,
        noRecognizableText,
        invalidRanges,
        cannotRender,
        cannotWrite,
    };

    explicit VisualExportError(Kind kind);
    // Only unmappedText names a page (counted from 1).
    static VisualExportError unmappedText(int pageNumber);

    Kind kind() const { return kind_; }
    int pageNumber() const { return pageNumber_; }
    static std::string sentence(Kind kind, int pageNumber = 0);

    friend bool operator==(const VisualExportError& a, const VisualExportError& b)
    {
        return a.kind_ == b.kind_ && a.pageNumber_ == b.pageNumber_;
    }

private:
    VisualExportError(Kind kind, int pageNumber);

    Kind kind_;
    int pageNumber_ = 0;
};

} // namespace hushmark
