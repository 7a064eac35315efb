// PDF text import against Poppler's pdftotext command, and recognition of one A4 page
// scanned at 300 dpi against the tesseract command, on the same files in one run.
// The commands are timed from start to exit; their output goes to /dev/null.
#include "core/documents/DocumentReader.h"
#include "core/documents/ImageDecoding.h"
#include "core/documents/PdfImport.h"
#include "core/documents/TextRecognition.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string fixture(const char* name)
{
    return std::string(HM_SOURCE_DIR) + "/tests/documents/fixtures/raster/" + name;
}

const std::string textPdf = fixture("bench-text.pdf");
const std::string scannedPage = fixture("bench-a4-300dpi.png");

void runCommand(benchmark::State& state, std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0
        || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError(("command failed: " + args[0]).c_str());
    posix_spawn_file_actions_destroy(&actions);
}

void PdfText_Hushmark(benchmark::State& state)
{
    for (auto _ : state) {
        const auto bytes = hushmark::DocumentReader::loadFile(textPdf);
        benchmark::DoNotOptimize(hushmark::PdfImport::readText(bytes));
    }
}

void PdfText_pdftotext(benchmark::State& state)
{
    for (auto _ : state) runCommand(state, {"pdftotext", "-enc", "UTF-8", textPdf, "-"});
}

std::u16string recognizePage()
{
    const auto bytes = hushmark::DocumentReader::loadFile(scannedPage);
    return hushmark::ImageText::recognize(hushmark::ImageText::decode(bytes)).text;
}

// Steady state: the thread's engine is loaded by the first iteration.
void Recognition_Hushmark(benchmark::State& state)
{
    benchmark::DoNotOptimize(recognizePage());
    for (auto _ : state) benchmark::DoNotOptimize(recognizePage());
}

// A fresh thread each time, so the languages are loaded again, as the command does.
void Recognition_HushmarkColdEngine(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread worker([] { benchmark::DoNotOptimize(recognizePage()); });
        worker.join();
    }
}

void Recognition_tesseract(benchmark::State& state)
{
    for (auto _ : state) runCommand(state, {"tesseract", scannedPage, "-", "-l", "eng+deu", "--psm", "3"});
}

} // namespace

BENCHMARK(PdfText_Hushmark)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PdfText_pdftotext)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Recognition_Hushmark)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Recognition_HushmarkColdEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Recognition_tesseract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
