/*
 * Runs VisualExport::write from source file to finished copy and inspects what lands on disk. The
 * tests write a PDF or image into a scratch folder, pass a protector that marks fixed words, and
 * then read the copy back as pixels, through text recognition or with the poppler tools. The
 * failure tests check the type of error, that an existing destination is unchanged, and that the
 * folder holds no extra files. The helpers at the top map words in a page's own text to pixel
 * boxes, so that the masking can be measured.
 */
#include "core/documents/DocumentReadError.h"
#include "core/documents/ImageDecoding.h"
#include "core/documents/PdfDocument.h"
#include "core/documents/TextRecognition.h"
#include "core/documents/VisualExport.h"
#include "core/engine/Unicode.h"

#include "RasterFixtures.h"
#include "VisualExportSupport.h"

#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::contentPdf;
using testing::ContentPage;
using testing::quoted;
using testing::readAll;
using testing::run;
using testing::ScratchFolder;
using testing::taggingProtector;
using testing::textLines;
using Kind = VisualExportError::Kind;

std::string fixtureText(const std::string& name)
{
    const Bytes bytes = testing::fixture(name);
    return std::string(bytes.begin(), bytes.end());
}

// Returns the kind of a VisualExportError, or nothing when the call succeeds. Other exceptions,
// such as a read error, are not caught and fail the test.
std::optional<Kind> exportFailure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const VisualExportError& e) {
        return e.kind();
    }
    return std::nullopt;
}

mode_t modeOf(const fs::path& file)
{
    struct stat info{};
    // The mask drops the file type bits and keeps the permissions. A file that cannot be examined
    // gives 0, which does not match the 0600 the tests expect.
    return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

bool contains(const std::u16string& text, std::u16string_view token)
{
    return text.find(token) != std::u16string::npos;
}

// The rectangles, in the pixels of the page's bitmap, of every occurrence of `word` in
// the page's own text.
std::vector<QRect> wordBoxes(const VisualPDFPage& page, std::u16string_view word)
{
    const PdfPageText text = page.text();
    std::vector<QRect> out;
    // Moves on by one character after each hit, so overlapping occurrences are found too.
    for (size_t at = text.text.find(word); at != std::u16string::npos; at = text.text.find(word, at + 1)) {
        QRectF united;
        // The boxes run parallel to the characters of the text, so the same index serves both. The
        // union starts from a null rectangle, which takes on the first box it is joined with.
        for (size_t i = at; i < at + word.size(); ++i) united = united.united(text.boxes[i]);
        // Rounds outwards to whole pixels, so that pixels partly touched by a glyph count as part
        // of the word.
        out.push_back(page.transform().mapRect(united).toAlignedRect());
    }
    return out;
}

// The share of pixels in the box that are pure black, from 0 to 1. The box must not be empty and
// must lie inside the image.
double blackShare(const QImage& image, const QRect& box)
{
    int black = 0;
    // QRect's right and bottom are the last pixels inside it, so the loops include them: a box 10
    // wide and 4 high gives 40 pixels, the same number as the divisor below.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) black += image.pixel(x, y) == qRgb(0, 0, 0);
    return double(black) / (box.width() * box.height());
}

// The ink of the source's rendering inside the box (darker than mid-grey) that is not
// painted black in the copy.
int visibleInk(const QImage& source, const QImage& copy, const QRect& box)
{
    // Ink that is pure black in the copy is left out, masked or not, so a readable word scores
    // through its pixels of other shades.
    int visible = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            visible += qGray(source.pixel(x, y)) < 128 && copy.pixel(x, y) != qRgb(0, 0, 0);
    return visible;
}

TEST(VisualExport, RefusesWrongTypesAndDestinationsBeforeReadingAnything)
{
    ScratchFolder folder;
    const auto pdf = folder.write("letter.pdf", testing::makePdf({{.lines = {"Hello"}}}));
    const auto png = folder.write("card.png", fixtureText("card.png"));
    ::symlink(pdf.c_str(), (folder / "link.pdf").c_str());
    const Protector protect = taggingProtector({u"Hello"});
    struct Case {
        const char* name;
        fs::path source;
        fs::path destination;
        Kind kind;
    };
    // The report and the notes were never written, yet the expected error is about their type: it
    // is judged by the name before a file is opened. The cases with a link or a "." show that
    // source and destination are compared as files and not as spelled paths.
    const Case cases[] = {
        {"onto itself", pdf, pdf, Kind::invalidDestination},
        {"onto itself through a link", pdf, folder / "link.pdf", Kind::invalidDestination},
        {"from the link onto itself", folder / "link.pdf", folder / "." / "letter.pdf", Kind::invalidDestination},
        {"an image to a JPEG", png, folder / "out.jpg", Kind::invalidDestination},
        {"a PDF to a PNG", pdf, folder / "out.png", Kind::invalidDestination},
        {"an image to a PDF", png, folder / "out.pdf", Kind::invalidDestination},
        {"no destination extension", pdf, folder / "out", Kind::invalidDestination},
        {"a Word document that does not exist", folder / "report.docx", folder / "out.pdf", Kind::unsupportedType},
        {"a text file", folder / "notes.txt", folder / "out.png", Kind::unsupportedType},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exportFailure([&] { VisualExport::write(c.source, c.destination, protect); }), c.kind) << c.name;

    CancellationToken cancelled;
    cancelled.cancel();
    // The source is missing as well, so getting Cancelled shows that cancellation is checked
    // before the file is read.
    EXPECT_THROW(VisualExport::write(folder / "missing.pdf", folder / "out.pdf", protect, cancelled), Cancelled);
    try {
        // The same paths without cancellation: the names are acceptable, so this time the missing
        // file is what gets reported.
        VisualExport::write(folder / "missing.pdf", folder / "out.pdf", protect);
        FAIL() << "exported";
    } catch (const DocumentReadError& e) {
        EXPECT_EQ(e.kind(), DocumentReadError::Kind::unreadableFile);
    }
    // None of the attempts created a file or left a staging folder.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"card.png", "letter.pdf", "link.pdf"}));
}

TEST(VisualExport, FlattensAPdfAndCoversEveryMatch)
{
    ScratchFolder folder;
    const std::vector<std::string> letter = {"Invoice for Maria Schneider", "Payment received with thanks",
                                             "Questions: ask Schneider"};
    const std::string source = contentPdf({
        {.width = 420, .height = 300, .content = textLines(letter, 300)},
        {.width = 420, .height = 300, .content = textLines({"Signed by Schneider"}, 300), .rotate = 90},
    });
    const auto input = folder.write("letter.pdf", source);
    const auto output = folder / "letter-protected.pdf";
    // Unlike Publish, which looks for a free name, this export replaces an existing file at the
    // destination.
    folder.write("letter-protected.pdf", "an older copy");
    VisualExport::write(input, output, taggingProtector({u"Maria Schneider", u"Schneider"}));

    // Must come before pdftoppm runs, because that writes its pictures into the same folder.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"letter-protected.pdf", "letter.pdf"}));
    // Readable and writable by the owner alone.
    EXPECT_EQ(modeOf(output), 0600u);
    const auto text = run("pdftotext " + quoted(output) + " -");
    EXPECT_EQ(text.status, 0) << text.output;
    // pdftotext ends each page with a form feed, so blank characters are allowed and anything else
    // would be text that survived flattening.
    EXPECT_EQ(text.output.find_first_not_of("\n\f "), std::string::npos) << text.output;
    const auto pictures = run("pdftoppm -r 50 -png " + quoted(output) + " " + quoted(folder / "check"));
    EXPECT_EQ(pictures.status, 0) << pictures.output;
    // run() merges standard error into the output, so a warning about a damaged file would show up
    // here.
    EXPECT_EQ(pictures.output, "");

    const std::string flattened = readAll(output);
    const PdfDocument copy = PdfDocument::open(testing::view(flattened));
    const PdfDocument original = PdfDocument::open(testing::view(source));
    ASSERT_EQ(copy.pageCount(), 2);
    for (int index = 0; index < 2; ++index) {
        const VisualPDFPage page = copy.page(index);
        const VisualPDFPage before = original.page(index);
        EXPECT_EQ(page.size(), before.size()) << index;
        EXPECT_TRUE(copy.pageText(index).text.empty());
        const QImage pixels = page.render().image;
        const QImage ink = before.render().image;
        // The boxes below are measured in the original and applied to both images, so the images
        // must have the same size.
        ASSERT_EQ(pixels.size(), ink.size());
        // The glyph boxes of a match in the page's own text are covered to the last pixel.
        const std::vector<QRect> covered = wordBoxes(before, u"Schneider");
        // The first page has the name in its first and third lines, the second page once. Without
        // this check, an empty list would let the loop below pass without testing anything.
        ASSERT_EQ(covered.size(), index == 0 ? 2u : 1u);
        // An exact comparison works here: when all the pixels are black, a number is divided by
        // itself.
        for (const QRect& box : covered) EXPECT_EQ(blackShare(pixels, box), 1.0) << index;
        if (index == 0) {
            // A recognised line that holds a match is covered whole, its other words too;
            // a line without one stays readable.
            const std::vector<QRect> sameLine = wordBoxes(before, u"Invoice");
            const std::vector<QRect> otherLine = wordBoxes(before, u"received");
            ASSERT_EQ(sameLine.size(), 1u);
            ASSERT_EQ(otherLine.size(), 1u);
            // "Invoice" shares its line with a match, so none of its ink may show.
            EXPECT_EQ(visibleInk(ink, pixels, sameLine[0]), 0);
            // The line without a match must keep its ink, which rules out a copy that is simply
            // black all over.
            EXPECT_GT(visibleInk(ink, pixels, otherLine[0]), 100);
            EXPECT_LT(blackShare(pixels, otherLine[0]), 0.5);
        }
    }
    // The second page is 420 by 300 with a quarter turn, so its displayed size has the sides
    // swapped.
    EXPECT_EQ(copy.page(1).size(), QSizeF(300, 420));
}

TEST(VisualExport, WritesImagesAsPngWithoutTheSourcesMetadata)
{
    ScratchFolder folder;
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes inside these strings; a plain literal would be cut at the
    // first one. Author, comment, time and Exif data all have to disappear in the export.
    const std::string tagged = testing::withChunksAfterHeader(
        fixtureText("card.png"), {{"tEXt", "Author\0Maria Schneider"s},
                                  {"iTXt", "Comment\0\0\0\0\0Maria Schneider's card"s},
                                  {"tIME", "\x07\xE8\x03\x0F\x0C\x00\x00"s},
                                  {"eXIf", "MM\0*\0\0\0\x08\0\0\0\0\0\0"s}});
    // Makes sure the added chunks left the picture readable, so that a later failure comes from
    // the export.
    ASSERT_FALSE(QImage::fromData(QByteArray::fromStdString(tagged)).isNull());
    const auto input = folder.write("card.png", tagged);
    const auto output = folder / "card-protected.png";
    VisualExport::write(input, output, taggingProtector({u"Maria Schneider", u"maria.schneider@example.com"}));

    EXPECT_EQ(modeOf(output), 0600u);
    const std::string png = readAll(output);
    // A list of allowed chunk types, so a kind of metadata that the test did not plant is caught
    // as well.
    for (const auto& chunk : testing::pngChunks(png))
        EXPECT_TRUE(chunk.type == "IHDR" || chunk.type == "IDAT" || chunk.type == "IEND" || chunk.type == "pHYs")
            << chunk.type;
    // Looks for the planted strings in the raw bytes of the whole file, whatever chunk they might
    // be in.
    EXPECT_EQ(png.find("Maria"), std::string::npos);
    EXPECT_EQ(png.find("Author"), std::string::npos);

    const QImage written = ImageText::decode(testing::view(png));
    EXPECT_EQ(written.size(), QSize(900, 300));
    // Reads the copy with text recognition: the name must be gone, while text that was not marked
    // must still be legible.
    const std::u16string left = ImageText::recognize(written).text;
    EXPECT_FALSE(contains(left, u"Schneider")) << text::toUtf8(left);
    EXPECT_TRUE(contains(left, u"IBAN")) << text::toUtf8(left);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"card-protected.png", "card.png"}));
}

TEST(VisualExport, AcceptsAJpegForAPngNamedInCapitals)
{
    ScratchFolder folder;
    const auto input = folder.write("card.jpeg", fixtureText("card.jpg"));
    // The destination extension is accepted in capitals, and a JPEG source still leads to a PNG.
    VisualExport::write(input, folder / "Card.PNG", taggingProtector({u"Maria Schneider"}));
    const std::string png = readAll(folder / "Card.PNG");
    // Searching backwards from position 0 can match at the start alone, so this tests the file's
    // first bytes: it is a real PNG and not the JPEG under a new name.
    EXPECT_EQ(png.rfind("\x89PNG", 0), 0u);
    EXPECT_FALSE(contains(ImageText::recognize(ImageText::decode(testing::view(png))).text, u"Schneider"));
}

TEST(VisualExport, LimitsPdfsToAHundredPages)
{
    ScratchFolder folder;
    std::vector<testing::TestPdfPage> pages = testing::blankPages(101);
    // One page needs text, since a PDF without any is refused for that reason, as the blank PDF in
    // a later test shows.
    pages[0].lines = {"Maria Schneider"};
    pages[0].fontSize = 20;
    // The default width of 100 is too narrow for this line, which takes about 146 points at size
    // 20.
    pages[0].width = 300;
    const auto tooMany = folder.write("long.pdf", testing::makePdf(pages));
    try {
        VisualExport::write(tooMany, folder / "long-protected.pdf", taggingProtector({u"Schneider"}));
        FAIL() << "exported";
    } catch (const VisualExportError& e) {
        EXPECT_EQ(e.kind(), Kind::tooManyPages);
        EXPECT_STREQ(e.what(), "Visual export accepts up to 100 PDF pages. Export a smaller section.");
    }
    // Leaves exactly 100 pages, the largest number accepted.
    pages.pop_back();
    const auto hundred = folder.write("hundred.pdf", testing::makePdf(pages));
    VisualExport::write(hundred, folder / "hundred-protected.pdf", taggingProtector({u"Schneider"}));
    const std::string copy = readAll(folder / "hundred-protected.pdf");
    EXPECT_EQ(PdfDocument::open(testing::view(copy)).pageCount(), 100);
}

TEST(VisualExport, FailsWithoutOutputWhenAMatchCannotBeLocated)
{
    ScratchFolder folder;
    // Page 3 draws its text at zero horizontal scale: its own text holds the name, but
    // its glyphs have no width, so no mask could be placed over them. (A name without a
    // repeated letter: the word list drops a letter that lands on the same letter.)
    const std::string source = contentPdf({
        {.width = 400, .height = 200, .content = textLines({"First page"}, 200)},
        {.width = 400, .height = 200, .content = textLines({"Second page"}, 200)},
        {.width = 400, .height = 200, .content = textLines({"Kant"}, 200, 20, "0 Tz")},
    });
    // The pages before the faulty one are sound, so the failure comes after some of the document
    // could already be processed.
    const auto input = folder.write("letter.pdf", source);
    const auto output = folder.write("letter-protected.pdf", "an older copy");
    try {
        VisualExport::write(input, output, taggingProtector({u"Kant"}));
        FAIL() << "exported";
    } catch (const VisualExportError& e) {
        EXPECT_EQ(e.kind(), Kind::unmappedText);
        // Pages are counted from 1 in the message.
        EXPECT_STREQ(e.what(), "Some detected text on page 3 could not be located safely. No file was exported.");
    }
    // The old copy survives a failed export, so the destination must not be touched until the new
    // file is complete.
    EXPECT_EQ(readAll(output), "an older copy");
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"letter-protected.pdf", "letter.pdf"}));
}

TEST(VisualExport, ReportsPicturesWithoutTextAndProtectorsWithBadRanges)
{
    ScratchFolder folder;
    QImage blank(300, 120, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ASSERT_TRUE(blank.save(QString::fromStdString((folder / "blank.png").string()), "png"));
    const auto blankPdf = folder.write("blank.pdf", testing::makePdf(testing::blankPages(2)));
    const auto card = folder.write("card.png", fixtureText("card.png"));
    // Claims one match whose range does not fit the text. Read as start and length, a text of 10
    // characters gives {9, 2}, which ends at 11.
    const Protector broken = [](std::u16string_view text) {
        Protection p;
        p.count = 1;
        p.sourceRanges = {{int32_t(text.size()) - 1, 2}};
        return p;
    };
    // The protector is just as broken here, but the lack of text is what must be reported, so that
    // check comes before the ranges are looked at.
    EXPECT_EQ(exportFailure([&] { VisualExport::write(folder / "blank.png", folder / "a.png", broken); }),
              Kind::noRecognizableText);
    EXPECT_EQ(exportFailure([&] { VisualExport::write(blankPdf, folder / "b.pdf", broken); }), Kind::noRecognizableText);
    // The card has text, so this time the protector's range is examined and refused.
    EXPECT_EQ(exportFailure([&] { VisualExport::write(card, folder / "c.png", broken); }), Kind::invalidRanges);
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"blank.pdf", "blank.png", "card.png"}));
}

TEST(VisualExport, PassesOnFileSystemErrorsAndLeavesNothingBehind)
{
    ScratchFolder folder;
    const auto input = folder.write("letter.pdf", testing::makePdf({{.width = 300, .lines = {"Maria Schneider"}}}));
    // A regular file used as the parent folder below, so creating anything under it fails with
    // "Not a directory".
    folder.write("file", "not a folder");
    // A file cannot be renamed over a folder, so this export gets as far as the last step before
    // it fails.
    fs::create_directory(folder / "taken.pdf");
    const Protector protect = taggingProtector({u"Schneider"});
    // No folder to stage in, and a folder where the copy should go.
    const std::pair<fs::path, std::string> cases[] = {
        {folder / "file" / "out.pdf", "\u201Cfile\u201D couldn\u2019t be written: Not a directory"},
        {folder / "taken.pdf", "\u201Ctaken.pdf\u201D couldn\u2019t be saved: Is a directory"},
    };
    for (const auto& [destination, sentence] : cases) {
        try {
            VisualExport::write(input, destination, protect);
            // ADD_FAILURE records the problem and goes on to the next case, where FAIL would leave
            // the test.
            ADD_FAILURE() << destination << ": exported";
        } catch (const std::system_error& e) {
            // The left side is a C string and the right a std::string, so this compares the text.
            // The sentence names the item at fault, the parent in the first case and the
            // destination in the second.
            EXPECT_EQ(e.what(), sentence);
        }
    }
    EXPECT_TRUE(fs::is_directory(folder / "taken.pdf"));
    // The staged copy must not have been moved into the folder either.
    EXPECT_TRUE(fs::is_empty(folder / "taken.pdf"));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"file", "letter.pdf", "taken.pdf"}));
}

TEST(VisualExport, StopsWhenCancelledAndKeepsTheExistingCopy)
{
    ScratchFolder folder;
    const auto pdf = folder.write("letter.pdf", testing::makePdf({{.width = 300, .lines = {"Maria Schneider"}}, {}}));
    const auto png = folder.write("card.png", fixtureText("card.png"));
    folder.write("letter-protected.pdf", "older");
    folder.write("card-protected.png", "older");
    for (const auto& [source, destination] : {std::pair{pdf, folder / "letter-protected.pdf"},
                                               std::pair{png, folder / "card-protected.png"}}) {
        // A new token for each case, as the protector cancels the one it captured.
        CancellationToken cancel;
        // Holds the token by reference, so that write() sees the cancellation, and the inner
        // protector by value. It still returns a valid result, so the export has to notice the
        // cancellation itself after protecting the text.
        const Protector protect = [&, inner = taggingProtector({u"Schneider"})](std::u16string_view text) {
            cancel.cancel();  // the user cancels while the text is being protected
            return inner(text);
        };
        EXPECT_THROW(VisualExport::write(source, destination, protect, cancel), Cancelled) << source;
        // Cancelling comes before the destination is replaced, for PDFs and images alike.
        EXPECT_EQ(readAll(destination), "older");
    }
    // The same four files as before, so the interrupted exports left no partial output.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"card-protected.png", "card.png", "letter-protected.pdf",
                                                          "letter.pdf"}));
}

} // namespace
} // namespace hushmark
