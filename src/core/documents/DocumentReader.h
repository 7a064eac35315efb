// Turns one file the user chose into one text for protection: picks a reader by the
// file's extension, reads the whole file within a size limit, and applies one text
// limit and one blank-text rule to every type. Synchronous, on the caller's thread.
#pragma once

#include "core/documents/ImportLimits.h"
#include "core/engine/Cancellation.h"
#include "core/files/Bytes.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace hushmark::DocumentReader {

inline constexpr std::size_t maximumFileBytes = ImportLimits::maximumFileBytes;
inline constexpr std::size_t maximumTextBytes = ImportLimits::maximumTextBytes;

// The text of a text, image, PDF or Word file, unchanged (surrounding white space
// kept). Throws DocumentReadError; the extension is judged before the file is touched.
std::u16string read(const std::filesystem::path& file);

// Every byte of a regular file (symbolic links followed), read in pieces of at most
// 1 MiB and never more than maximumFileBytes + 1 bytes in all, so a file that grows
// while it is read is still cut off. The token is checked after every piece read.
// Throws DocumentReadError (unreadableFile or fileTooLarge) and Cancelled.
Bytes loadFile(const std::filesystem::path& file, const CancellationToken& cancel = CancellationToken());

} // namespace hushmark::DocumentReader
