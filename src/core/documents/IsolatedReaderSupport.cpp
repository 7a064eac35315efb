// The reader process's plumbing that needs no parser: the reader executable links it
// without linking Qt (src/reader).
#include "core/documents/IsolatedReader.h"
#include "core/documents/IsolatedReaderSupport.h"
#include "core/documents/ReaderFrame.h"

#include <unistd.h>

#include <cerrno>

namespace hushmark::IsolatedReader {

// One write() may take fewer bytes than offered, as on a pipe that is nearly full, so data and
// size move on by what was taken until nothing is left.
bool writeAll(int fd, ByteView bytes)
{
    const std::uint8_t* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// Fills the buffer twice: first just the header, then, once the length is known, the buffer
// enlarged by the payload. The count in done is kept between the passes, so the payload lands
// right behind the header.
std::optional<Bytes> readFrame(int fd, std::size_t maximumBytes)
{
    Bytes frame(ReaderFrame::headerBytes);
    std::size_t done = 0;
    for (bool header = true;;) {
        while (done < frame.size()) {
            const ssize_t n = ::read(fd, frame.data() + done, frame.size() - done);
            if (n < 0 && errno == EINTR) continue;
            // Zero means the input ended; a frame cut off halfway is therefore dropped, not
            // returned short.
            if (n <= 0) return std::nullopt;
            done += std::size_t(n);
        }
        if (!header) return frame;
        const std::size_t length = *ReaderFrame::payloadLength(frame);
        // The limit covers header and payload together. It is compared with the header size first
        // because the unsigned subtraction would otherwise wrap to a huge number, and before
        // resize() so an excessive length allocates nothing.
        if (maximumBytes < ReaderFrame::headerBytes || length > maximumBytes - ReaderFrame::headerBytes)
            return std::nullopt;
        frame.resize(ReaderFrame::headerBytes + length);
        header = false;
    }
}

std::optional<std::filesystem::path> readRequest(int input)
{
    std::string path;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(input, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        path.append(chunk, std::size_t(n));
        // Tested after each chunk, so the string stays below two times 4096 bytes or at it; a path
        // of exactly 4096 bytes still passes.
        if (path.size() > maximumPathBytes) return std::nullopt;
    }
    return std::filesystem::path(std::move(path));
}

int sendText(std::u16string_view text, int output)
{
    return writeAll(output, ReaderFrame::text(text)) ? 0 : 4;
}

} // namespace hushmark::IsolatedReader
