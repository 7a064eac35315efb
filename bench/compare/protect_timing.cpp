// Times and records Redactor::protect for bench/compare/compare.sh, which compiles this
// file once against each of two build trees' engine library.
//
//   protect_timing text bench|varied UNITS FILE   writes a sample text (UTF-8)
//   protect_timing first FILE                     ms of the process's first protect of FILE,
//                                                 then of the median of 5 later ones
//   protect_timing steady FILE REPEATS            median ms of REPEATS protects of FILE,
//                                                 after one that is not counted, then the
//                                                 process's CPU ms (all threads) per
//                                                 protect and million UTF-16 units
//   protect_timing peak FILE                      one protect of FILE; peak resident KiB
//                                                 before it and after it
//   protect_timing output FILE OUT                every result of protecting FILE (plain
//                                                 and strict) into OUT, for comparison
//
// The preferences are the benchmark's: every category on and two glossary rules.
#include "../BenchTexts.h"

#include "core/engine/Preferences.h"
#include "core/engine/Redactor.h"
#include "core/engine/Unicode.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace hushmark;

namespace {

Preferences preferences()
{
    Preferences p = Preferences::defaults();
    p.enabled = CategorySet::all();
    p.rules.push_back({Uuid::random(), {u"Project Falcon", u"Falcon"}, ReplacementMode::code, u"BIRD", true});
    p.rules.push_back({Uuid::random(), {u"Contoso"}, ReplacementMode::tag, u"client", true});
    return p;
}

std::u16string readText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    const std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text::fromUtf8(utf8);
}

Protection protect(const Preferences& p, std::u16string_view text, bool strict)
{
    return Redactor::protect(text, p.rules, p.enabled, p.allowlist, {}, p.formats, strict);
}

double timedProtect(const Preferences& p, std::u16string_view text)
{
    const auto start = std::chrono::steady_clock::now();
    Protection result = protect(p, text, p.strict);
    const auto end = std::chrono::steady_clock::now();
    if (result.text.empty() && !text.empty()) std::fprintf(stderr, "empty result\n");
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double cpuMilliseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void describe(std::ostream& out, const Protection& p)
{
    out << "count " << p.count << "\n" << text::toUtf8(p.text) << "\n--- findings\n";
    for (size_t i = 0; i < p.findings.size(); ++i) {
        const Finding& f = p.findings[i];
        out << text::toUtf8(f.category) << "\t" << text::toUtf8(f.confidence) << "\t" << text::toUtf8(f.method) << "\t"
            << p.sourceRanges[i].location << "+" << p.sourceRanges[i].length << "\t" << p.ranges[i].location << "+"
            << p.ranges[i].length << "\n";
    }
    out << "--- mapping\n";
    for (const auto& [token, value] : p.mapping) out << text::toUtf8(token) << "\t" << text::toUtf8(value) << "\n";
    out << "--- warnings\n";
    for (const auto& w : p.warnings) out << text::toUtf8(w) << "\n";
}

int usage()
{
    std::fprintf(stderr, "usage: see the top of bench/compare/protect_timing.cpp\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) return usage();
    const std::string mode = argv[1];
    if (mode == "text" && argc == 5) {
        const size_t units = std::strtoul(argv[3], nullptr, 10);
        const std::u16string t = std::strcmp(argv[2], "varied") == 0 ? bench::variedText(units) : bench::mixedText(units);
        std::ofstream(argv[4], std::ios::binary) << text::toUtf8(t);
        return 0;
    }
    const std::u16string input = readText(argv[2]);
    const Preferences p = preferences();
    if (mode == "first" && argc == 3) {
        const double first = timedProtect(p, input);
        std::vector<double> later;
        for (int i = 0; i < 5; ++i) later.push_back(timedProtect(p, input));
        std::printf("%.3f %.3f\n", first, median(later));
        return 0;
    }
    if (mode == "steady" && argc == 4) {
        const int repeats = std::max(1, std::atoi(argv[3]));
        timedProtect(p, input);
        std::vector<double> times;
        const double cpuBefore = cpuMilliseconds();
        for (int i = 0; i < repeats; ++i) times.push_back(timedProtect(p, input));
        const double cpu = (cpuMilliseconds() - cpuBefore) / repeats;
        std::printf("%.3f %.3f\n", median(times), input.empty() ? 0.0 : cpu * 1e6 / double(input.size()));
        return 0;
    }
    if (mode == "peak" && argc == 3) {
        const long before = peakKiB();
        timedProtect(p, input);
        std::printf("%ld %ld\n", before, peakKiB());
        return 0;
    }
    if (mode == "output" && argc == 4) {
        std::ofstream out(argv[3], std::ios::binary);
        describe(out, protect(p, input, false));
        out << "=== strict\n";
        describe(out, protect(p, input, true));
        return 0;
    }
    return usage();
}
