/*
 * Checks the PDF writer from three sides: the bytes it produces, the document that PdfDocument
 * reads back, and what the Poppler tools pdfinfo and pdftoppm make of it, which must be installed.
 * The sample file comes from writeTwoPages, which shows the order of calls: construct with a path,
 * add pages, then finish. The other tests cover number formatting, identical output for identical
 * input, and refusals.
 */
#include "core/documents/PdfDocument.h"
#include "core/documents/PdfWriter.h"

#include "VisualExportSupport.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <string>
#include <system_error>

namespace hushmark {
namespace {

using testing::quoted;
using testing::readAll;
using testing::run;
using testing::ScratchFolder;

TEST(PdfWriter, WritesNumbersInPlainDecimalWhateverTheLocale)
{
    // Where a German locale is installed, printf would write a decimal comma here.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string saved = previous ? previous : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    struct Case {
        double value;
        const char* text;
    };
    // Four decimals at most, without trailing zeros: 123.456789 becomes 123.4568. A tiny negative
    // value must give "0", not "-0".
    const Case cases[] = {
        {595.276, "595.276"}, {842, "842"}, {0.5, "0.5"}, {14400, "14400"},
        {123.456789, "123.4568"}, {1e-7, "0"}, {-1e-7, "0"}, {0.1 + 0.2, "0.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfWriter::number(c.value), c.text) << c.value;
    // The locale belongs to the whole process, so it is put back for the tests that follow; failed
    // EXPECTs above do not skip this.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Left half red, right half blue, a black square in the middle.
QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    // Taking the rest of the width, not half of it, leaves no red column at the right when the
    // width is odd.
    painter.fillRect(QRect(width / 2, 0, width - width / 2, height), Qt::blue);
    painter.fillRect(QRect(width / 2 - 10, height / 2 - 10, 20, 20), Qt::black);
    return image;
}

void writeTwoPages(const std::filesystem::path& file)
{
    PdfWriter writer(file);
    writer.addPage(picture(200, 100), QSizeF(150, 75));
    // The second page differs in pixel format and has a fractional size, so both must survive the
    // round trip.
    writer.addPage(picture(60, 80).convertToFormat(QImage::Format_RGB888), QSizeF(60.5, 80.25));
    writer.finish();
}

TEST(PdfWriter, WritesPicturePagesThatPopplerOpensAndRenders)
{
    ScratchFolder folder;
    const auto file = folder / "pictures.pdf";
    writeTwoPages(file);
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string bytes = readAll(file);
    EXPECT_EQ(bytes.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_TRUE(bytes.ends_with("%%EOF\n"));
    // None of these entries may appear: dates and identifiers would also make two runs differ,
    // which the next test forbids.
    for (const char* absent : {"/Info", "/ID", "/Metadata", "/Producer", "/Font", "/CreationDate"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;

    const PdfDocument document =
        PdfDocument::open(ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_EQ(document.page(0).size(), QSizeF(150, 75));
    EXPECT_EQ(document.page(1).size(), QSizeF(60.5, 80.25));
    // The pages hold pictures only, so there is no text to extract.
    EXPECT_TRUE(document.pageText(0).text.empty());

    const auto info1 = run("pdfinfo " + quoted(file));
    EXPECT_EQ(info1.status, 0) << info1.output;
    const size_t pages = info1.output.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info1.output;
    // Skips the six characters of "Pages:" and the padding, then compares the digit with its line
    // end, so that 20 pages would not pass as 2.
    EXPECT_EQ(info1.output.substr(info1.output.find_first_not_of(' ', pages + 6), 2), "2\n") << info1.output;
    EXPECT_EQ(info1.output.find("Error"), std::string::npos) << info1.output;

    // At 144 pixels per inch the first page's 150 by 75 points become 300 by 150 pixels.
    const auto rendered = run("pdftoppm -r 144 -png -f 1 -l 1 " + quoted(file) + " " + quoted(folder / "page"));
    EXPECT_EQ(rendered.status, 0) << rendered.output;
    EXPECT_EQ(rendered.output, "");
    const QImage page(QString::fromStdString((folder / "page-1.png").string()));
    ASSERT_EQ(page.size(), QSize(300, 150));
    // The picture of 200 by 100 pixels is enlarged 1.5 times, so its black square from 90 to 110
    // lands at 135 to 165 across; 40 and 260 lie well to either side.
    EXPECT_EQ(page.pixelColor(40, 75), QColor(Qt::red));
    EXPECT_EQ(page.pixelColor(260, 75), QColor(Qt::blue));
    EXPECT_EQ(page.pixelColor(150, 75), QColor(Qt::black));
}

TEST(PdfWriter, WritesTheSameBytesEveryTime)
{
    ScratchFolder folder;
    writeTwoPages(folder / "a.pdf");
    writeTwoPages(folder / "b.pdf");
    EXPECT_EQ(readAll(folder / "a.pdf"), readAll(folder / "b.pdf"));
}

TEST(PdfWriter, NeverWritesOverAFileAndRefusesPagesItCannotDraw)
{
    ScratchFolder folder;
    const auto existing = folder.write("taken.pdf", "mine");
    // The refusal comes from the constructor, before any page is added, and the existing content
    // stays.
    EXPECT_THROW(PdfWriter{existing}, std::system_error);
    EXPECT_EQ(readAll(existing), "mine");

    PdfWriter writer(folder / "new.pdf");
    // A page without width and a null image are both refused, the second on a writer that has
    // already turned down a page.
    EXPECT_THROW(writer.addPage(picture(10, 10), QSizeF(0, 10)), std::system_error);
    EXPECT_THROW(writer.addPage(QImage(), QSizeF(10, 10)), std::system_error);
}

} // namespace
} // namespace hushmark
