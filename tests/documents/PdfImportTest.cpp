/*
 * Checks how a PDF becomes a single string. Pages with text of their own supply it directly, the
 * others are recognized from their picture, and pages that yield text are joined by a blank line.
 * Limits on pages, recognitions and total text each have their own error kind, and cancelling ends
 * the import with an exception. The last test goes through DocumentReader, which reaches the same
 * import by file extension.
 */
#include "RasterFixtures.h"

#include "core/documents/DocumentReadError.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/PdfDocument.h"
#include "core/documents/PdfImport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace hushmark {
namespace {

using testing::blankPages;
using testing::fixture;
using testing::makePdf;
using testing::TestPdfPage;
using testing::view;
using Kind = DocumentReadError::Kind;

using testing::contains;
using testing::readFailure;

TEST(PdfImport, ReadsTheOwnTextOfAWordProcessorPdf)
{
    const std::u16string text = PdfImport::readText(fixture("text.pdf"));
    EXPECT_EQ(text,
              u"Invoice for Maria Schneider\nIBAN DE89 3704 0044 0532 0130 00\n"
              u"Contact: maria.schneider@example.com\nAnschrift: Müllerstraße 12, 80469 München");
}

TEST(PdfImport, RecognizesPagesWithoutText)
{
    const std::u16string text = PdfImport::readText(fixture("scanned.pdf"));
    // Looks for single tokens, so recognition may vary elsewhere in the text. They are plain
    // ASCII, which lets the failure message narrow them to char.
    for (std::u16string_view token : {u"Jonathan Weber", u"DE44 5001 0517 5407 3249 31", u"jonathan.weber@example.org"})
        EXPECT_TRUE(contains(text, token)) << std::string(token.begin(), token.end());
}

TEST(PdfImport, JoinsPagesWithTextByOneBlankLine)
{
    // The middle page is empty and must leave no trace, not even a second separator.
    std::vector<TestPdfPage> pages = {{.lines = {"First page"}}, {}, {.lines = {"Third", "page"}}};
    EXPECT_EQ(PdfImport::readText(view(makePdf(pages))), u"First page\n\nThird\npage");
}

TEST(PdfImport, RefusesDocumentsItCannotOpen)
{
    const Bytes text = fixture("text.pdf");
    // A PDF keeps its cross-reference data at the end, so the first 400 bytes alone have lost it.
    const Bytes truncated(text.begin(), text.begin() + 400);
    struct Case {
        const char* name;
        std::string bytes;
        Kind kind;
    };
    const Case cases[] = {
        {"not a PDF", "just some text", Kind::invalidPDF},
        {"empty", "", Kind::invalidPDF},
        {"truncated", std::string(truncated.begin(), truncated.end()), Kind::invalidPDF},
        {"no pages", makePdf({}), Kind::invalidPDF},
        {"locked", [] { auto b = fixture("locked.pdf"); return std::string(b.begin(), b.end()); }(), Kind::lockedPDF},
        {"2,001 pages", makePdf(blankPages(2001)), Kind::tooManyPDFPages},
        {"10,000 pages", makePdf(blankPages(10000)), Kind::tooManyPDFPages},
    };
    // Opening and importing must report the same kind, so a caller can rely on either one.
    for (const Case& c : cases) {
        EXPECT_EQ(readFailure([&] { PdfDocument::open(view(c.bytes)); }), c.kind) << c.name;
        EXPECT_EQ(readFailure([&] { PdfImport::readText(view(c.bytes)); }), c.kind) << c.name;
    }
    // The page limit is inclusive: 2000 pages open, 2001 above do not.
    EXPECT_EQ(PdfDocument::open(view(makePdf(blankPages(2000)))).pageCount(), 2000);
}

TEST(PdfImport, RecognizesAtMostOneHundredPages)
{
    // Small blank pages keep a hundred recognitions quick.
    std::vector<TestPdfPage> pages = blankPages(100);
    // A page with its own text needs no recognition, so 101 pages pass while only 100 of them
    // count. The blank page added further down is the 101st to recognize and exceeds the limit.
    pages.push_back({.lines = {"Last words"}});
    EXPECT_EQ(PdfImport::readText(view(makePdf(pages))), u"Last words");

    pages.push_back({});
    EXPECT_EQ(readFailure([&] { PdfImport::readText(view(makePdf(pages))); }), Kind::tooManyScannedPages);
}

TEST(PdfImport, FailsWhenNoPageYieldsText)
{
    // One page has nothing on it and the other only spaces; neither counts as text, and the result
    // is an error, not an empty string.
    std::vector<TestPdfPage> pages = {{}, {.lines = {"   "}}};
    EXPECT_EQ(readFailure([&] { PdfImport::readText(view(makePdf(pages))); }), Kind::noPDFText);
}

TEST(PdfImport, StopsBetweenPagesWhenCancelled)
{
    CancellationToken cancel;
    // Cancelled before the call, so a readable file must still end in the exception.
    cancel.cancel();
    EXPECT_THROW(PdfImport::readText(fixture("text.pdf"), cancel), Cancelled);
}

TEST(PdfImport, JoinsPagesWithinTheTextLimit)
{
    PdfImport::PageTextJoiner joined;
    joined.add(u"");
    // White space beyond ASCII, here a no-break space and a line separator, also makes a page
    // blank.
    joined.add(u" \n\t\u00A0\u2028");
    EXPECT_EQ(joined.text(), u"");
    // UTF-8 bytes count, not code units: "ü" is two bytes, "😀" four.
    const std::u16string page = u"ü😀";
    const size_t pageBytes = 6;
    // Each page costs 6 bytes plus 2 for the separator, and the first has no separator, so n pages
    // use 8n - 2 bytes. Stopping one page short of the quotient leaves room for 8 to 15 more ASCII
    // bytes.
    const size_t count = PdfImport::maximumTextBytes / (pageBytes + 2) - 1;
    for (size_t i = 0; i < count; ++i) joined.add(page);
    const size_t used = count * (pageBytes + 2) - 2;
    const size_t room = PdfImport::maximumTextBytes - used - 2;  // ASCII that still fits after a separator
    // Filling a copy keeps the original just below the limit for the failing call further down.
    PdfImport::PageTextJoiner atLimit = joined;
    atLimit.add(std::u16string(room, u'a'));
    // The size counts UTF-16 units: "ü" is one and "😀" two, so each page adds 3 and a separator of
    // 2, less the one separator that the first page lacks.
    EXPECT_EQ(atLimit.text().size(), count * 5 - 2 + 2 + room);
    const std::u16string before = joined.text();
    EXPECT_EQ(readFailure([&] { joined.add(std::u16string(room + 1, u'a')); }), Kind::tooMuchText);
    // A refused page must leave the joined text as it was, without a dangling separator.
    EXPECT_EQ(joined.text(), before);
}

// The reader sends pictures and PDFs here by their extension, then applies its own
// rules (a picture without text is an empty file).
TEST(PdfImport, DocumentReaderReadsPdfsAndImages)
{
    const std::filesystem::path fixtures = std::filesystem::path(HM_SOURCE_DIR) / "tests/documents/fixtures/raster";
    for (const char* name : {"text.pdf", "card.png", "card.heic", "rotated-exif6.jpg"}) {
        const std::u16string text = DocumentReader::read(fixtures / name);
        EXPECT_TRUE(contains(text, u"Maria Schneider")) << name;
        EXPECT_TRUE(contains(text, u"DE89 3704 0044 0532 0130 00")) << name;
    }
    EXPECT_EQ(readFailure([&] { DocumentReader::read(fixtures / "gif-named.png"); }), Kind::unreadableFile);
    EXPECT_EQ(readFailure([&] { DocumentReader::read(fixtures / "locked.pdf"); }), Kind::lockedPDF);

    // The process number keeps parallel runs apart, and the upper-case extension must be
    // recognized like the lower-case one.
    const std::filesystem::path blank =
        std::filesystem::temp_directory_path() / ("hm-blank-" + std::to_string(::getpid()) + ".PNG");
    QImage white(200, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    ASSERT_TRUE(white.save(QString::fromStdString(blank.string()), "png"));
    // A picture without text reports emptyText, where a PDF reports noPDFText.
    EXPECT_EQ(readFailure([&] { DocumentReader::read(blank); }), Kind::emptyText);
    std::filesystem::remove(blank);
}

} // namespace
} // namespace hushmark
