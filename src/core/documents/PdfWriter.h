// Writes a PDF whose pages are pictures only: one lossless RGB image per page, no
// text, no fonts, no document information. Flattened exports use it so that nothing of
// the source but its masked pixels reaches the copy. Pages are written as they come.
#pragma once

#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace hushmark {

class PdfWriter final {
public:
    // Creates the file, which must not exist yet, readable by its owner only. Throws
    // std::system_error.
    explicit PdfWriter(const std::filesystem::path& file);
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;
    // Closes the file; an unfinished file is left for the caller to remove.
    ~PdfWriter();

    // Appends a page of the given size in points showing the whole image. Throws
    // std::system_error; the writer is then unusable.
    void addPage(const QImage& image, QSizeF pageSize);
    // Writes the page tree and the cross-reference table and flushes the file to disk.
    // Throws std::system_error.
    void finish();

    // A number in PDF syntax: plain decimal, no exponent, at most four decimals,
    // whatever the process locale.
    static std::string number(double value);

private:
    void write(const void* data, std::size_t size);
    void write(const std::string& text) { write(text.data(), text.size()); }
    void flush();
    void writeAll(const char* from, std::size_t size);
    int beginObject();
    void endObject();

    int fd_ = -1;
    std::string buffer_;
    std::uint64_t offset_ = 0;             // bytes of the file so far, buffer included
    std::vector<std::uint64_t> objects_;   // offset of object n at index n - 1
    std::vector<int> pages_;               // object numbers of the page objects
    bool failed_ = false;
};

} // namespace hushmark
