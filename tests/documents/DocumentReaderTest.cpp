/*
 * Checks how a file becomes UTF-16 text, or a DocumentReadError when its name, kind, size,
 * encoding or content is refused. Inputs are either stored fixtures or files written into a
 * TempFolder that lives as long as its test. Successful reads are mostly compared as UTF-8 through
 * utf8, refusals by kind through failureOf. The limits are tested in pairs, one input exactly at
 * the limit and one a single byte past it.
 */
#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/DocumentTextEncoding.h"
#include "core/engine/Unicode.h"

#include "ZipBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <variant>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::buildZip;
using testing::bytesOf;
using Kind = DocumentReadError::Kind;

// A folder of its own for one test, removed with its content at the end of the scope. The name
// joins a random number and the process id, so that test processes running side by side don't
// share it.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("hm-documents-test-" + std::to_string(random()) + std::to_string(::getpid()));
        fs::create_directories(path_);
    }
    ~TempFolder()
    {
        // With an error code remove_all reports a failure instead of throwing it; an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // Binary mode and an explicit length write the bytes as given, zero bytes included. The
    // temporary stream closes with its statement, so the file is complete when its path is
    // returned.
    fs::path file(const std::string& name, std::string_view content) const
    {
        const fs::path p = path_ / name;
        std::ofstream(p, std::ios::binary).write(content.data(), std::streamsize(content.size()));
        return p;
    }
    fs::path file(const std::string& name, const Bytes& content) const
    {
        return file(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    }
    // Makes a file of the given size without writing content: ftruncate extends it, and the added
    // range reads as zero bytes. On file systems with holes, this takes hardly any disk space even
    // at the import limit.
    fs::path sparse(const std::string& name, off_t size) const
    {
        const fs::path p = path_ / name;
        const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
        return p;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string utf8(const std::u16string& s) { return text::toUtf8(s); }

// Nullopt means that the file was read, so wrongly accepted input shows as a mismatch with the
// expected kind.
std::optional<Kind> failureOf(const fs::path& file)
{
    try {
        DocumentReader::read(file);
    } catch (const DocumentReadError& e) {
        return e.kind();
    }
    return std::nullopt;
}

// Starts from HM_SOURCE_DIR, which the build defines, and not from the current directory.
fs::path fixture(const std::string& relative)
{
    return fs::path(HM_SOURCE_DIR) / "tests/documents/fixtures" / relative;
}

TEST(DocumentReadError, CarriesItsSentence)
{
    const std::vector<std::pair<Kind, const char*>> sentences = {
        {Kind::unsupportedType, "Choose an image, PDF, Word (.docx), JSON, or text file."},
        {Kind::unreadableFile, "The selected file could not be opened."},
        {Kind::fileTooLarge, "The selected file exceeds the 64 MB import limit."},
        {Kind::tooMuchText, "The document exceeds the 8 MB text import limit. Try importing a smaller section."},
        {Kind::emptyText, "The selected file contains no text."},
        {Kind::invalidTextEncoding, "Save the file as UTF-8 or as UTF-16 or UTF-32 with a byte order mark."},
        {Kind::invalidPDF, "The selected file could not be read as a PDF."},
        {Kind::lockedPDF, "Unlock the PDF before importing it."},
        {Kind::tooManyPDFPages, "The PDF exceeds the 2,000-page import limit."},
        {Kind::tooManyScannedPages, "The PDF has more than 100 pages that require text recognition. Import a smaller section."},
        {Kind::noPDFText, "No text could be read from this PDF."},
        {Kind::textRecognitionFailed,
         "This computer could not complete local text recognition. Try a searchable PDF or a clearer image."},
        {Kind::invalidDOCX, "The Word document could not be read. Try saving a fresh .docx copy."},
        {Kind::wordBodyTooLarge, "The Word document exceeds the 16 MB document body import limit."},
    };
    for (const auto& [kind, sentence] : sentences) {
        const DocumentReadError error(kind);
        // Compares the characters; EXPECT_EQ would compare the two pointers.
        EXPECT_STREQ(error.what(), sentence);
        EXPECT_EQ(error.kind(), kind);
    }
}

TEST(DocumentReader, ReadsTextFilesInEveryAcceptedEncoding)
{
    // Holds characters of one, two, three and four UTF-8 bytes. The last one needs a surrogate
    // pair in UTF-16, so each encoding has to handle more than the simple case.
    const std::string sample = "Grüße an Jana Nowak \u2013 IBAN DE89 3704 0044 0532 0130 00 \U0001F600\n";
    // A string is the text expected from the file, a Kind the refusal expected instead.
    const std::vector<std::pair<const char*, std::variant<std::string, Kind>>> cases = {
        {"utf8.txt", sample},
        {"utf8-bom.md", sample},
        {"utf16le-bom.csv", sample},
        {"utf16be-bom.tsv", sample},
        {"utf32le-bom.log", sample},
        {"utf32be-bom.json", sample},
        {"upper-case.TXT", sample},
        {"latin1.txt", Kind::invalidTextEncoding},
        {"utf16le-no-bom.txt", Kind::invalidTextEncoding},
        {"utf16le-lone-surrogate.txt", Kind::invalidTextEncoding},
        {"nul.txt", Kind::invalidTextEncoding},
        {"blank.txt", Kind::emptyText},
    };
    for (const auto& [name, expected] : cases) {
        const fs::path file = fixture(std::string("text/") + name);
        if (const auto* text = std::get_if<std::string>(&expected)) {
            EXPECT_EQ(utf8(DocumentReader::read(file)), *text) << name;
        } else {
            EXPECT_EQ(failureOf(file), std::get<Kind>(expected)) << name;
        }
    }
}

TEST(DocumentReader, ChoosesTheReaderByTheLowerCasedExtension)
{
    TempFolder folder;
    EXPECT_EQ(utf8(DocumentReader::read(folder.file("data.Json", "{\"a\": 1}"))), "{\"a\": 1}");
    EXPECT_EQ(utf8(DocumentReader::read(folder.file("notes.MarkDown", "# Title"))), "# Title");
    // The Kelvin sign lower-cases to "k".
    EXPECT_EQ(utf8(DocumentReader::read(folder.file("notes.mar\u212Adown", "kelvin"))), "kelvin");

    // Unsupported names are refused before the file is looked for.
    for (const char* name : {"archive.zip", "README", ".txt", "notes.", "notes.txt.bak", "missing.zip"})
        EXPECT_EQ(failureOf(folder.path() / name), Kind::unsupportedType) << name;
    folder.file("present.zip", "text");
    EXPECT_EQ(failureOf(folder.path() / "present.zip"), Kind::unsupportedType);
    // A supported extension passes the check of the name, and only then does the missing file
    // matter.
    EXPECT_EQ(failureOf(folder.path() / "missing.txt"), Kind::unreadableFile);
}

TEST(DocumentReader, ReadsOnlyRegularFiles)
{
    TempFolder folder;
    const fs::path target = folder.file("target.txt", "through the link");
    fs::create_symlink(target, folder.path() / "link.md");
    EXPECT_EQ(utf8(DocumentReader::read(folder.path() / "link.md")), "through the link");

    fs::create_symlink(folder.path() / "gone.txt", folder.path() / "dangling.txt");
    fs::create_directory(folder.path() / "folder.txt");
    // Links are followed, as link.md showed, but what they lead to must be a regular file, and a
    // device is not.
    fs::create_symlink("/dev/null", folder.path() / "device.txt");
    // A FIFO would block a plain open; it is refused without ever being opened.
    ASSERT_EQ(::mkfifo((folder.path() / "pipe.txt").c_str(), 0600), 0);
    for (const char* name : {"dangling.txt", "folder.txt", "device.txt", "pipe.txt"})
        EXPECT_EQ(failureOf(folder.path() / name), Kind::unreadableFile) << name;
}

TEST(DocumentReader, BlankTextIsRefusedAndSurroundingSpaceKept)
{
    TempFolder folder;
    EXPECT_EQ(failureOf(folder.file("empty.txt", "")), Kind::emptyText);
    // Unicode spaces such as the em space and the ideographic space count as blank too, not just
    // the ASCII ones.
    EXPECT_EQ(failureOf(folder.file("spaces.txt", " \t\r\n\u2003\u3000\n")), Kind::emptyText);
    // Blankness is only tested for: the text comes back with its outer spaces and line breaks
    // untouched.
    EXPECT_EQ(utf8(DocumentReader::read(folder.file("padded.txt", "\n  text \t\n"))), "\n  text \t\n");
    // Zero-width characters are not white space.
    EXPECT_EQ(utf8(DocumentReader::read(folder.file("zero-width.txt", "\u200B"))), "\u200B");
}

TEST(DocumentReader, FileSizeLimit)
{
    TempFolder folder;
    // The limit is inclusive: a file of exactly this size loads, and one byte more is refused.
    const fs::path exact = folder.sparse("exact.txt", off_t(DocumentReader::maximumFileBytes));
    EXPECT_EQ(DocumentReader::loadFile(exact).size(), DocumentReader::maximumFileBytes);
    // Read in full, then refused for its content (zero bytes).
    EXPECT_EQ(failureOf(exact), Kind::invalidTextEncoding);

    const fs::path over = folder.sparse("over.txt", off_t(DocumentReader::maximumFileBytes + 1));
    EXPECT_EQ(failureOf(over), Kind::fileTooLarge);
    EXPECT_THROW(DocumentReader::loadFile(over), DocumentReadError);
    // The size comes before the type's own reader.
    EXPECT_EQ(failureOf(folder.sparse("over.docx", off_t(DocumentReader::maximumFileBytes + 1))), Kind::fileTooLarge);
}

TEST(DocumentReader, TextLimitCountsUtf8BytesOfTheDecodedText)
{
    TempFolder folder;
    constexpr std::size_t limit = DocumentReader::maximumTextBytes;
    // ASCII takes one UTF-16 unit and one UTF-8 byte per letter, so here size() equals the byte
    // count.
    EXPECT_EQ(DocumentReader::read(folder.file("exact.txt", std::string(limit, 'a'))).size(), limit);
    EXPECT_EQ(failureOf(folder.file("over.txt", std::string(limit + 1, 'a'))), Kind::tooMuchText);

    // As UTF-16 the file is twice the limit, its text exactly the limit.
    Bytes wide = {0xFF, 0xFE};
    // Two bytes for the mark and two for each letter. The resize fills with zeros, so the loop
    // only has to set each low byte, which comes first in little-endian order.
    wide.resize(2 + 2 * limit, 0);
    for (std::size_t i = 0; i < limit; ++i) wide[2 + 2 * i] = 'a';
    EXPECT_EQ(DocumentReader::read(folder.file("exact16.txt", wide)).size(), limit);
    // Half the limit in UTF-16 code units, one byte over it in UTF-8.
    Bytes umlauts = {0xFE, 0xFF};
    // Each U+00E4 is one unit here but two bytes in UTF-8, so limit / 2 of them fill the limit
    // exactly, and the single "a" added next goes one byte past it.
    for (std::size_t i = 0; i < limit / 2; ++i) umlauts.insert(umlauts.end(), {0x00, 0xE4});
    umlauts.insert(umlauts.end(), {0x00, 'a'});
    EXPECT_EQ(failureOf(folder.file("umlauts.txt", umlauts)), Kind::tooMuchText);
}

TEST(DocumentReader, ReadsWordDocuments)
{
    // Each paragraph ends with a line break, and the table comes out cell by cell, row after row,
    // with each cell on a line of its own.
    EXPECT_EQ(utf8(DocumentReader::read(fixture("word/libreoffice-table-list.docx"))),
              "Meeting notes for Jana Nowak\n"
              "Call Jana at +49 30 1234567\n"
              "Send the contract to jana.nowak@example.org\n"
              "Name\nIBAN\nJana Nowak\nDE89 3704 0044 0532 0130 00\n"
              "Kind regards,\nTom\n");

    TempFolder folder;
    const std::string W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    // A well-formed body with two empty paragraphs. It is refused as emptyText, not invalidDOCX,
    // so a package holding nothing but this one part is enough for the Word reader.
    const Bytes onlyParagraphs =
        bytesOf("<w:document xmlns:w=\"" + W + "\"><w:body><w:p/><w:p/></w:body></w:document>");
    EXPECT_EQ(failureOf(folder.file("blank.docx", buildZip({{"word/document.xml", onlyParagraphs, true}}).bytes)),
              Kind::emptyText);
    EXPECT_EQ(failureOf(folder.file("text.docx", "plain text, no package")), Kind::invalidDOCX);
}

} // namespace
} // namespace hushmark
