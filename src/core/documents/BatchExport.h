// The file side of exporting many documents at once: which files a choice of files and
// folders stands for, and the protected copy of one file written into the folder the
// user chose. Also what the whole application shares of it: the text limit that bounds
// every text it protects or restores, and the failures shown in the batch export sheet.
#pragma once

#include "core/documents/BatchExportFailure.h"
#include "core/engine/Cancellation.h"
#include "core/engine/Protection.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace hushmark::BatchExport {

// In UTF-16 code units; exactly this many is within the limit.
inline constexpr int32_t textLimit = 150'000;
// The most input files of one batch, and the most folder entries one listing looks at.
inline constexpr std::size_t maximumFiles = 250;
inline constexpr std::size_t maximumEntries = 20'000;

// Opens a folder for listing without following a link at its last component: a
// descriptor, or -1 with errno set. Replaceable so tests can refuse a folder (a test
// run as root reads every folder).
using OpenFolder = int (*)(const char* path);
int openFolder(const char* path);

// The input files of one batch: the chosen items in their order, each folder giving
// its exportable files (hidden names and links inside it left out, subfolders
// included) sorted by path, every file once, where it first appears. A chosen file is
// taken as it is; write() refuses what it cannot export.
// Throws Failure (tooManyFiles, tooManyEntries, invalidFolder), std::system_error for
// an entry whose kind cannot be read, or Cancelled; never returns a partial list.
std::vector<std::filesystem::path> files(const std::vector<std::filesystem::path>& items,
                                         const CancellationToken& cancel = CancellationToken(),
                                         OpenFolder open = openFolder);

// Writes the copy of one input file into `staged` with the exporter for its type (Word,
// visual or text export): the step of write() that parses the input. Throws
// Failure (unsupportedFile, oversizedText) and the readers' and exporters' own errors.
void exportCopy(const std::filesystem::path& source, const std::filesystem::path& staged, const Protector& protect,
                const CancellationToken& cancel = CancellationToken());

// How write() runs that step: exportCopy in this process by default (the default is
// taken where write() is called, so a caller that passes its own step links no parser);
// the application runs it in the reader process (IsolatedReader::exportCopy), bounded
// and killable.
using ExportStep = std::function<void(const std::filesystem::path& source, const std::filesystem::path& staged,
                                      const Protector& protect, const CancellationToken& cancel)>;

// Writes the protected copy of one input file into `destination` as "Protected.<ext>"
// (or the first free "Protected-N.<ext>", mode 0600) and returns its path. The copy
// takes shape in a hidden staging folder inside the destination that is always
// removed, so a failure or a cancellation leaves nothing behind and no file is ever
// replaced. Throws Failure, the readers' and exporters' own errors, std::system_error,
// or Cancelled; a protector that reports the local model unavailable fails the file
// with modelUnavailable whatever the exporter did.
std::filesystem::path write(const std::filesystem::path& source, const std::filesystem::path& destination,
                            const Protector& protect, const CancellationToken& cancel = CancellationToken(),
                            const ExportStep& step = ExportStep(exportCopy));

} // namespace hushmark::BatchExport
