// The last step of writing a protected copy into a folder the user chose: the finished
// file leaves its staging folder for the first free name "Protected.<ext>",
// "Protected-2.<ext>" … "Protected-10000.<ext>", and never takes the place of a file.
#pragma once

#include "core/engine/Cancellation.h"

#include <filesystem>
#include <string>

namespace hushmark::Publish {

inline constexpr int lastNumber = 10'000;

// Moves `from` to `to` unless a file (or a link, or anything) is at `to`: 0, or -1 with
// errno set (EEXIST when the name is taken).
using Rename = int (*)(const char* from, const char* to);
int renameNoReplace(const char* from, const char* to);

// The name tried at attempt `number` (1 to lastNumber).
std::string candidateName(int number, const std::string& extension);

// Moves the staged file into `folder` under the first free name and returns its path.
// Where the file system refuses the no-replace move (EINVAL), a hard link and the
// removal of the staged name do the same without ever replacing a file. Throws
// BatchExport::Failure writeFailed when all names are taken or the move fails, and
// Cancelled when the token is cancelled after a taken name.
std::filesystem::path protectedCopy(const std::filesystem::path& staged, const std::filesystem::path& folder,
                                    const std::string& extension, const CancellationToken& cancel,
                                    Rename rename = renameNoReplace);

} // namespace hushmark::Publish
