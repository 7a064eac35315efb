// What the whole application shares of batch export: the text limit that bounds every
// text it protects or restores, and the failures shown in the batch export sheet.
#pragma once

#include "engine/UserError.h"

#include <cstdint>

namespace hushmark::BatchExport {

// In UTF-16 code units; exactly this many is within the limit.
inline constexpr int32_t textLimit = 150'000;

class Failure final : public UserError {
public:
    enum class Kind { tooManyFiles, tooManyEntries, invalidFolder, unsupportedFile, oversizedText, writeFailed, modelUnavailable };

    explicit Failure(Kind kind);
    Kind kind() const { return kind_; }
    static const char* sentence(Kind kind);

private:
    Kind kind_;
};

} // namespace hushmark::BatchExport
