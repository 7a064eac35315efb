/*
 * Encodes and decodes the messages exchanged with the reader process: texts, requests, protection
 * results and failures. A frame is a kind byte, the payload length in eight bytes and the payload;
 * frame() builds it and split() takes it apart if the length matches exactly. The decoding
 * functions then read the fields through a Reader in the order the encoder wrote them, so each
 * pair must change together. open() and openExportStep() also turn a failure frame back into an
 * exception.
 */
#include "core/documents/ReaderFrame.h"

#include "core/documents/BatchExport.h"
#include "core/documents/DocumentReadError.h"
#include "core/documents/VisualExportError.h"
#include "core/documents/WordExport.h"
#include "core/engine/UserError.h"

#include <stdexcept>
#include <system_error>

namespace hushmark::ReaderFrame {
namespace {

namespace fs = std::filesystem;

// The first byte of a frame. Both processes must agree on these values; D, V, W, B, F and S are
// the kinds that throwFailure() handles.
constexpr std::uint8_t kText = 'T';
constexpr std::uint8_t kDocumentError = 'D';
constexpr std::uint8_t kExportError = 'V';
constexpr std::uint8_t kWordError = 'W';
constexpr std::uint8_t kBatchError = 'B';
constexpr std::uint8_t kFileError = 'F';
constexpr std::uint8_t kSentence = 'S';
constexpr std::uint8_t kExportRequest = 'E';
constexpr std::uint8_t kProtectRequest = 'P';
constexpr std::uint8_t kProtection = 'Q';
constexpr std::uint8_t kDone = 'K';

// Means that the frame itself cannot be used, as opposed to a failure that a well-formed frame
// reports.
[[noreturn]] void malformed() { throw std::invalid_argument("malformed reader frame"); }

// A file error as the reader process reported it: the same code and the same sentence.
class ReportedFileError final : public std::system_error {
public:
    // The base class receives only the code, since a sentence given to it would have the system's
    // message for the code appended.
    ReportedFileError(int code, std::string sentence)
        : std::system_error(code, std::generic_category()), sentence_(std::move(sentence))
    {
    }
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    std::string sentence_;
};

void putNumber(Bytes& out, std::uint64_t value, int bytes)
{
    // Lowest byte first, whatever the machine's own order: 300 in 4 bytes is 2C 01 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// Writes no length, so the decoder must get the count from the payload's size or from a number
// written before the text.
void putUnits(Bytes& out, std::u16string_view text)
{
    for (char16_t unit : text) putNumber(out, unit, 2);
}

void putString(Bytes& out, std::string_view bytes)
{
    putNumber(out, bytes.size(), 4);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

Bytes frame(std::uint8_t kind, ByteView payload)
{
    Bytes out;
    out.reserve(headerBytes + payload.size());
    out.push_back(kind);
    putNumber(out, payload.size(), 8);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Takes numbers, texts and byte strings off the front of a payload; running short is malformed.
class Reader {
public:
    // Holds a view, not a copy: the bytes must outlive the Reader and the parts that take()
    // returns.
    explicit Reader(ByteView bytes) : bytes_(bytes) {}

    std::uint64_t number(int bytes)
    {
        const ByteView part = take(std::size_t(bytes));
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= std::uint64_t(part[std::size_t(i)]) << (8 * i);
        return value;
    }
    std::u16string units(std::size_t count)
    {
        // Dividing what is left avoids the overflow that doubling the count could cause. The check
        // comes before the allocation, so a wrong count cannot ask for a huge string.
        if (count > remaining() / 2) malformed();
        std::u16string out(count, u'\0');
        for (char16_t& unit : out) unit = char16_t(number(2));
        return out;
    }
    std::string string()
    {
        const ByteView part = take(std::size_t(number(4)));
        return std::string(part.begin(), part.end());
    }
    ByteView take(std::size_t count)
    {
        if (count > remaining()) malformed();
        const ByteView part = bytes_.subspan(0, count);
        bytes_ = bytes_.subspan(count);
        return part;
    }
    std::size_t remaining() const { return bytes_.size(); }
    // Called after the last field, so that a payload with bytes left over is refused.
    void finish() const
    {
        if (remaining() != 0) malformed();
    }

private:
    ByteView bytes_;
};

// The kind and payload of a complete frame.
std::pair<std::uint8_t, ByteView> split(ByteView frame)
{
    const std::optional<std::size_t> length = payloadLength(frame);
    // A length is present only when the header is complete, so the subtraction cannot wrap below
    // zero. Bytes beyond the payload are refused as well.
    if (!length || frame.size() - headerBytes != *length) malformed();
    return {frame[0], frame.subspan(headerBytes)};
}

// Accepts 0 to last, checked before the caller casts to its enum. An enumerator added after the
// one a caller passes is refused until that caller is changed.
std::uint8_t kindByte(Reader& in, int last)
{
    const std::uint64_t kind = in.number(1);
    if (kind > std::uint64_t(last)) malformed();
    return std::uint8_t(kind);
}

// Throws the failure a frame of one of the failure kinds carries; returns for any other kind.
void throwFailure(std::uint8_t kind, ByteView payload)
{
    Reader in(payload);
    switch (kind) {
    case kDocumentError: {
        const auto value = DocumentReadError::Kind(kindByte(in, int(DocumentReadError::Kind::wordBodyTooLarge)));
        in.finish();
        throw DocumentReadError(value);
    }
    case kExportError: {
        const auto value = VisualExportError::Kind(kindByte(in, int(VisualExportError::Kind::cannotWrite)));
        // This kind alone carries a second field, the page number; for the others the kind byte
        // must be the whole payload.
        if (value != VisualExportError::Kind::unmappedText) {
            in.finish();
            throw VisualExportError(value);
        }
        const auto page = std::int32_t(in.number(4));
        in.finish();
        // Pages count from 1 here, and the signed cast lets this one test catch negative numbers
        // too.
        if (page < 1) malformed();
        throw VisualExportError::unmappedText(page);
    }
    case kWordError: {
        const auto value = WordExport::Failure::Kind(kindByte(in, int(WordExport::Failure::Kind::invalidProtection)));
        in.finish();
        throw WordExport::Failure(value);
    }
    case kBatchError: {
        const auto value = BatchExport::Failure::Kind(kindByte(in, int(BatchExport::Failure::Kind::modelUnavailable)));
        in.finish();
        throw BatchExport::Failure(value);
    }
    case kFileError: {
        const int code = int(std::int32_t(in.number(4)));
        std::string sentence(in.string());
        in.finish();
        throw ReportedFileError(code, std::move(sentence));
    }
    // The whole payload is the sentence, so it needs no length of its own.
    case kSentence: throw UserError(std::string(payload.begin(), payload.end()));
    }
}

std::u16string textPayload(ByteView payload)
{
    // Halving an odd size would silently drop the last byte.
    if (payload.size() % 2 != 0) malformed();
    Reader in(payload);
    return in.units(payload.size() / 2);
}

void putRanges(Bytes& out, const std::vector<TextRange>& ranges)
{
    putNumber(out, ranges.size(), 4);
    for (const TextRange& range : ranges) {
        // Signed fields travel as their 32-bit pattern, and the casts in ranges() restore the
        // sign: -1 goes out as FF FF FF FF.
        putNumber(out, std::uint32_t(range.location), 4);
        putNumber(out, std::uint32_t(range.length), 4);
    }
}

std::vector<TextRange> ranges(Reader& in)
{
    const std::uint64_t count = in.number(4);
    // A range takes 8 bytes, so 20 bytes left allow a count of 2; a count of 3 is refused before
    // the vector is allocated.
    if (count > in.remaining() / 8) malformed();
    std::vector<TextRange> out(count);
    for (TextRange& range : out) {
        range.location = std::int32_t(in.number(4));
        range.length = std::int32_t(in.number(4));
    }
    return out;
}

} // namespace

Bytes text(std::u16string_view text)
{
    Bytes payload;
    payload.reserve(text.size() * 2);
    putUnits(payload, text);
    return frame(kText, payload);
}

// Tries the known types in turn and sends the kind value rather than the message, so the other
// side can rebuild the same exception. An error of no listed type keeps only its what() and comes
// back as a UserError.
Bytes failure(const std::exception& error)
{
    Bytes payload;
    if (auto* read = dynamic_cast<const DocumentReadError*>(&error)) {
        putNumber(payload, std::uint8_t(read->kind()), 1);
        return frame(kDocumentError, payload);
    }
    if (auto* exported = dynamic_cast<const VisualExportError*>(&error)) {
        putNumber(payload, std::uint8_t(exported->kind()), 1);
        if (exported->kind() == VisualExportError::Kind::unmappedText)
            putNumber(payload, std::uint32_t(exported->pageNumber()), 4);
        return frame(kExportError, payload);
    }
    if (auto* word = dynamic_cast<const WordExport::Failure*>(&error)) {
        putNumber(payload, std::uint8_t(word->kind()), 1);
        return frame(kWordError, payload);
    }
    if (auto* batch = dynamic_cast<const BatchExport::Failure*>(&error)) {
        putNumber(payload, std::uint8_t(batch->kind()), 1);
        return frame(kBatchError, payload);
    }
    if (auto* file = dynamic_cast<const std::system_error*>(&error)) {
        // The category is not sent: the code is read back as a generic one, with the sentence
        // beside it.
        putNumber(payload, std::uint32_t(file->code().value()), 4);
        putString(payload, file->what());
        return frame(kFileError, payload);
    }
    const std::string_view sentence = error.what();
    return frame(kSentence, ByteView(reinterpret_cast<const std::uint8_t*>(sentence.data()), sentence.size()));
}

std::optional<std::size_t> payloadLength(ByteView bytes)
{
    // No value means that the header is still incomplete. A value says nothing about whether the
    // payload has arrived, so a caller can learn from the header alone how much follows.
    if (bytes.size() < headerBytes) return std::nullopt;
    return std::size_t(Reader(bytes.subspan(1, 8)).number(8));
}

std::u16string open(ByteView frame)
{
    const auto [kind, payload] = split(frame);
    if (kind == kText) return textPayload(payload);
    // Returns only for kinds that are not failures, so a well-formed frame of an unexpected kind
    // ends as malformed.
    throwFailure(kind, payload);
    malformed();
}

Bytes exportRequest(const fs::path& source, const fs::path& staged)
{
    Bytes payload;
    // The path's native bytes are sent unconverted, so a name that is not valid UTF-8 survives.
    putString(payload, source.native());
    putString(payload, staged.native());
    return frame(kExportRequest, payload);
}

std::pair<fs::path, fs::path> openExportRequest(ByteView frame)
{
    const auto [kind, payload] = split(frame);
    if (kind != kExportRequest) malformed();
    Reader in(payload);
    // Each call moves the Reader on, so source must be read before staged.
    fs::path source(in.string());
    fs::path staged(in.string());
    in.finish();
    return {std::move(source), std::move(staged)};
}

Bytes protectRequest(std::u16string_view text)
{
    Bytes payload;
    putUnits(payload, text);
    return frame(kProtectRequest, payload);
}

Bytes protection(const Protection& protection)
{
    Bytes payload;
    putNumber(payload, std::uint32_t(protection.count), 4);
    // Counted in code units, not bytes. Unlike in protectRequest(), the length is needed because
    // the ranges follow the text.
    putNumber(payload, protection.text.size(), 4);
    putUnits(payload, protection.text);
    putRanges(payload, protection.ranges);
    putRanges(payload, protection.sourceRanges);
    return frame(kProtection, payload);
}

Protection openProtection(ByteView frame)
{
    const auto [kind, payload] = split(frame);
    if (kind != kProtection) malformed();
    Reader in(payload);
    Protection out;
    out.count = std::int32_t(in.number(4));
    out.text = in.units(std::size_t(in.number(4)));
    out.ranges = ranges(in);
    out.sourceRanges = ranges(in);
    in.finish();
    return out;
}

Bytes done()
{
    return frame(kDone, {});
}

// Gives the text to protect, or no value once the export is done; an empty text is still a
// request. A failure frame is thrown as its exception.
std::optional<std::u16string> openExportStep(ByteView frame)
{
    const auto [kind, payload] = split(frame);
    if (kind == kProtectRequest) return textPayload(payload);
    if (kind == kDone) {
        // A done frame carries nothing, so a payload here means that the frame is damaged.
        if (!payload.empty()) malformed();
        return std::nullopt;
    }
    throwFailure(kind, payload);
    malformed();
}

} // namespace hushmark::ReaderFrame
