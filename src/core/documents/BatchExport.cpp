// Writing the protected copy of one batch input: checks, the staging folder, the
// export step, the model-failure check and the publication.
#include "core/documents/BatchExport.h"

#include "core/documents/BatchExportTypes.h"
#include "core/documents/Publish.h"
#include "core/files/FileSystem.h"
#include "core/files/StagingFolder.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace hushmark::BatchExport {

namespace fs = std::filesystem;

// Decides both whether a file can be exported and how: write() and exportCopy() refuse a file for
// which this returns nothing.
std::optional<OutputType> outputType(const fs::path& file)
{
    struct Entry {
        std::u16string_view input;
        const char* output;
        Exporter exporter;
    };
    // Keys are lower case and carry no dot, because the comparison below is exact. The output
    // extension can differ from the input: a jpg becomes a png, a csv becomes a txt.
    static constexpr std::array<Entry, 14> table = {{
        {u"docx", "docx", Exporter::word},
        {u"pdf", "pdf", Exporter::visual},
        {u"png", "png", Exporter::visual},
        {u"jpg", "png", Exporter::visual},
        {u"jpeg", "png", Exporter::visual},
        {u"heic", "png", Exporter::visual},
        {u"log", "log", Exporter::text},
        {u"md", "md", Exporter::text},
        {u"markdown", "md", Exporter::text},
        {u"txt", "txt", Exporter::text},
        {u"text", "txt", Exporter::text},
        {u"csv", "txt", Exporter::text},
        {u"tsv", "txt", Exporter::text},
        {u"json", "txt", Exporter::text},
    }};
    const std::u16string key = FileSystem::lowerExtension(file);
    if (key.empty()) return std::nullopt;
    for (const Entry& entry : table)
        if (entry.input == key) return OutputType{entry.output, entry.exporter};
    return std::nullopt;
}

namespace {

using Kind = Failure::Kind;

void checkSource(const fs::path& source)
{
    // lstat does not follow a link, so a link to a document is refused here like a folder or a
    // pipe.
    struct stat info{};
    if (::lstat(source.c_str(), &info) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int error = errno;
        throw FileSystem::fileError(error, source, "couldn\u2019t be read");
    }
    if (!S_ISREG(info.st_mode)) throw Failure(Kind::unsupportedFile);
}

void checkDestination(const fs::path& destination)
{
    if (destination.empty()) throw Failure(Kind::invalidFolder);
    struct stat info{};
    // Followed: a link to a folder is a fine destination.
    if (::stat(destination.c_str(), &info) != 0) {
        const int error = errno;
        throw FileSystem::fileError(error, destination, "couldn\u2019t be opened");
    }
    if (!S_ISDIR(info.st_mode)) throw Failure(Kind::invalidFolder);
}

} // namespace


fs::path write(const fs::path& source, const fs::path& destination, const Protector& protect,
               const CancellationToken& cancel, const ExportStep& step)
{
    cancel.check();
    const std::optional<OutputType> type = source.empty() ? std::nullopt : outputType(source);
    if (!type) throw Failure(Kind::unsupportedFile);
    checkSource(source);
    checkDestination(destination);

    // Created after the checks, so a refused input makes no folder. It must live until
    // protectedCopy() has returned, because the staged file lies inside it.
    const StagingFolder staging(destination);
    const fs::path staged = staging.path() / Publish::candidateName(1, type->extension);
    bool modelFailed = false;
    // Hands the exporter the unchanged result and notes on the side whether a warning reports the
    // model as unavailable. It refers to locals of this call, so a step must not keep it after
    // returning.
    const Protector verified = [&protect, &modelFailed](std::u16string_view text) {
        Protection protection = protect(text);
        for (const std::u16string& warning : protection.warnings)
            if (warning.starts_with(kModelUnavailablePrefix)) modelFailed = true;
        return protection;
    };
    try {
        step(source, staged, verified, cancel);
    } catch (...) {
        // Order of precedence: a cancellation first, then the model failure, and only then the
        // exporter's own error.
        cancel.check();
        if (modelFailed) throw Failure(Kind::modelUnavailable);
        throw;
    }
    cancel.check();
    // The step can finish normally although the model was missing for some text; such a copy must
    // not be published.
    if (modelFailed) throw Failure(Kind::modelUnavailable);
    // Done before publication, so the file already has its private mode when it appears in the
    // destination, whatever mode the step gave it.
    if (::chmod(staged.c_str(), 0600) != 0) {
        const int error = errno;
        throw FileSystem::fileError(error, staged, "couldn\u2019t be saved");
    }
    cancel.check();
    return Publish::protectedCopy(staged, destination, type->extension, cancel);
}

} // namespace hushmark::BatchExport
