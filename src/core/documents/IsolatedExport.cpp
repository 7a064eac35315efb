// Exporting a document in the reader process, the application's side. The reader
// parses and renders the untrusted input and writes the staged copy; the application
// keeps the protector (rules, model, preferences) and answers each text the reader
// asks about.
#include "core/documents/BatchExport.h"
#include "core/documents/BatchExportTypes.h"
#include "core/documents/IsolatedReader.h"
#include "core/documents/IsolatedReaderSupport.h"
#include "core/documents/ReaderFrame.h"
#include "core/documents/ReaderProcess.h"
#include "core/documents/VisualExportError.h"

#include <stdexcept>

namespace hushmark::IsolatedReader {
namespace {

namespace fs = std::filesystem;

// A PDF's visual export protects two texts (the pages' own, the recognised); every
// other export one. A reader that asks for more is not doing an export.
constexpr int kMaximumProtections = 2;
// What the reader may send during an export: a text within the text limit, or a failure.
constexpr std::size_t kMaximumStepBytes = ReaderFrame::headerBytes + 2 * std::size_t(BatchExport::textLimit);

// The failure of an export that gave no answer: a picture copy could not be rendered,
// any other input could not be read.
[[noreturn]] void overrun(const fs::path& source)
{
    const std::optional<BatchExport::OutputType> type = BatchExport::outputType(source);
    if (type && type->exporter == BatchExport::Exporter::visual)
        throw VisualExportError(VisualExportError::Kind::cannotRender);
    unreadable(source);
}

} // namespace

Limits exportLimits()
{
    Limits limits;
    limits.processorTime *= 2;
    limits.wallTime *= 2;
    return limits;
}

void exportCopy(const fs::path& reader, const fs::path& source, const fs::path& staged, const Protector& protect,
                const CancellationToken& cancel, const Limits& limits)
{
    if (source.native().size() > maximumPathBytes || staged.native().size() > maximumPathBytes)
        unreadable(source);
    ReaderProcess process(reader, {QString::fromLatin1(exportArgument)}, limits);
    process.send(ReaderFrame::exportRequest(source, staged));
    for (int asked = 0;;) {
        const std::optional<Bytes> frame = process.next(cancel, kMaximumStepBytes);
        if (!frame) overrun(source);
        std::optional<std::u16string> text;
        try {
            text = ReaderFrame::openExportStep(*frame);  // throws the failure the reader reports
        } catch (const std::invalid_argument&) {
            overrun(source);
        }
        if (!text) {
            if (!process.finish(cancel)) overrun(source);
            return;
        }
        if (++asked > kMaximumProtections) overrun(source);
        const auto started = std::chrono::steady_clock::now();
        const Protection protection = protect(*text);
        process.extendDeadline(std::chrono::steady_clock::now() - started);
        process.send(ReaderFrame::protection(protection));
    }
}

} // namespace hushmark::IsolatedReader
