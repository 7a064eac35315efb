#include "core/documents/TextRecognition.h"

#include "core/documents/DocumentReadError.h"

#include <QString>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <memory>

namespace hushmark {

VisualOCR VisualOCR::fromLines(const std::vector<std::pair<std::u16string, QRectF>>& lines)
{
    VisualOCR out;
    for (const auto& [line, box] : lines) {
        if (!out.text.empty()) out.text.push_back(u'\n');
        out.lines.push_back({TextRange{int32_t(out.text.size()), int32_t(line.size())}, box});
        out.text += line;
    }
    return out;
}

namespace ImageText {

namespace {

[[noreturn]] void recognitionFailed()
{
    throw DocumentReadError(DocumentReadError::Kind::textRecognitionFailed);
}

// Loading the two language models takes a noticeable fraction of a second, so each
// thread loads them once; an engine is never shared between threads.
tesseract::TessBaseAPI& threadEngine()
{
    thread_local std::unique_ptr<tesseract::TessBaseAPI> engine;
    if (!engine) {
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        // The dictionaries only steer words towards known ones, which would change names
        // and codes rather than read them; debug output has nowhere to go.
        const std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg", "debug_file"};
        const std::vector<std::string> values = {"0", "0", "/dev/null"};
        if (api->Init(nullptr, "eng+deu", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values, false) != 0)
            recognitionFailed();
        engine = std::move(api);
    }
    return *engine;
}

// Leaves the engine without the last page's image and results on every way out.
struct ClearOnExit {
    tesseract::TessBaseAPI& api;
    ~ClearOnExit() { api.Clear(); }
};

} // namespace

VisualOCR recognize(const QImage& image, double resolution)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1) recognitionFailed();
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    if (gray.isNull()) recognitionFailed();

    tesseract::TessBaseAPI& api = threadEngine();
    ClearOnExit clear{api};
    // The library's default reads the page as one block, which merges columns into
    // single lines; automatic segmentation keeps them apart.
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api.SetSourceResolution(std::max(1, int(std::lround(resolution))));
    if (api.Recognize(nullptr) != 0) recognitionFailed();

    std::vector<std::pair<std::u16string, QRectF>> lines;
    const double width = gray.width();
    const double height = gray.height();
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!utf8) continue;
            QString line = QString::fromUtf8(utf8.get());
            while (line.endsWith(u'\n')) line.chop(1);
            if (line.isEmpty()) continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            QRectF box;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom))
                box = QRectF(left / width, top / height, (right - left) / width, (bottom - top) / height);
            lines.emplace_back(line.toStdU16String(), box);
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    return VisualOCR::fromLines(lines);
}

} // namespace ImageText

} // namespace hushmark
