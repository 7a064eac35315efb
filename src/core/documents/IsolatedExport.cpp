// Exporting a document in the reader process, both sides of it. The reader parses and
// renders the untrusted input and writes the staged copy; the application keeps the
// protector (rules, model, preferences) and answers each text the reader asks about.
#include "documents/BatchExport.h"
#include "documents/BatchExportTypes.h"
#include "documents/IsolatedReader.h"
#include "documents/IsolatedReaderSupport.h"
#include "documents/ReaderFrame.h"
#include "documents/ReaderProcess.h"
#include "documents/VisualExportError.h"

#include <stdexcept>

namespace hushmark::IsolatedReader {
namespace {

namespace fs = std::filesystem;

// A PDF's visual export protects two texts (the pages' own, the recognised); every
// other export one. A reader that asks for more is not doing an export.
constexpr int kMaximumProtections = 2;
// What the reader may send during an export: a text within the text limit, or a failure.
constexpr std::size_t kMaximumStepBytes = ReaderFrame::headerBytes + 2 * std::size_t(BatchExport::textLimit);
// What the reader takes: the request (two paths), and protections, whose texts may be
// a few times longer than the texts they protect.
constexpr std::size_t kMaximumRequestBytes = ReaderFrame::headerBytes + 8 + 2 * maximumPathBytes;
constexpr std::size_t kMaximumProtectionBytes = std::size_t(64) << 20;

// The failure of an export that gave no answer: a picture copy could not be rendered,
// any other input could not be read.
[[noreturn]] void overrun(const fs::path& source)
{
    const std::optional<BatchExport::OutputType> type = BatchExport::outputType(source);
    if (type && type->exporter == BatchExport::Exporter::visual)
        throw VisualExportError(VisualExportError::Kind::cannotRender);
    unreadable(source);
}

// The application stopped answering; no exporter catches this (it is no std::exception).
struct ChannelClosed {};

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

int serveExport(int input, int output)
{
    const std::optional<Bytes> request = readFrame(input, kMaximumRequestBytes);
    if (!request) return 2;
    std::pair<fs::path, fs::path> paths;
    try {
        paths = ReaderFrame::openExportRequest(*request);
    } catch (const std::invalid_argument&) {
        return 2;
    }
    const Protector remote = [input, output](std::u16string_view text) {
        if (!writeAll(output, ReaderFrame::protectRequest(text))) throw ChannelClosed();
        const std::optional<Bytes> answer = readFrame(input, kMaximumProtectionBytes);
        if (!answer) throw ChannelClosed();
        try {
            return ReaderFrame::openProtection(*answer);
        } catch (const std::invalid_argument&) {
            throw ChannelClosed();
        }
    };
    Bytes frame;
    try {
        BatchExport::exportCopy(paths.first, paths.second, remote);
        frame = ReaderFrame::done();
    } catch (const ChannelClosed&) {
        return 5;
    } catch (const std::bad_alloc&) {
        return 3;  // the memory limit: the application reports the export as failed
    } catch (const std::exception& error) {
        frame = ReaderFrame::failure(error);
    }
    return writeAll(output, frame) ? 0 : 4;
}

} // namespace hushmark::IsolatedReader
