// Turns one file the user chose into one text for protection: picks a reader by the
// file's extension, reads the whole file within a size limit, and applies one text
// limit and one blank-text rule to every type. Synchronous, on the caller's thread.
#pragma once

#include "core/documents/ImportLimits.h"
#include "core/engine/Cancellation.h"
#include "core/files/Bytes.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hushmark::DocumentReader {

inline constexpr std::size_t maximumFileBytes = ImportLimits::maximumFileBytes;
inline constexpr std::size_t maximumTextBytes = ImportLimits::maximumTextBytes;

enum class FileType { text, image, pdf, word };

// The type a file is read as, judged by its extension alone; none for an unsupported one.
std::optional<FileType> fileType(const std::filesystem::path& file);

// The text of a text, image, PDF or Word file, unchanged (surrounding white space
// kept). Throws DocumentReadError; the extension is judged before the file is touched.
std::u16string read(const std::filesystem::path& file);

// Every byte of a regular file (symbolic links followed), read in pieces of at most
// 1 MiB and never more than maximumFileBytes + 1 bytes in all, so a file that grows
// while it is read is still cut off. The token is checked after every piece read.
// Throws DocumentReadError (unreadableFile or fileTooLarge) and Cancelled.
Bytes loadFile(const std::filesystem::path& file, const CancellationToken& cancel = CancellationToken());

// The rules every type's text meets last: throws DocumentReadError tooMuchText past
// maximumTextBytes of UTF-8, emptyText when it holds only white space.
void checkText(std::u16string_view text);

} // namespace hushmark::DocumentReader
