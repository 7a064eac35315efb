// Flattened export of a 20-page text PDF (A4, 40 lines of Helvetica per page, with
// names, e-mail addresses and IBANs) through VisualExport::write with the standard
// rules: two rendering passes, recognition of every page, protection, masks, writing.
// The process's peak resident memory is reported as the counter peak_rss_mb.
#include "core/documents/VisualExport.h"
#include "core/engine/Preferences.h"
#include "core/engine/PreferencesProtector.h"

#include "../tests/documents/VisualExportSupport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hushmark;

std::string twentyPages()
{
    const std::vector<std::string> names = {"Anna Keller", "Thomas Becker", "Laura Fischer", "Stefan Wagner",
                                            "Julia Hoffmann"};
    std::vector<testing::ContentPage> pages;
    int line = 0;
    for (int page = 0; page < 20; ++page) {
        std::vector<std::string> lines;
        for (int i = 0; i < 40; ++i, ++line) {
            const std::string& name = names[size_t(line) % names.size()];
            lines.push_back(std::to_string(line + 1) + ". " + name + " paid invoice " + std::to_string(10'000 + line)
                            + " from DE89 3704 0044 0532 0130 00, reply to "
                            + name.substr(0, name.find(' ')) + "@example.net");
        }
        pages.push_back({.width = 595, .height = 842, .content = testing::textLines(lines, 842, 10)});
    }
    return testing::contentPdf(pages);
}

void BM_VisualExportTwentyPagePdf(benchmark::State& state)
{
    const testing::ScratchFolder folder;
    const fs::path source = folder.write("letters.pdf", twentyPages());
    const fs::path destination = folder / "letters-protected.pdf";
    const Protector protect = preferencesProtector(Preferences::defaults());
    for (auto _ : state) {
        VisualExport::write(source, destination, protect);
        state.PauseTiming();
        state.counters["output_mb"] = double(fs::file_size(destination)) / (1 << 20);
        fs::remove(destination);
        state.ResumeTiming();
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_VisualExportTwentyPagePdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
