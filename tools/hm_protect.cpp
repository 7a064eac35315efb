// Developer tool: protects UTF-8 text from standard input with the default preferences
// (or those of a settings file) and prints the protected text and every finding, so the
// engine can be tried and measured without the application. With --export it writes
// protected copies of files and folders into FOLDER, as the batch export sheet does,
// and prints one line per input file: its path, a tab, and the copy's name or the error,
// each with backslashes and control characters escaped (\\, \t, \n, \r, \xHH) so that
// a name holding a tab or a line feed cannot break the line apart. The copies are
// written by the reader process, as in the application, so this tool itself never
// loads the document parsers.
// With --detector, a local model installed under $XDG_DATA_HOME/Hushmark/Models adds its
// findings; a model that cannot be used gives the model-unavailable result, as in the
// application; a model this build has not pinned is refused. With --models it lists
// each detector and whether it is installed there or not pinned in this build.
//
//   hm_protect --models
//   hm_protect [--strict] [--settings FILE] [--detector NAME] < input.txt
//   hm_protect [--strict] [--settings FILE] [--detector NAME] --export FOLDER FILE_OR_FOLDER...
#include "core/documents/BatchExport.h"
#include "core/documents/IsolatedReader.h"
#include "core/engine/Preferences.h"
#include "core/engine/PreferencesProtector.h"
#include "core/engine/Unicode.h"
#include "core/settings/SettingsFile.h"
#include "inference/ModelRuntime.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

using namespace hushmark;

namespace {

const char* const kUsage =
    "usage: hm_protect --models\n"
    "       hm_protect [--strict] [--settings FILE] [--detector NAME] < input.txt\n"
    "       hm_protect [--strict] [--settings FILE] [--detector NAME] --export FOLDER FILE_OR_FOLDER...\n"
    "       NAME: standard, windrose, gliner or privacy\n";

Protector protectorFor(const Preferences& preferences, DetectorChoice choice)
{
    return preferencesProtector(preferences, [choice](std::u16string_view text) {
        try {
            return ModelRuntime::shared().detect(text, choice);
        } catch (const std::exception& e) {
            std::cerr << "hm_protect: " << e.what() << "\n";
            throw;
        }
    });
}

int protectInput(const Preferences& preferences, DetectorChoice choice)
{
    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const Protection p = protectorFor(preferences, choice)(text::fromUtf8(input));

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

// The report's form of a name or a sentence: one line, and no tab but the separator.
std::string escaped(std::string_view s)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\x";
                out += kHex[byte >> 4];
                out += kHex[byte & 0xF];
            } else {
                out += c;
            }
        }
    }
    return out;
}

// The reader process beside this tool as installed, or the one this build made.
std::filesystem::path readerProcess()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path reader = error ? std::filesystem::path() : IsolatedReader::locate(self.parent_path());
    return reader.empty() ? std::filesystem::path(HM_BUILD_READER) : reader;
}

// 0 when every file was saved, 1 when a file failed or the items could not be listed.
int exportItems(const Preferences& preferences, DetectorChoice choice, const std::filesystem::path& folder,
                const std::vector<std::filesystem::path>& items)
{
    std::vector<std::filesystem::path> files;
    try {
        files = BatchExport::files(items);
    } catch (const std::exception& e) {
        std::cerr << "hm_protect: " << e.what() << "\n";
        return 1;
    }
    if (files.empty()) std::cout << "No supported files found.\n";
    const Protector protect = protectorFor(preferences, choice);
    const std::filesystem::path reader = readerProcess();
    const BatchExport::ExportStep isolated = [&](const std::filesystem::path& source, const std::filesystem::path& staged,
                                                 const Protector& protector, const CancellationToken& cancel) {
        IsolatedReader::exportCopy(reader, source, staged, protector, cancel);
    };
    int failed = 0;
    for (const std::filesystem::path& file : files) {
        bool matched = false;
        const Protector noting = [&](std::u16string_view text) {
            Protection protection = protect(text);
            matched = matched || protection.count > 0;
            return protection;
        };
        std::cout << escaped(file.string()) << "\t";
        try {
            std::cout << escaped(BatchExport::write(file, folder, noting, CancellationToken(), isolated).filename().string())
                      << (matched ? "" : " \u00B7 No matches") << "\n";
        } catch (const std::exception& e) {
            ++failed;
            std::cout << "error: " << escaped(e.what()) << "\n";
        }
    }
    return failed == 0 ? 0 : 1;
}

// One line per detector: its name, a tab, and "installed", "not installed" or, for a
// model whose catalog entry this build has not pinned, "not pinned in this build".
int listModels()
{
    const ModelCatalog& catalog = ModelCatalog::builtIn();
    const std::set<DetectorChoice> installed = catalog.installed(defaultModelsRoot());
    for (DetectorChoice choice : kAllDetectorChoices) {
        const bool unpinned = choice != DetectorChoice::standard && !catalog.pinned(choice);
        std::cout << detector::raw(choice) << '\t'
                  << (unpinned                      ? "not pinned in this build"
                      : installed.contains(choice) ? "installed"
                                                   : "not installed")
                  << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--models") == 0) return listModels();
    Preferences preferences = Preferences::defaults();
    DetectorChoice choice = DetectorChoice::standard;
    std::optional<std::filesystem::path> exportFolder;
    std::vector<std::filesystem::path> items;
    for (int i = 1; i < argc; ++i) {
        if (exportFolder) {
            items.emplace_back(argv[i]);
        } else if (std::strcmp(argv[i], "--strict") == 0) {
            preferences.strict = true;
        } else if (std::strcmp(argv[i], "--settings") == 0 && i + 1 < argc) {
            try {
                preferences = SettingsFile::load(argv[++i]);
            } catch (const std::exception& e) {
                std::cerr << "hm_protect: " << e.what() << "\n";
                return 2;
            }
        } else if (std::strcmp(argv[i], "--detector") == 0 && i + 1 < argc &&
                   std::string_view(argv[i + 1]) == detector::raw(detector::fromRaw(argv[i + 1]))) {
            choice = detector::fromRaw(argv[++i]);
        } else if (std::strcmp(argv[i], "--export") == 0 && i + 1 < argc) {
            exportFolder = argv[++i];
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (choice != DetectorChoice::standard && !ModelCatalog::builtIn().pinned(choice)) {
        // Its files could never pass verification: nothing to check them against.
        std::cerr << "hm_protect: this build has no pinned copy of the " << detector::raw(choice)
                  << " model (see README: Pinning the local models)\n";
        return 2;
    }
    if (!exportFolder) return protectInput(preferences, choice);
    if (items.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    return exportItems(preferences, choice, *exportFolder, items);
}
