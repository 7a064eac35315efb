// Reading a Word document of about 5 MB and a 1 MB UTF-16 text file, from disk to text,
// through DocumentReader::read. Both files are generated once in a temporary folder.
#include "core/documents/DocumentReader.h"

#include "../tests/documents/ZipBuilder.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace hushmark;

class Fixtures {
public:
    Fixtures()
    {
        folder_ = fs::temp_directory_path() / ("hm-bench-documents-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        makeWordDocument();
        makeUtf16Text();
    }
    ~Fixtures()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path word, utf16;
    std::size_t wordFileBytes = 0, wordBodyBytes = 0, utf16FileBytes = 0;

private:
    void write(const fs::path& path, const Bytes& bytes)
    {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Paragraphs of two formatted runs over a large random vocabulary, so the package
    // compresses about as well as real prose does.
    void makeWordDocument()
    {
        std::mt19937 random(7);
        std::vector<std::string> vocabulary;
        for (int i = 0; i < 60'000; ++i) {
            std::string w;
            const int length = 2 + int(random() % 9);
            for (int k = 0; k < length; ++k) w += char('a' + random() % 26);
            vocabulary.push_back(w);
        }
        auto words = [&](int count) {
            std::string s;
            for (int i = 0; i < count; ++i) s += vocabulary[random() % vocabulary.size()] + ' ';
            return s;
        };
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
        while (xml.size() < 12'250'000) {
            xml += "<w:p><w:pPr><w:pStyle w:val=\"TextBody\"/><w:jc w:val=\"left\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
                   "<w:t xml:space=\"preserve\">" + words(6) + "</w:t></w:r><w:r><w:t xml:space=\"preserve\">" +
                   words(40) + "</w:t></w:r></w:p>";
        }
        xml += "</w:body></w:document>";
        wordBodyBytes = xml.size();
        const Bytes package = testing::buildZip({{"[Content_Types].xml", testing::bytesOf("<Types/>"), true},
                                                 {"word/document.xml", testing::bytesOf(xml), true}})
                                  .bytes;
        wordFileBytes = package.size();
        word = folder_ / "report.docx";
        write(word, package);
    }

    void makeUtf16Text()
    {
        const std::u16string line = u"Grüße an Jana Nowak, IBAN DE89 3704 0044 0532 0130 00, Tel. +49 30 1234567 \u2013 ok 😀\n";
        Bytes bytes = {0xFF, 0xFE};
        while (bytes.size() < 1'048'576 - 2 * line.size())
            for (char16_t u : line) bytes.insert(bytes.end(), {std::uint8_t(u), std::uint8_t(u >> 8)});
        while (bytes.size() < 1'048'576) bytes.insert(bytes.end(), {' ', 0});
        utf16FileBytes = bytes.size();
        utf16 = folder_ / "notes.txt";
        write(utf16, bytes);
    }

    fs::path folder_;
};

Fixtures& fixtures()
{
    static Fixtures f;
    return f;
}

void BM_ReadWordDocument(benchmark::State& state)
{
    const Fixtures& f = fixtures();
    std::size_t textUnits = 0;
    for (auto _ : state) {
        const std::u16string text = DocumentReader::read(f.word);
        textUnits = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["file_bytes"] = double(f.wordFileBytes);
    state.counters["body_bytes"] = double(f.wordBodyBytes);
    state.counters["text_units"] = double(textUnits);
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.wordFileBytes));
}
BENCHMARK(BM_ReadWordDocument)->Unit(benchmark::kMillisecond);

void BM_ReadUtf16Text(benchmark::State& state)
{
    const Fixtures& f = fixtures();
    for (auto _ : state) {
        const std::u16string text = DocumentReader::read(f.utf16);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["file_bytes"] = double(f.utf16FileBytes);
    state.SetBytesProcessed(std::int64_t(state.iterations() * f.utf16FileBytes));
}
BENCHMARK(BM_ReadUtf16Text)->Unit(benchmark::kMillisecond);

} // namespace
