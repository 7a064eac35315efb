// The failures a batch export shows for one file or for the whole choice, each with its
// sentence. Apart from the exporter so that the last step of publishing a copy can
// report them without the exporter.
#pragma once

#include "core/engine/UserError.h"

namespace hushmark::BatchExport {

struct FailureCases {
    enum class Kind { tooManyFiles, tooManyEntries, invalidFolder, unsupportedFile, oversizedText, writeFailed, modelUnavailable };

    static const char* sentence(Kind kind);
};
using Failure = KindError<FailureCases>;

} // namespace hushmark::BatchExport
