// Batch export of a mixed folder through BatchExport::files and BatchExport::write with
// the standard rules, as the batch export sheet runs it: in every 20 files, 11 text
// files (letters with names, e-mail addresses and IBANs), 8 one-page text PDFs (A6)
// and one scan (alternately a scanned A4 page and a photographed card as JPEG).
// Counters: peak_rss_mb (the process's peak so far, so the 100-file run shows whether
// the peak grew beyond the 25-file run's), rss_growth_mb (resident memory after the
// batch less before it) and files_per_second.
#include "core/documents/BatchExport.h"
#include "core/documents/IsolatedReader.h"
#include "core/engine/Preferences.h"
#include "core/engine/PreferencesProtector.h"

#include "../tests/documents/VisualExportSupport.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hushmark;

const std::vector<std::string> kNames = {"Anna Keller", "Thomas Becker", "Laura Fischer", "Stefan Wagner",
                                         "Julia Hoffmann"};

std::string letter(int n)
{
    std::string out;
    for (int line = 0; line < 30; ++line) {
        const std::string& name = kNames[size_t(n + line) % kNames.size()];
        out += "Dear " + name + ", invoice " + std::to_string(10'000 + n * 30 + line)
               + " was paid from DE89 3704 0044 0532 0130 00; reply to " + name.substr(0, name.find(' '))
               + "@example.net.\n";
    }
    return out;
}

std::string textPdf(int n)
{
    std::vector<std::string> lines;
    for (int line = 0; line < 14; ++line) {
        const std::string& name = kNames[size_t(n + line) % kNames.size()];
        lines.push_back(name + " paid " + std::to_string(100 + line) + " EUR, "
                        + name.substr(0, name.find(' ')) + "@example.net");
    }
    return testing::contentPdf({{.width = 298, .height = 420, .content = testing::textLines(lines, 420, 9)}});
}

// The folder of `count` inputs described above.
void fill(const testing::ScratchFolder& folder, int count)
{
    fs::create_directory(folder / "in");
    for (int i = 0; i < count; ++i) {
        const std::string stem = "in/" + std::to_string(1000 + i);
        const int kind = i % 20;
        if (kind < 11) {
            folder.write(stem + ".txt", letter(i));
        } else if (kind < 19) {
            folder.write(stem + ".pdf", textPdf(i));
        } else {
            const bool photo = (i / 20) % 2 == 1;
            const Bytes scan = testing::fixture(photo ? "card.jpg" : "scanned.pdf");
            folder.write(stem + (photo ? ".jpg" : ".pdf"), std::string(scan.begin(), scan.end()));
        }
    }
}

double residentMb()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1 << 20);
}

void BM_BatchExportMixedFolder(benchmark::State& state)
{
    const int count = int(state.range(0));
    const testing::ScratchFolder folder;
    fill(folder, count);
    fs::create_directory(folder / "out");
    const Protector protect = preferencesProtector(Preferences::defaults());
    for (auto _ : state) {
        const double before = residentMb();
        int failed = 0;
        for (const fs::path& file : BatchExport::files({folder / "in"})) {
            try {
                BatchExport::write(file, folder / "out", protect);
            } catch (const std::exception&) {
                ++failed;
            }
        }
        state.PauseTiming();
        state.counters["rss_growth_mb"] = residentMb() - before;
        state.counters["failed"] = failed;
        fs::remove_all(folder / "out");
        fs::create_directory(folder / "out");
        state.ResumeTiming();
    }
    state.counters["files_per_second"] = benchmark::Counter(double(count) * double(state.iterations()),
                                                            benchmark::Counter::kIsRate);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_BatchExportMixedFolder)->Arg(25)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// 200 small files, letters as text files and Word documents in turns, each exported in
// a reader process of its own as the application exports them (BatchExport::write with
// IsolatedReader::exportCopy). Counter: files_per_second (the goal is at least 25).
void BM_BatchExportThroughReaderProcesses(benchmark::State& state)
{
    const testing::ScratchFolder folder;
    fs::create_directory(folder / "in");
    const Bytes word = testing::fixture("../word/libreoffice-table-list.docx");
    for (int i = 0; i < 200; ++i) {
        const std::string stem = "in/" + std::to_string(1000 + i);
        if (i % 2 == 0)
            folder.write(stem + ".txt", letter(i).substr(0, 600));
        else
            folder.write(stem + ".docx", std::string(word.begin(), word.end()));
    }
    const Preferences preferences = Preferences::defaults();
    const Protector protect = [&](std::u16string_view text) {
        return Redactor::protect(text, preferences.rules, preferences.enabled, preferences.allowlist, {},
                                 preferences.formats, preferences.strict);
    };
    const char* chosen = std::getenv("HM_BENCH_READER");  // another reader to measure (an older build)
    const fs::path reader = chosen && *chosen ? fs::path(chosen) : fs::path(HM_READER_BINARY);
    const BatchExport::ExportStep isolated = [&](const fs::path& input, const fs::path& staged, const Protector& p,
                                                 const CancellationToken& cancel) {
        IsolatedReader::exportCopy(reader, input, staged, p, cancel);
    };
    int failed = 0;
    for (auto _ : state) {
        fs::create_directory(folder / "out");
        for (const fs::path& file : BatchExport::files({folder / "in"})) {
            try {
                BatchExport::write(file, folder / "out", protect, CancellationToken(), isolated);
            } catch (const std::exception&) {
                ++failed;
            }
        }
        state.PauseTiming();
        fs::remove_all(folder / "out");
        state.ResumeTiming();
    }
    state.counters["files_per_second"] = benchmark::Counter(200.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["failed"] = failed;
}
BENCHMARK(BM_BatchExportThroughReaderProcesses)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
