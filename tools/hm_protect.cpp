// Developer tool: protects UTF-8 text from standard input with the default preferences
// (or those of a settings file) and prints the protected text and every finding, so the
// engine can be tried and measured without the application. With --export it writes
// the protected copy of each file (text, Word, PDF or image) into a folder, through the
// same exporters the application uses, and prints where each copy went.
//
//   hm_protect [--strict] [--settings FILE] < input.txt
//   hm_protect [--strict] [--settings FILE] --export FOLDER FILE...
#include "documents/BatchExport.h"
#include "documents/DocumentReader.h"
#include "documents/FileError.h"
#include "documents/Publish.h"
#include "documents/StagingFolder.h"
#include "documents/VisualExport.h"
#include "documents/WordExport.h"
#include "engine/Preferences.h"
#include "engine/Redactor.h"
#include "engine/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using namespace hushmark;
namespace fs = std::filesystem;

namespace {

enum class Exporter { word, visual, text };

struct Output {
    std::string extension;
    Exporter exporter;
};

// The extension of the copy and the exporter, by the source's lower-cased extension.
std::optional<Output> outputFor(const fs::path& source)
{
    std::string extension = source.extension().string();
    if (extension.size() < 2) return std::nullopt;
    extension = text::toUtf8(text::lower(text::fromUtf8(extension.substr(1))));
    if (extension == "docx") return Output{"docx", Exporter::word};
    if (extension == "pdf") return Output{"pdf", Exporter::visual};
    if (extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "heic")
        return Output{"png", Exporter::visual};
    if (extension == "log") return Output{"log", Exporter::text};
    if (extension == "md" || extension == "markdown") return Output{"md", Exporter::text};
    if (extension == "txt" || extension == "text" || extension == "csv" || extension == "tsv" || extension == "json")
        return Output{"txt", Exporter::text};
    return std::nullopt;
}

void writeTextCopy(const fs::path& source, const fs::path& staged, const Protector& protect,
                   const CancellationToken& cancel)
{
    const std::u16string text = DocumentReader::read(source);
    if (text.size() > std::size_t(BatchExport::textLimit))
        throw BatchExport::Failure(BatchExport::Failure::Kind::oversizedText);
    cancel.check();
    const std::string bytes = text::toUtf8(protect(text).text);
    const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw fileError(errno, staged, "couldn\u2019t be saved");
    const bool complete = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    const int error = errno;
    ::close(fd);
    if (!complete) throw fileError(error ? error : EIO, staged, "couldn\u2019t be saved");
}

} // namespace

// Writes the protected copy of one file into `folder` as "Protected.<ext>" (or the first
// free numbered name), mode 0600, never over an existing file, and returns its path.
// The copy takes shape in a hidden staging folder inside `folder`.
fs::path exportFile(const fs::path& source, const fs::path& folder, const Protector& protect,
                    const CancellationToken& cancel = CancellationToken())
{
    const std::optional<Output> output = outputFor(source);
    if (!output) throw BatchExport::Failure(BatchExport::Failure::Kind::unsupportedFile);
    const StagingFolder staging(folder);
    const fs::path staged = staging.path() / ("Protected." + output->extension);
    switch (output->exporter) {
    case Exporter::word: WordExport::write(source, staged, protect, cancel); break;
    case Exporter::visual: VisualExport::write(source, staged, protect, cancel); break;
    case Exporter::text: writeTextCopy(source, staged, protect, cancel); break;
    }
    cancel.check();
    if (::chmod(staged.c_str(), 0600) != 0) throw fileError(errno, staged, "couldn\u2019t be saved");
    return Publish::protectedCopy(staged, folder, output->extension, cancel);
}

namespace {

int exportFiles(const fs::path& folder, const std::vector<fs::path>& files, const Protector& protect)
{
    int status = 0;
    for (const fs::path& file : files) {
        try {
            std::cout << file.string() << "\t" << exportFile(file, folder, protect).string() << "\n";
        } catch (const std::exception& e) {
            std::cerr << file.string() << "\t" << e.what() << "\n";
            status = 1;
        }
    }
    return status;
}

int protectInput(const Protector& protect)
{
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const std::u16string text = text::fromUtf8(input);
    const Protection p = protect(text);

    std::cout << text::toUtf8(p.text);
    if (!p.text.empty() && p.text.back() != u'\n') std::cout << "\n";
    std::cout << "---\n" << p.count << " match(es)\n";
    for (size_t i = 0; i < p.findings.size(); ++i) {
        const Finding& f = p.findings[i];
        const TextRange r = p.sourceRanges[i];
        std::cout << text::toUtf8(f.category) << "\t" << text::toUtf8(f.confidence) << "\t" << text::toUtf8(f.method)
                  << "\t" << r.location << "+" << r.length << "\t" << text::toUtf8(text::slice(p.text, p.ranges[i]))
                  << "\n";
    }
    for (const auto& w : p.warnings) std::cout << "warning: " << text::toUtf8(w) << "\n";
    return 0;
}

int usage()
{
    std::cerr << "usage: hm_protect [--strict] [--settings FILE] < input.txt\n"
                 "       hm_protect [--strict] [--settings FILE] --export FOLDER FILE...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Preferences preferences = Preferences::defaults();
    std::optional<fs::path> exportFolder;
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (exportFolder) {
            files.emplace_back(argv[i]);
        } else if (std::strcmp(argv[i], "--strict") == 0) {
            preferences.strict = true;
        } else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc) {
            try {
                preferences = Preferences::load(argv[++i]);
            } catch (const std::exception& e) {
                std::cerr << "hm_protect: " << e.what() << "\n";
                return 2;
            }
        } else if (std::strcmp(argv[i], "--export") == 0 && i + 1 < argc) {
            exportFolder = argv[++i];
        } else {
            return usage();
        }
    }
    if (exportFolder && files.empty()) return usage();

    const Protector protect = [&preferences](std::u16string_view text) {
        return Redactor::protect(text, preferences.rules, preferences.enabled, preferences.allowlist, {},
                                 preferences.formats, preferences.strict);
    };
    return exportFolder ? exportFiles(*exportFolder, files, protect) : protectInput(protect);
}
