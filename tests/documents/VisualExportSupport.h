// Helpers of the visual export tests: a private temporary folder, a protector that
// tags fixed words through glossary rules, PDFs with hand-written page contents, PNG
// chunk surgery, and running the poppler command-line tools on an output file.
#pragma once

#include "RasterFixtures.h"

#include "core/engine/Protection.h"
#include "core/engine/Redactor.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace hushmark::testing {

// Owns a folder that is deleted with its contents when the object goes out of scope. Declare it
// before objects that work inside it, such as a staging folder, so that it is destroyed after
// them. Copying is disabled because two owners would delete the same folder.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::random_device random;
        // The random number and the process id together keep test processes that run at the same
        // time apart.
        path_ = std::filesystem::temp_directory_path()
                / ("hm-visual-test-" + std::to_string(random()) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder()
    {
        // With an error code, remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    std::filesystem::path write(const std::string& name, std::string_view bytes) const
    {
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and can be read as soon as the path is returned. An existing file is
        // overwritten.
        std::ofstream(path_ / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path_ / name;
    }
    // Every name in the folder, hidden ones included.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) out.push_back(entry.path().filename());
        // Directory iteration has no defined order, so sorting is what lets tests compare with a
        // fixed list.
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::filesystem::path path_;
};

// A file that is missing gives an empty string, just like an empty file.
inline std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Tags every occurrence of the given words, and nothing else.
inline Protector taggingProtector(std::vector<std::u16string> words)
{
    GlossaryRule rule;
    rule.id = Uuid::random();
    rule.aliases = std::move(words);
    rule.mode = ReplacementMode::tag;
    rule.replacement = u"Client";
    // The rules are captured by value, so the protector stays usable after this function returns.
    return [rules = std::vector<GlossaryRule>{rule}](std::u16string_view text) {
        return Redactor::protect(text, rules, CategorySet{}, {}, {}, {}, false);
    };
}

struct ContentPage {
    double width = 595;
    double height = 842;
    std::string content;  // page content stream; font /F1 is Helvetica
    int rotate = 0;
};

// Content drawing each line in Helvetica, one line under the other from the top left.
inline std::string textLines(const std::vector<std::string>& lines, double pageHeight, double size = 20,
                             const std::string& extraOperators = "")
{
    // Sizes are cut to whole numbers. With size 20 on a page 300 high, lines are 32 apart and the
    // first baseline is at 300 - 60 - 20 = 220. The extra operators stand inside the text object
    // and before the first line, so they affect all the text.
    std::string out = "BT /F1 " + std::to_string(int(size)) + " Tf " + extraOperators + " "
                      + std::to_string(int(size * 1.6)) + " TL 50 " + std::to_string(int(pageHeight - 60 - size))
                      + " Td";
    // Lines are inserted unescaped, unlike in makePdf, so they must not hold a backslash or an
    // unbalanced parenthesis.
    for (const std::string& line : lines) out += " (" + line + ") Tj T*";
    return out + " ET";
}

inline std::string contentPdf(const std::vector<ContentPage>& pages)
{
    // Object 2, the page tree, is left blank here to reserve its number, and is filled in once the
    // page list is complete.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    std::string kids;
    for (const ContentPage& page : pages) {
        // Objects are numbered from 1, so the next number is the current size plus one. The first
        // page is object 4 and its content object 5.
        const size_t pageObject = objects.size() + 1;
        kids += std::to_string(pageObject) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width) + " "
                          + std::to_string(page.height) + "] /Rotate " + std::to_string(page.rotate)
                          + " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(pageObject + 1)
                          + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(page.content.size()) + " >>\nstream\n" + page.content
                          + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    return assemblePdf(objects);
}

struct PngChunk {
    std::string type;
    std::string data;
};

// Splits a PNG into its chunks without checking signature or checksums. A chunk that claims more
// bytes than are left ends the walk, and the chunks before it are returned.
inline std::vector<PngChunk> pngChunks(const std::string& png)
{
    std::vector<PngChunk> out;
    // The PNG signature takes the first 8 bytes.
    size_t at = 8;
    // A chunk has 12 bytes around its data: 4 for the length, 4 for the type and 4 for the
    // checksum. One with 13 bytes of data thus takes 25.
    while (at + 12 <= png.size()) {
        // The length is big-endian. Each char is made unsigned first, since a byte above 127 could
        // otherwise be negative and spoil the higher bits.
        const uint32_t length = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16
                                | uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
        if (at + 12 + length > png.size()) break;
        out.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return out;
}

inline std::string pngChunk(const std::string& type, const std::string& data)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += char((data.size() >> shift) & 0xFF);
    out += type + data;
    // The checksum covers type and data but not the length, and the length counts the data alone.
    const std::string checked = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(checked.data()), uInt(checked.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out += char((crc >> shift) & 0xFF);
    return out;
}

// The PNG with extra chunks placed right after its header chunk.
inline std::string withChunksAfterHeader(const std::string& png, const std::vector<PngChunk>& extra)
{
    // Signature, chunk framing and the 13 data bytes of IHDR make 33. IHDR must stay the first
    // chunk, so additions cannot go before it.
    const size_t afterHeader = 8 + 12 + 13;
    std::string out = png.substr(0, afterHeader);
    for (const PngChunk& chunk : extra) out += pngChunk(chunk.type, chunk.data);
    return out + png.substr(afterHeader);
}

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs a shell command and collects its output. The status is the one pclose returns, in the form
// of a wait status and not a plain exit code; 0 means success, and -1 is kept if the command could
// not be started. Paths belong through quoted() first.
inline CommandResult run(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // Called after the output has been read to its end, so the command is not cut off while still
    // writing.
    result.status = ::pclose(pipe);
    return result;
}

inline std::string quoted(const std::filesystem::path& path)
{
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added, and the string reopened: a'b becomes 'a'\''b'.
    for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace hushmark::testing
