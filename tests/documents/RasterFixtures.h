// Helpers of the raster, recognition and PDF import tests: committed fixture files
// and small PDFs written on the fly (Helvetica text, page sizes, rotation, crop boxes).
#pragma once

#include "core/files/Bytes.h"

#include <QRectF>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/documents/DocumentReadError.h"

#include <optional>

namespace hushmark::testing {

// A missing fixture is not reported here: the stream fails to open and the result is empty, so a
// wrong name shows up later as unreadable input.
inline Bytes fixture(const std::string& name)
{
    std::ifstream in(std::string(HM_SOURCE_DIR) + "/tests/documents/fixtures/raster/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Borrows the string's memory without copying, so the string must outlive the view and whatever
// keeps using it. Callers hold the bytes in a named variable for that reason.
inline ByteView view(const std::string& bytes)
{
    return ByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Tests fill this with designated initialisers, which must follow the order of declaration, so
// reordering the fields breaks them.
struct TestPdfPage {
    double width = 100;
    double height = 100;
    int rotate = 0;
    // PDF's y axis points up, so top() of this rectangle is its lower edge on the page and
    // bottom() its upper edge.
    std::optional<QRectF> cropBox;  // x, y, width, height in PDF user space
    std::vector<std::string> lines; // Latin-1 text drawn in Helvetica from the top left
    double fontSize = 12;
};

// A minimal, valid PDF 1.4 file with one Helvetica font shared by all pages.
// A PDF file of the given objects (numbered from 1, object 1 the catalog) with its
// cross-reference table.
inline std::string assemblePdf(const std::vector<std::string>& objects)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number. The header is
        // 9 bytes long, which puts object 1 at offset 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count is one higher than the number of objects because entry 0, the head of the free
    // list, belongs to the table.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        // Each entry must be exactly 20 bytes, since readers find entries by multiplication: ten
        // digits, a space, five digits, a space, the letter, and a two-byte line end of space and
        // newline. Offset 9 becomes "0000000009 00000 n ".
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + std::to_string(xref) + "\n%%EOF\n";
}

// The kind of DocumentReadError the call throws; none when it succeeds.
template <typename F>
std::optional<DocumentReadError::Kind> readFailure(F&& f)
{
    // Exceptions of other types pass through to the test, which then fails with them.
    try {
        f();
    } catch (const DocumentReadError& e) {
        return e.kind();
    }
    return std::nullopt;
}

inline bool contains(const std::u16string& text, std::u16string_view token)
{
    return text.find(token) != std::u16string::npos;
}

inline std::string makePdf(const std::vector<TestPdfPage>& pages)
{
    // Fixed-point notation, because PDF numbers may not have an exponent.
    auto number = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f", v);
        return std::string(buffer);
    };
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Objects 1 to 3 are the catalog, the page tree and the font, and then each page is followed
    // by its content. Page i is object 4 + 2i and its content 5 + 2i, so two pages use 4 and 6,
    // with contents 5 and 7. The order of the push_back calls must keep to this.
    const int firstPage = 4;
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(firstPage + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const TestPdfPage& p = pages[i];
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(p.width) + " " + number(p.height)
                           + "] /Resources << /Font << /F1 3 0 R >> >> /Contents "
                           + std::to_string(firstPage + 2 * i + 1) + " 0 R";
        if (p.rotate) page += " /Rotate " + std::to_string(p.rotate);
        // Written as the lower left and upper right corners, not as a position and size.
        if (p.cropBox)
            page += " /CropBox [" + number(p.cropBox->left()) + " " + number(p.cropBox->top()) + " "
                    + number(p.cropBox->right()) + " " + number(p.cropBox->bottom()) + "]";
        objects.push_back(page + " >>");
        std::string content;
        if (!p.lines.empty()) {
            const double left = p.cropBox ? p.cropBox->left() + 10 : 10;
            // The first baseline lies a margin of 10 plus one font size below the upper edge: 100
            // - 10 - 12 = 78 with the defaults.
            const double top = (p.cropBox ? p.cropBox->bottom() : p.height) - 10 - p.fontSize;
            content = "BT /F1 " + number(p.fontSize) + " Tf " + number(p.fontSize * 1.4) + " TL " + number(left) + " "
                      + number(top) + " Td";
            for (const std::string& line : p.lines) {
                std::string escaped;
                for (char c : line) {
                    // These characters delimit or escape a PDF string, so each needs a backslash
                    // before it.
                    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
                    escaped += c;
                }
                content += " (" + escaped + ") Tj T*";
            }
            content += " ET";
        }
        // The length covers the content alone, not the newline before endstream. A page without
        // lines gets an empty stream of length 0.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    std::string pdf = assemblePdf(objects);
    return pdf;
}

inline std::vector<TestPdfPage> blankPages(size_t count)
{
    return std::vector<TestPdfPage>(count, TestPdfPage{});
}

} // namespace hushmark::testing
