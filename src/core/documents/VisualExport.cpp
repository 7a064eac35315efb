#include "core/documents/VisualExport.h"

#include "core/documents/DocumentReader.h"
#include "core/documents/ImageDecoding.h"
#include "core/documents/MaskPlacement.h"
#include "core/documents/PageRaster.h"
#include "core/documents/PdfDocument.h"
#include "core/documents/PdfPageText.h"
#include "core/documents/PdfWriter.h"
#include "core/documents/TextRecognition.h"
#include "core/documents/VisualTextIndex.h"
#include "core/files/FileSystem.h"
#include "core/files/StagingFolder.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <poppler-qt6.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace hushmark::VisualExport {

namespace fs = std::filesystem;

namespace {

using Kind = VisualExportError::Kind;

enum class SourceType { pdf, image };

using Writer = std::function<void(const fs::path& staged)>;

using FileSystem::lowerExtension;

std::optional<SourceType> sourceType(const fs::path& source)
{
    const std::u16string extension = lowerExtension(source);
    if (extension == u"pdf") return SourceType::pdf;
    if (extension == u"png" || extension == u"jpg" || extension == u"jpeg" || extension == u"heic")
        return SourceType::image;
    return std::nullopt;
}

// The path with every symbolic link resolved; for a file that does not exist yet, its
// resolved folder and its name.
fs::path resolved(const fs::path& file)
{
    std::error_code error;
    fs::path out = fs::canonical(file, error);
    if (!error) return out;
    const fs::path parent = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    out = fs::canonical(parent, error);
    if (!error) return out / file.filename();
    return fs::absolute(file, error).lexically_normal();
}

[[noreturn]] void cannotWrite()
{
    throw VisualExportError(Kind::cannotWrite);
}

// Whether the staged PDF opens again with at least one page. Opened from the file, not
// loaded whole: a flattened copy is far larger than the import limit.
bool reopens(const fs::path& staged)
{
    const auto document = Poppler::Document::load(QFile::decodeName(staged.c_str()));
    return document && !document->isLocked() && document->numPages() >= 1;
}

void withStagedFile(const fs::path& destination, const CancellationToken& cancel, const Writer& writer)
{
    const StagingFolder folder(destination.parent_path());
    const fs::path staged = folder.path() / ("redacted" + destination.filename().extension().string());
    writer(staged);
    cancel.check();
    if (lowerExtension(staged) == u"pdf" && !reopens(staged)) cannotWrite();
    // rename(2) puts the complete copy in place in one step, over a file that is there.
    if (std::rename(staged.c_str(), destination.c_str()) != 0) {
        const int error = errno;
        throw FileSystem::fileError(error, destination, "couldn\u2019t be saved");
    }
    // Makes the new name durable; a failure leaves a correct file that a crash might
    // still lose, which is no reason to report the export as failed.
    FileSystem::syncFolder(destination.parent_path().empty() ? fs::path(".") : destination.parent_path());
}

struct PdfPageTexts {
    std::optional<PdfPageText> native;  // only when it holds more than white space
    VisualOCR recognized;
};

void writePDF(ByteView bytes, const fs::path& staged, const Protector& protect, const CancellationToken& cancel)
{
    const PdfDocument document = PdfDocument::open(bytes);
    if (document.pageCount() > maximumPDFPages) throw VisualExportError(Kind::tooManyPages);

    std::vector<PdfPageTexts> pages(size_t(document.pageCount()));
    VisualTextIndex primary;
    VisualTextIndex recognition;
    for (int index = 0; index < document.pageCount(); ++index) {
        cancel.check();
        PdfPageTexts& texts = pages[size_t(index)];
        {
            const VisualPDFPage page = document.page(index);
            texts.recognized = ImageText::recognize(page.render().image, page.resolution());
            PdfPageText own = page.text();
            if (own.hasVisibleText()) texts.native = std::move(own);
        }
        primary.addPage(texts.native ? texts.native->text : texts.recognized.text);
        recognition.addPage(texts.recognized.text);
    }
    if (primary.length() == 0 && recognition.length() == 0) throw VisualExportError(Kind::noRecognizableText);

    const std::vector<std::vector<TextRange>> primaryRanges = primary.redactions(protect);
    const std::vector<std::vector<TextRange>> recognitionRanges = recognition.redactions(protect);

    std::optional<PdfWriter> writer;
    try {
        writer.emplace(staged);
    } catch (const std::system_error&) {
        cannotWrite();
    }
    for (int index = 0; index < document.pageCount(); ++index) {
        cancel.check();
        const PdfPageTexts& texts = pages[size_t(index)];
        const int pageNumber = index + 1;
        // The same page drawn the same way as in the first pass, so the recognised
        // line boxes still sit on their lines.
        const VisualPDFPage page = document.page(index);
        VisualRaster raster = page.render();
        std::vector<QRectF> masks =
            MaskPlacement::rectangles(texts.recognized, recognitionRanges[size_t(index)], raster.bounds(), pageNumber);
        if (texts.native) {
            const std::u16string& native = texts.native->text;
            for (const TextRange& range : primaryRanges[size_t(index)]) {
                const std::u16string_view expected =
                    std::u16string_view(native).substr(size_t(range.location), size_t(range.length));
                const std::vector<QRectF> found =
                    MaskPlacement::nativeRectangles(*texts.native, page.transform(), range, expected, pageNumber);
                masks.insert(masks.end(), found.begin(), found.end());
            }
        } else {
            const std::vector<QRectF> found =
                MaskPlacement::rectangles(texts.recognized, primaryRanges[size_t(index)], raster.bounds(), pageNumber);
            masks.insert(masks.end(), found.begin(), found.end());
        }
        MaskPlacement::cover(raster, masks, pageNumber);
        try {
            writer->addPage(raster.image, page.size());
        } catch (const std::system_error&) {
            cannotWrite();
        }
    }
    try {
        writer->finish();
    } catch (const std::system_error&) {
        cannotWrite();
    }
}

// Writes the painted bitmap alone, converted to plain 8-bit RGB: no text chunks,
// colour profile or other metadata of the source can come along.
void writePNG(const VisualRaster& raster, const fs::path& staged)
{
    const QImage pixels = raster.image.convertToFormat(QImage::Format_RGB888);
    if (pixels.isNull()) throw VisualExportError(Kind::cannotRender);
    FileSystem::FileDescriptor fd(::open(staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd.valid()) cannotWrite();
    bool written = ::fchmod(fd.get(), 0600) == 0;
    if (written) {
        QFile file;
        written = file.open(fd.get(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
        if (written) {
            QImageWriter writer(&file, "png");
            written = writer.write(pixels) && file.flush();
            file.close();
        }
    }
    written = written && ::fsync(fd.get()) == 0;
    written = fd.close() == 0 && written;
    if (!written) cannotWrite();
}

void writeImage(ByteView bytes, const fs::path& staged, const Protector& protect, const CancellationToken& cancel)
{
    VisualRaster raster;
    {
        const QImage image = ImageText::decode(bytes);
        raster = VisualRaster::white(image.width(), image.height());
        // Only the pixels move into the fresh bitmap; the decoded image keeps the
        // source's metadata and is never written.
        QPainter painter(&raster.image);
        painter.drawImage(0, 0, image);
    }
    const VisualOCR recognized = ImageText::recognize(raster.image);
    if (recognized.text.empty()) throw VisualExportError(Kind::noRecognizableText);
    cancel.check();

    VisualTextIndex index;
    index.addPage(recognized.text);
    const std::vector<std::vector<TextRange>> ranges = index.redactions(protect);
    const std::vector<QRectF> masks = MaskPlacement::rectangles(recognized, ranges.front(), raster.bounds(), 1);
    MaskPlacement::cover(raster, masks, 1);
    writePNG(raster, staged);
}

} // namespace

void write(const fs::path& source, const fs::path& destination, const Protector& protect,
           const CancellationToken& cancel)
{
    if (source.empty() || destination.empty() || resolved(source) == resolved(destination))
        throw VisualExportError(Kind::invalidDestination);
    const std::optional<SourceType> type = sourceType(source);
    if (!type) throw VisualExportError(Kind::unsupportedType);
    if (lowerExtension(destination) != (*type == SourceType::pdf ? u"pdf" : u"png"))
        throw VisualExportError(Kind::invalidDestination);
    cancel.check();
    const Bytes bytes = DocumentReader::loadFile(source);
    withStagedFile(destination, cancel, [&](const fs::path& staged) {
        if (*type == SourceType::pdf)
            writePDF(bytes, staged, protect, cancel);
        else
            writeImage(bytes, staged, protect, cancel);
    });
}

} // namespace hushmark::VisualExport
