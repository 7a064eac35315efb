#include "documents/DocumentReader.h"

#include "documents/DocumentReadError.h"
#include "documents/DocumentTextEncoding.h"
#include "documents/DocumentWordReader.h"
#include "documents/ImageDecoding.h"
#include "documents/PdfImport.h"
#include "documents/TextRecognition.h"
#include "engine/Text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace hushmark::DocumentReader {
namespace {

using Kind = DocumentReadError::Kind;

enum class FileType { text, image, pdf, word };

constexpr std::size_t chunkBytes = 1'048'576;

struct TypeExtensions {
    FileType type;
    std::array<std::u16string_view, 8> extensions;
};

// Looked up in this order; unused slots stay empty and never match an extension.
constexpr std::array<TypeExtensions, 4> typeTable = {{
    {FileType::text, {u"txt", u"text", u"md", u"markdown", u"csv", u"tsv", u"log", u"json"}},
    {FileType::image, {u"png", u"jpg", u"jpeg", u"heic"}},
    {FileType::pdf, {u"pdf"}},
    {FileType::word, {u"docx"}},
}};

// The extension after the name's last full stop, lower-cased by Unicode's rules; a name
// that starts with its only full stop (".txt") has none.
std::optional<FileType> fileType(const std::filesystem::path& file)
{
    std::filesystem::path name = file.filename();
    if (name.empty()) name = file.parent_path().filename();  // "a.txt/" names a.txt
    const std::string extension = name.extension().string();
    if (extension.size() < 2) return std::nullopt;
    const std::string_view raw = std::string_view(extension).substr(1);
    const std::u16string key = text::lower(text::fromUtf8(raw));
    for (const TypeExtensions& entry : typeTable)
        for (std::u16string_view candidate : entry.extensions)
            if (!candidate.empty() && candidate == key) return entry.type;
    return std::nullopt;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);  // a failure to close loses nothing that was read
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::u16string readPlainText(ByteView bytes)
{
    std::optional<std::u16string> text = DocumentTextEncoding::decode(bytes);
    if (!text || text->find(u'\0') != std::u16string::npos) throw DocumentReadError(Kind::invalidTextEncoding);
    return std::move(*text);
}

std::u16string readImage(ByteView bytes)
{
    return ImageText::recognize(ImageText::decode(bytes)).text;
}

std::u16string readPDF(ByteView bytes)
{
    return PdfImport::readText(bytes);
}

} // namespace

Bytes loadFile(const std::filesystem::path& file, const CancellationToken& cancel)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr), &std::free);
    if (!resolved) throw DocumentReadError(Kind::unreadableFile);

    // Judged before opening, so a FIFO or device is never opened and an oversized file
    // is refused unread; judged again on the open descriptor, which is what is read.
    struct stat before {};
    if (::stat(resolved.get(), &before) != 0 || !S_ISREG(before.st_mode)) throw DocumentReadError(Kind::unreadableFile);
    if (std::uint64_t(before.st_size) > maximumFileBytes) throw DocumentReadError(Kind::fileTooLarge);

    const FileDescriptor fd(::open(resolved.get(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) throw DocumentReadError(Kind::unreadableFile);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) throw DocumentReadError(Kind::unreadableFile);
    if (std::uint64_t(opened.st_size) > maximumFileBytes) throw DocumentReadError(Kind::fileTooLarge);

    Bytes bytes;
    bytes.reserve(std::size_t(opened.st_size));
    Bytes chunk(chunkBytes);
    for (;;) {
        const std::size_t want = std::min(chunkBytes, maximumFileBytes + 1 - bytes.size());
        const ssize_t got = ::read(fd.get(), chunk.data(), want);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw DocumentReadError(Kind::unreadableFile);
        }
        if (got == 0) break;
        cancel.check();
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
        if (bytes.size() > maximumFileBytes) throw DocumentReadError(Kind::fileTooLarge);
    }
    return bytes;
}

std::u16string read(const std::filesystem::path& file)
{
    const std::optional<FileType> type = fileType(file);
    if (!type) throw DocumentReadError(Kind::unsupportedType);

    const Bytes bytes = loadFile(file);
    std::u16string text;
    switch (*type) {
    case FileType::text: text = readPlainText(bytes); break;
    case FileType::image: text = readImage(bytes); break;
    case FileType::pdf: text = readPDF(bytes); break;
    case FileType::word: text = DocumentWordReader::read(bytes); break;
    }

    if (DocumentTextEncoding::utf8Length(text) > maximumTextBytes) throw DocumentReadError(Kind::tooMuchText);
    if (text::trim(text).empty()) throw DocumentReadError(Kind::emptyText);
    return text;
}

} // namespace hushmark::DocumentReader
