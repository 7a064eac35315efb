// The reader's own text PDF path against the full one: wherever it answers, it gives
// byte for byte the text DocumentReader gives, and the reader process gives what the
// full path gives, text or failure, whichever way it goes.
#include "reader/PdfTextLayer.h"

#include "core/documents/DocumentReader.h"
#include "core/documents/IsolatedReader.h"
#include "core/documents/PdfImport.h"
#include "core/engine/Unicode.h"

#include "documents/RasterFixtures.h"
#include "documents/VisualExportSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace hushmark {
namespace {

namespace fs = std::filesystem;
using testing::assemblePdf;
using testing::blankPages;
using testing::makePdf;
using testing::ScratchFolder;
using testing::TestPdfPage;
using testing::view;

// The text, or the failure's sentence.
std::string outcome(const std::function<std::u16string()>& read)
{
    try {
        return text::toUtf8(read());
    } catch (const std::exception& e) {
        return std::string("failure: ") + e.what();
    }
}

// One page of `width` by `height` points drawing `content` with Helvetica as /F1 and
// the font of `secondFont` (a dictionary) as /F2; `pageExtras` go into the page.
std::string onePage(const std::string& content, const std::string& pageExtras = "", const std::string& secondFont = "",
                    const std::string& secondFontStream = "")
{
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] " + pageExtras
            + " /Resources << /Font << /F1 5 0 R" + (secondFont.empty() ? "" : " /F2 6 0 R") + " >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    if (!secondFont.empty()) objects.push_back(secondFont);
    if (!secondFontStream.empty())
        objects.push_back("<< /Length " + std::to_string(secondFontStream.size()) + " >>\nstream\n" + secondFontStream
                          + "\nendstream");
    return assemblePdf(objects);
}

// A font whose codes A and B stand for the code points `a` and `b` (hex UTF-16).
std::string mappedFont(const std::string& a, const std::string& b)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Test def "
                             "1 begincodespacerange <00> <FF> endcodespacerange 2 beginbfchar <41> <"
                             + a + "> <42> <" + b + "> endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
    return onePage("BT /F2 12 Tf 10 100 Td (AB AAB) Tj ET", "",
                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 7 0 R >>", cmap);
}

struct Case {
    const char* name;
    std::string bytes;
    bool answers;  // whether the text PDF path answers at all
};

std::vector<Case> generatedCases()
{
    TestPdfPage rotated{.rotate = 90, .lines = {"Turned page", "second line"}};
    TestPdfPage cropped{.width = 300, .height = 300, .cropBox = QRectF(0, 0, 120, 120), .lines = {"Inside the box"}};
    return {
        {"lines", makePdf({{.lines = {"Dear Anna Schmidt,", "IBAN DE89 3704 0044 0532 0130 00"}}}), true},
        {"pages", makePdf({{.lines = {"First page"}}, {.lines = {"Second", "page"}}}), true},
        {"rotated page", makePdf({rotated}), true},
        {"crop box", makePdf({cropped}), true},
        {"text outside the crop box",
         onePage("BT /F1 10 Tf 10 10 Td (kept) Tj ET BT /F1 10 Tf 150 150 Td (cut off) Tj ET", "/CropBox [0 0 100 100]"),
         true},
        {"a crop box away from the origin",
         onePage("BT /F1 10 Tf 10 10 Td (before) Tj ET BT /F1 10 Tf 60 60 Td (within) Tj ET BT /F1 10 Tf 160 160 Td (after) Tj ET",
                 "/CropBox [50 50 150 150]"),
         true},
        {"text outside the page", onePage("BT /F1 10 Tf 10 10 Td (seen) Tj ET BT /F1 10 Tf -300 -300 Td (unseen) Tj ET"), true},
        {"two columns",
         onePage("BT /F1 10 Tf 10 150 Td (Left column one) Tj 0 -12 Td (left two) Tj ET "
                 "BT /F1 10 Tf 110 150 Td (Right column one) Tj 0 -12 Td (right two) Tj ET"),
         true},
        {"drawn right to left", onePage("BT /F1 10 Tf 90 50 Td (second) Tj ET BT /F1 10 Tf 10 50 Td (first) Tj ET"), true},
        {"diagonal text",
         onePage("BT /F1 10 Tf 10 180 Td (Straight) Tj ET BT /F1 10 Tf 0.7071 0.7071 -0.7071 0.7071 40 40 Tm (Diagonal words) Tj ET"),
         true},
        {"gaps and kerning", onePage("BT /F1 10 Tf 10 50 Td [(Spaced)-2000(apart) 100(tight)-250(near)] TJ ET"), true},
        {"doubled for boldness",
         onePage("BT /F1 10 Tf 10 50 Td (Bold) Tj ET BT /F1 10 Tf 10.3 50 Td (Bold) Tj ET BT /F1 10 Tf 10 30 Td (plain) Tj ET"),
         true},
        {"tiny and invisible",
         onePage("BT /F1 0.5 Tf 10 50 Td (tiny) Tj ET BT 3 Tr /F1 10 Tf 10 100 Td (hidden layer) Tj ET"), true},
        {"accents", onePage("BT /F1 10 Tf 10 50 Td (M\\374llerstra\\337e \\200 5) Tj ET"), true},
        {"code points beyond the first plane", mappedFont("D83DDE00", "00E9"), true},
        // Poppler drops the one and replaces the other before either reader sees them.
        {"a code mapped to NUL", mappedFont("0000", "0041"), true},
        {"a code mapped to a lone surrogate", mappedFont("D800", "0041"), true},
        {"a blank page among text", makePdf({{.lines = {"Text"}}, {}}), false},
        {"white space only", makePdf({{.lines = {"   "}}}), false},
        {"2,001 pages", makePdf(blankPages(2001)), false},
        {"no pages", makePdf({}), false},
        {"not a PDF", "just some text", false},
        {"truncated", makePdf({{.lines = {"Text"}}}).substr(0, 200), false},
    };
}

TEST(PdfTextLayer, GivesTheFullReadersTextOrNone)
{
    for (const Case& c : generatedCases()) {
        const std::optional<std::u16string> own = PdfTextLayer::read(view(c.bytes));
        EXPECT_EQ(own.has_value(), c.answers) << c.name;
        if (own) {
            EXPECT_EQ(text::toUtf8(*own), outcome([&] { return PdfImport::readText(view(c.bytes)); })) << c.name;
        }
    }
}

// Every PDF among the fixtures and the cases above, read by the reader process, gives
// what DocumentReader gives here. The hostile fixtures only end at the process's
// limits (IsolatedReaderTest).
TEST(PdfTextLayer, TheReaderProcessGivesWhatTheDocumentReaderGives)
{
    const fs::path fixtures = fs::path(HM_SOURCE_DIR) / "tests/documents/fixtures";
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(fixtures))
        if (entry.path().extension() == ".pdf" && entry.path().parent_path().filename() != "hostile")
            files.push_back(entry.path());
    ScratchFolder scratch;
    int index = 0;
    for (const Case& c : generatedCases())
        if (c.bytes.size() < 100'000) files.push_back(scratch.write("case" + std::to_string(index++) + ".pdf", c.bytes));
    ASSERT_GT(files.size(), 20u);

    int answered = 0;
    for (const fs::path& file : files) {
        const std::string full = outcome([&] { return DocumentReader::read(file); });
        EXPECT_EQ(outcome([&] { return IsolatedReader::read(HM_READER_BINARY, file); }), full) << file;
        if (const std::optional<std::u16string> own = PdfTextLayer::readFile(file)) {
            EXPECT_EQ(text::toUtf8(*own), full) << file;
            ++answered;
        }
    }
    EXPECT_GT(answered, 10);
    for (const char* name : {"raster/text.pdf", "raster/bench-text.pdf"})
        EXPECT_TRUE(PdfTextLayer::readFile(fixtures / name)) << name;
}

// The path judges the file as DocumentReader does: by its extension, then its bytes.
TEST(PdfTextLayer, AnswersOnlyForPdfFilesItCanLoad)
{
    ScratchFolder scratch;
    const std::string pdf = makePdf({{.lines = {"Text"}}});
    EXPECT_EQ(PdfTextLayer::readFile(scratch.write("upper.PDF", pdf)), u"Text");
    EXPECT_FALSE(PdfTextLayer::readFile(scratch.write("named.txt", pdf)));
    EXPECT_FALSE(PdfTextLayer::readFile(scratch.write("noextension", pdf)));
    EXPECT_FALSE(PdfTextLayer::readFile(scratch / "missing.pdf"));
    EXPECT_FALSE(PdfTextLayer::readFile(scratch.path()));
}

} // namespace
} // namespace hushmark
