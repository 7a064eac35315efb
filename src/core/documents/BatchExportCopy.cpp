// The in-process export step of a batch: the input parsed and its copy written by the
// exporter for its type. Kept apart from write() so that a program which runs the step
// elsewhere (the application uses the reader process) links none of the parsers.
#include "core/documents/BatchExport.h"

#include "core/documents/BatchExportTypes.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/VisualExport.h"
#include "core/documents/WordExport.h"
#include "core/engine/Unicode.h"
#include "core/files/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace hushmark::BatchExport {

namespace fs = std::filesystem;

namespace {

using Kind = Failure::Kind;

// Writes the bytes to a new file; never replaces or follows anything at the path.
void writeNewFile(const fs::path& file, std::string_view bytes)
{
    FileSystem::FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    int error = fd.valid() ? 0 : errno;
    for (std::size_t done = 0; error == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR) error = errno;
        if (n > 0) done += std::size_t(n);
    }
    if (fd.valid() && fd.close() != 0 && error == 0) error = errno;
    if (error != 0) throw FileSystem::fileError(error, file, "couldn\u2019t be saved");
}

void exportText(const fs::path& source, const fs::path& staged, const Protector& protect,
                const CancellationToken& cancel)
{
    const std::u16string text = DocumentReader::read(source);
    if (text.size() > std::size_t(textLimit)) throw Failure(Kind::oversizedText);
    cancel.check();
    const Protection protection = protect(text);
    writeNewFile(staged, text::toUtf8(protection.text));
}

void exportFile(Exporter exporter, const fs::path& source, const fs::path& staged, const Protector& protect,
                const CancellationToken& cancel)
{
    switch (exporter) {
    case Exporter::word: return WordExport::write(source, staged, protect, cancel);
    case Exporter::visual: return VisualExport::write(source, staged, protect, cancel);
    case Exporter::text: return exportText(source, staged, protect, cancel);
    }
}

} // namespace

void exportCopy(const fs::path& source, const fs::path& staged, const Protector& protect,
                const CancellationToken& cancel)
{
    const std::optional<OutputType> type = source.empty() ? std::nullopt : outputType(source);
    if (!type) throw Failure(Kind::unsupportedFile);
    // write() checks what the protector reports after the export.
    exportFile(type->exporter, source, staged, protect, cancel);
}

} // namespace hushmark::BatchExport
