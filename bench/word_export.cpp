// Word export of a 5 MB .docx (a main document part filled to the export's limits with
// formatted runs holding names, e-mail addresses and phone numbers, beside a picture
// that makes up the rest), next to reading the same file with DocumentReader::read.
// Each benchmark also runs its work once in a forked child and reports how far that
// child's resident memory rose above where it started (peak_rss_mb).
#include "core/documents/DocumentReader.h"
#include "core/documents/WordExport.h"
#include "core/engine/Preferences.h"
#include "core/engine/PreferencesProtector.h"

#include "../tests/documents/ZipBuilder.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace hushmark;

class Fixture {
public:
    Fixture()
    {
        folder_ = fs::temp_directory_path() / ("hm-bench-word-export-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        makeDocument();
    }
    ~Fixture()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path document, folder;
    std::size_t fileBytes = 0, partBytes = 0;

private:
    void makeDocument()
    {
        folder = folder_;
        std::mt19937 random(11);
        const char* names[] = {"Anna Keller", "Thomas Becker", "Laura Fischer", "Stefan Wagner", "Julia Hoffmann"};
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
        std::size_t tags = 5, units = 0, line = 0;
        const std::string properties = "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/>"
                                       "<w:b w:val=\"0\"/><w:sz w:val=\"22\"/><w:color w:val=\"1F3864\"/></w:rPr>";
        auto run = [&](const std::string& text) {
            tags += 10;
            units += text.size();
            return "<w:r>" + properties + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
        };
        // Each paragraph: 6 runs, the name split over two of them.
        while (tags + 70 < WordExport::maximumTags && units + 120 < 145'000) {
            const std::string name = names[line % 5];
            const std::size_t space = name.find(' ');
            tags += 8;
            units += 1;
            xml += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"both\"/><w:spacing w:after=\"120\"/></w:pPr>";
            xml += run(std::to_string(++line) + ". ") + run(name.substr(0, space + 1)) + run(name.substr(space + 1)) +
                   run(" wrote from ") + run(name.substr(0, space) + "@example.net") +
                   run(", call +49 30 " + std::to_string(1'000'000 + random() % 9'000'000));
            xml += "</w:p>";
        }
        xml += "</w:body></w:document>";
        partBytes = xml.size();

        Bytes picture(5 * 1024 * 1024);
        for (auto& b : picture) b = std::uint8_t(random());
        Bytes package = testing::buildZip({{"word/document.xml", testing::bytesOf(xml), true}}).bytes;
        picture.resize(5 * 1024 * 1024 - package.size() - 200);
        package = testing::buildZip({{"word/document.xml", testing::bytesOf(xml), true},
                                     {"word/media/image1.png", picture, false}})
                      .bytes;
        fileBytes = package.size();
        document = folder_ / "report.docx";
        std::ofstream(document, std::ios::binary)
            .write(reinterpret_cast<const char*>(package.data()), std::streamsize(package.size()));
    }

    fs::path folder_;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Resident memory in KiB from /proc/self/status: "VmRSS" now or "VmHWM" at its peak.
long statusKilobytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// How far above its starting point the resident memory of a child process rises while
// it runs the work once, in MiB. The child first hands the heap it inherited back to
// the system and resets its peak, so only what the work itself touches counts.
double childPeakMegabytes(const std::function<void()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long start = statusKilobytes("VmRSS");
        work();
        const double grown = double(statusKilobytes("VmHWM") - start) / 1024;
        [[maybe_unused]] const auto written = ::write(channel[1], &grown, sizeof grown);
        ::_exit(0);
    }
    ::close(channel[1]);
    double grown = -1;
    [[maybe_unused]] const auto read = ::read(channel[0], &grown, sizeof grown);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return grown;
}

Protection standardRules(std::u16string_view text)
{
    static const Preferences p = Preferences::defaults();
    return protectWith(p, text);
}

Protection unchanged(std::u16string_view text)
{
    Protection p;
    p.text = text;
    return p;
}

void exportDocument(benchmark::State& state, const Protector& protect)
{
    const Fixture& f = fixture();
    const fs::path copy = f.folder / "Protected.docx";
    auto once = [&] {
        WordExport::write(f.document, copy, protect);
        fs::remove(copy);
    };
    for (auto _ : state) once();
    state.counters["file_mb"] = double(f.fileBytes) / (1 << 20);
    state.counters["part_mb"] = double(f.partBytes) / (1 << 20);
    state.counters["peak_rss_mb"] = childPeakMegabytes(once);
}

void BM_WordExportFiveMegabytesStandardRules(benchmark::State& state) { exportDocument(state, standardRules); }
BENCHMARK(BM_WordExportFiveMegabytesStandardRules)->Unit(benchmark::kMillisecond)->UseRealTime();

// The export's own share: the same document with a protector that changes nothing.
void BM_WordExportFiveMegabytesNoMatches(benchmark::State& state) { exportDocument(state, unchanged); }
BENCHMARK(BM_WordExportFiveMegabytesNoMatches)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadSameWordDocument(benchmark::State& state)
{
    const Fixture& f = fixture();
    auto once = [&] { benchmark::DoNotOptimize(DocumentReader::read(f.document)); };
    for (auto _ : state) once();
    state.counters["peak_rss_mb"] = childPeakMegabytes(once);
}
BENCHMARK(BM_ReadSameWordDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
