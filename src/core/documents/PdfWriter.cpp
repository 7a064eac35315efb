/*
 * Writes a picture-only PDF to a new file in one pass, never seeking back. Each addPage() appends
 * an image, a content stream and a page object, and beginObject() notes where each starts;
 * finish() builds the page tree, catalog and cross-reference table from those notes. All output
 * goes through write(), which counts offset_, so bytes sent past it would make the noted offsets
 * wrong. finish() comes last and once: after it, or after a failed disk write, write() throws.
 */
#include "core/documents/PdfWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

namespace hushmark {

namespace {

constexpr std::size_t bufferBytes = 1 << 20;
// A rendered text page comes out about 4 % larger at this level than at zlib's default,
// in less than half the time.
constexpr int compressionLevel = 3;

[[noreturn]] void fail(int error, const char* what)
{
    throw std::system_error(error, std::generic_category(), what);
}

// The image's pixels as packed 8-bit RGB rows, the layout of a /DeviceRGB image.
std::vector<std::uint8_t> packedRgb(const QImage& source)
{
    // Other formats are converted to 32-bit pixels, so the loop below has just two row layouts to
    // handle.
    const QImage image = (source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_RGB888)
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    const std::size_t width = std::size_t(image.width());
    std::vector<std::uint8_t> out(width * 3 * std::size_t(image.height()));
    std::uint8_t* to = out.data();
    for (int y = 0; y < image.height(); ++y) {
        if (image.format() == QImage::Format_RGB888) {
            // Copied row by row because QImage pads its lines to 4 bytes: 5 RGB888 pixels are 15
            // bytes in a line of 16.
            const std::uint8_t* row = image.constScanLine(y);
            to = std::copy(row, row + width * 3, to);
            continue;
        }
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (std::size_t x = 0; x < width; ++x) {
            *to++ = std::uint8_t(qRed(row[x]));
            *to++ = std::uint8_t(qGreen(row[x]));
            *to++ = std::uint8_t(qBlue(row[x]));
        }
    }
    return out;
}

std::string integer(std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

std::string reference(int object)
{
    return integer(std::uint64_t(object)) + " 0 R";
}

} // namespace

std::string PdfWriter::number(double value)
{
    // std::to_chars never consults the locale; printf would write "595,28" under a
    // German LC_NUMERIC and break the file.
    char digits[64];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
    // Huge values end here: 1e100 in fixed notation needs more than 64 characters.
    if (result.ec != std::errc()) fail(EINVAL, "PDF number");
    std::string text(digits, result.ptr);
    // Trailing zeros go first, then a bare point: 612.0000 gives 612. A tiny negative such as
    // -0.00001 is written -0.0000, shrinks to -0 and ends as 0.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

PdfWriter::PdfWriter(const std::filesystem::path& file)
{
    // O_EXCL also refuses a symbolic link at this name, even one that leads nowhere.
    fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) fail(errno, "create PDF");
    // The mode given to open() is narrowed by the umask; the copy is the owner's alone.
    if (::fchmod(fd_, 0600) != 0) fail(errno, "create PDF");
    buffer_.reserve(bufferBytes);
    // Objects 1 and 2 (catalog and page tree) are written last, once the pages are known.
    objects_.assign(2, 0);
    // The binary comment tells transfer tools that the file is not text.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfWriter::~PdfWriter()
{
    if (fd_ >= 0) ::close(fd_);
}

void PdfWriter::writeAll(const char* from, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd_, from, size);
        // Interrupted by a signal before a byte was written, so the same bytes are tried again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Part of the data may already be in the file, so offset_ no longer describes it; the
            // flag makes later writes throw.
            failed_ = true;
            fail(written < 0 ? errno : EIO, "write PDF");
        }
        from += written;
        size -= std::size_t(written);
    }
}

void PdfWriter::write(const void* data, std::size_t size)
{
    if (failed_ || fd_ < 0) fail(EBADF, "write PDF");
    // Counted when accepted, not when written to disk, so beginObject() gets the right position
    // for bytes still in the buffer.
    offset_ += size;
    if (buffer_.size() + size <= bufferBytes) {
        buffer_.append(static_cast<const char*>(data), size);
        return;
    }
    // The buffered bytes come earlier in the file, so they must leave first. Data of 1 MiB or more
    // then skips the buffer.
    flush();
    const char* from = static_cast<const char*>(data);
    if (size < bufferBytes) {
        buffer_.append(from, size);
        return;
    }
    writeAll(from, size);
}

void PdfWriter::flush()
{
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
}

int PdfWriter::beginObject()
{
    // The offset must be noted before the object's first byte is written. With two slots reserved,
    // the first page's image, content and page become objects 3, 4 and 5.
    objects_.push_back(offset_);
    const int object = int(objects_.size());
    write(integer(std::uint64_t(object)) + " 0 obj\n");
    return object;
}

void PdfWriter::endObject()
{
    write("\nendobj\n");
}

void PdfWriter::addPage(const QImage& image, QSizeF pageSize)
{
    // NaN compares false with everything, so the tests for <= 0 alone would let it through.
    if (image.isNull() || !std::isfinite(pageSize.width()) || !std::isfinite(pageSize.height())
        || pageSize.width() <= 0 || pageSize.height() <= 0)
        fail(EINVAL, "PDF page");

    std::vector<std::uint8_t> pixels = packedRgb(image);
    // Starts as the worst-case size; compress2() replaces it with the real length, which /Length
    // and the write below use.
    uLongf compressedSize = compressBound(uLong(pixels.size()));
    std::vector<std::uint8_t> compressed(compressedSize);
    if (compress2(compressed.data(), &compressedSize, pixels.data(), uLong(pixels.size()), compressionLevel) != Z_OK)
        fail(ENOMEM, "compress PDF image");
    pixels = {};

    const int imageObject = beginObject();
    write("<< /Type /XObject /Subtype /Image /Width " + integer(std::uint64_t(image.width())) + " /Height "
          + integer(std::uint64_t(image.height()))
          + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length "
          + integer(compressedSize) + " >>\nstream\n");
    write(compressed.data(), compressedSize);
    write("\nendstream");
    endObject();
    compressed = {};

    const std::string width = number(pageSize.width());
    const std::string height = number(pageSize.height());
    // PDF draws an image into a unit square; the matrix stretches it over the page, for example
    // "595.28 0 0 841.89 0 0 cm".
    const std::string content = "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q";
    const int contentObject = beginObject();
    write("<< /Length " + integer(content.size()) + " >>\nstream\n" + content + "\nendstream");
    endObject();

    const int pageObject = beginObject();
    write("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height
          + "] /Resources << /XObject << /Im0 " + reference(imageObject) + " >> >> /Contents "
          + reference(contentObject) + " >>");
    endObject();
    pages_.push_back(pageObject);
}

void PdfWriter::finish()
{
    // The reserved objects do not go through beginObject(), which would give them new numbers, so
    // their offsets are set by hand.
    objects_[1] = offset_;
    std::string kids;
    for (int page : pages_) {
        if (!kids.empty()) kids += ' ';
        kids += reference(page);
    }
    write("2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + integer(pages_.size()) + " >>");
    endObject();
    objects_[0] = offset_;
    write("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>");
    endObject();

    const std::uint64_t xref = offset_;
    // One more than the objects, for the free entry 0: a single page gives 5 objects and size 6.
    const std::string size = integer(objects_.size() + 1);
    std::string table = "xref\n0 " + size + "\n0000000000 65535 f \n";
    for (std::uint64_t at : objects_) {
        std::string digits = integer(at);
        // An entry is exactly 20 bytes, since readers find object n by its position in the table.
        // The first image starts after the 15-byte header, so its offset is written 0000000015.
        table += std::string(10 - std::min<std::size_t>(10, digits.size()), '0') + digits + " 00000 n \n";
    }
    table += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + integer(xref) + "\n%%EOF\n";
    write(table);
    flush();
    if (::fsync(fd_) != 0) fail(errno, "write PDF");
    // Cleared before closing, so that the destructor does not close the same number again if
    // close() reports an error.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno, "write PDF");
}

} // namespace hushmark
