// Protected copies of Word documents (.docx) that keep the body's structure and basic
// formatting: the body is rebuilt from a whitelist, its text protected once, every
// replacement written into the runs that held the match, and the result packed into a
// new minimal package. Nothing else of the source package reaches the copy.
#pragma once

#include "core/engine/Cancellation.h"
#include "core/engine/Protection.h"
#include "core/engine/UserError.h"
#include "core/files/Bytes.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace hushmark::WordExport {

struct FailureCases {
    enum class Kind { noSupportedText, unsafeXML, invalidProtection };

    static const char* sentence(Kind kind);
};
using Failure = KindError<FailureCases>;

// At most this many "<" in the main document part, which bounds the number of nodes.
inline constexpr std::size_t maximumTags = 200'000;

// Writes the protected copy of the .docx `source` to `destination`, which must not
// exist: it is created (mode 0600) only once the whole package is built, and never
// replaces a file. The protector runs once, on the body text.
// Throws DocumentReadError (reading the file and the package), Failure,
// BatchExport::Failure oversizedText, std::system_error (the destination exists or
// cannot be written) and Cancelled.
void write(const std::filesystem::path& source, const std::filesystem::path& destination, const Protector& protect,
           const CancellationToken& cancel = CancellationToken());

// The rebuilt, protected main document part (UTF-8) for the bytes of a source's main
// document part: what write() packs. Throws Failure, BatchExport::Failure and Cancelled.
std::string rebuild(ByteView part, const Protector& protect, const CancellationToken& cancel = CancellationToken());

} // namespace hushmark::WordExport
