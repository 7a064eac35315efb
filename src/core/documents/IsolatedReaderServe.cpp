// The reader process's side of reads and exports: it parses and renders the untrusted
// document and sends back text, or asks the application to protect texts for an
// export. Kept apart from the application's side so the application links no parser.
#include "core/documents/BatchExport.h"
#include "core/documents/DocumentReader.h"
#include "core/documents/IsolatedReader.h"
#include "core/documents/IsolatedReaderSupport.h"
#include "core/documents/ReaderFrame.h"

#include <unistd.h>

#include <new>
#include <stdexcept>
#include <string>

namespace hushmark::IsolatedReader {
namespace {

namespace fs = std::filesystem;

// What the reader takes: the request (two paths), and protections, whose texts may be
// a few times longer than the texts they protect.
constexpr std::size_t kMaximumRequestBytes = ReaderFrame::headerBytes + 8 + 2 * maximumPathBytes;
constexpr std::size_t kMaximumProtectionBytes = std::size_t(64) << 20;

// The application stopped answering; no exporter catches this (it is no std::exception).
struct ChannelClosed {};

} // namespace

int serve(const std::filesystem::path& file, int output)
{
    Bytes frame;
    try {
        frame = ReaderFrame::text(DocumentReader::read(file));
    } catch (const std::bad_alloc&) {
        return 3;  // the memory limit: the application reports the file as unreadable
    } catch (const std::exception& error) {
        frame = ReaderFrame::failure(error);
    }
    return writeAll(output, frame) ? 0 : 4;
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
