#include "core/documents/PdfPageText.h"

#include "core/documents/PdfPageTextRules.h"

#include <poppler-qt6.h>

namespace hushmark {

PdfPageText PdfPageText::read(const Poppler::Page& page)
{
    // The word list rather than the page's plain text: only the words know their boxes,
    // and a match found in the text must lead back to the glyphs it came from.
    PdfPageText out;
    const auto words = page.textList();
    int32_t line = 0;
    for (const auto& word : words) {
        const QString text = word->text();
        int codePoint = 0;
        for (qsizetype i = 0; i < text.size(); ++codePoint) {
            const QRectF box = word->charBoundingBox(codePoint);
            const int units = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
            for (int u = 0; u < units; ++u, ++i) {
                out.text.push_back(char16_t(text.at(i).unicode()));
                out.boxes.push_back(box);
                out.lines.push_back(line);
            }
        }
        const char16_t separator = PdfPageTextRules::after(!word->nextWord(), word->hasSpaceAfter());
        if (separator) {
            out.text.push_back(separator);
            out.boxes.push_back(QRectF());
            out.lines.push_back(line);
        }
        if (!word->nextWord()) ++line;
    }
    if (!out.text.empty() && out.text.back() == u'\n') {
        out.text.pop_back();
        out.boxes.pop_back();
        out.lines.pop_back();
    }
    return out;
}

bool PdfPageText::hasVisibleText() const
{
    return PdfPageTextRules::carriesText(text);
}

} // namespace hushmark
