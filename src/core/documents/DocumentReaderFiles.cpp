// What every read shares whatever the type, apart from the type readers so that the
// reader process's own PDF path (src/reader) judges and loads a file as
// DocumentReader::read does without linking Qt.
#include "core/documents/DocumentReader.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentTextEncoding.h"
#include "core/engine/Unicode.h"
#include "core/files/FileSystem.h"

#include <array>
#include <cstdlib>
#include <memory>

namespace hushmark::DocumentReader {
namespace {

using Kind = DocumentReadError::Kind;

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

} // namespace

// The extension after the name's last full stop, lower-cased by Unicode's rules; a name
// that starts with its only full stop (".txt") has none.
std::optional<FileType> fileType(const std::filesystem::path& file)
{
    std::filesystem::path name = file.filename();
    if (name.empty()) name = file.parent_path().filename();  // "a.txt/" names a.txt
    const std::u16string key = FileSystem::lowerExtension(name);
    if (key.empty()) return std::nullopt;
    for (const TypeExtensions& entry : typeTable)
        for (std::u16string_view candidate : entry.extensions)
            if (!candidate.empty() && candidate == key) return entry.type;
    return std::nullopt;
}

Bytes loadFile(const std::filesystem::path& file, const CancellationToken& cancel)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(file.c_str(), nullptr), &std::free);
    if (!resolved) throw DocumentReadError(Kind::unreadableFile);

    try {
        return FileSystem::readRegularFileBytes(resolved.get(), maximumFileBytes, chunkBytes,
                                                [&cancel] { cancel.check(); });
    } catch (const FileSystem::ReadFailure& failure) {
        if (failure.kind() == FileSystem::ReadFailure::Kind::tooLarge) throw DocumentReadError(Kind::fileTooLarge);
        throw DocumentReadError(Kind::unreadableFile);
    }
}

void checkText(std::u16string_view text)
{
    if (DocumentTextEncoding::utf8Length(text) > maximumTextBytes) throw DocumentReadError(Kind::tooMuchText);
    if (text::trim(text).empty()) throw DocumentReadError(Kind::emptyText);
}

} // namespace hushmark::DocumentReader
