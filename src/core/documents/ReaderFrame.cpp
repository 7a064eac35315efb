#include "documents/ReaderFrame.h"

#include "documents/DocumentReadError.h"
#include "documents/VisualExportError.h"
#include "engine/UserError.h"

#include <stdexcept>

namespace hushmark::ReaderFrame {
namespace {

constexpr std::uint8_t kText = 'T';
constexpr std::uint8_t kDocumentError = 'D';
constexpr std::uint8_t kExportError = 'V';
constexpr std::uint8_t kSentence = 'S';

Bytes frame(std::uint8_t kind, ByteView payload)
{
    Bytes out;
    out.reserve(headerBytes + payload.size());
    out.push_back(kind);
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(std::uint64_t(payload.size()) >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

[[noreturn]] void malformed() { throw std::invalid_argument("malformed reader frame"); }

} // namespace

Bytes text(std::u16string_view text)
{
    Bytes payload;
    payload.reserve(text.size() * 2);
    for (char16_t unit : text) {
        payload.push_back(std::uint8_t(unit & 0xff));
        payload.push_back(std::uint8_t(unit >> 8));
    }
    return frame(kText, payload);
}

Bytes failure(const std::exception& error)
{
    if (auto* read = dynamic_cast<const DocumentReadError*>(&error)) {
        const std::uint8_t kind = std::uint8_t(read->kind());
        return frame(kDocumentError, ByteView(&kind, 1));
    }
    if (auto* exported = dynamic_cast<const VisualExportError*>(&error)) {
        const std::uint8_t kind = std::uint8_t(exported->kind());
        return frame(kExportError, ByteView(&kind, 1));
    }
    const std::string_view sentence = error.what();
    return frame(kSentence, ByteView(reinterpret_cast<const std::uint8_t*>(sentence.data()), sentence.size()));
}

std::optional<std::size_t> payloadLength(ByteView bytes)
{
    if (bytes.size() < headerBytes) return std::nullopt;
    std::uint64_t length = 0;
    for (int i = 0; i < 8; ++i) length |= std::uint64_t(bytes[1 + i]) << (8 * i);
    return std::size_t(length);
}

std::u16string open(ByteView frame)
{
    const std::optional<std::size_t> length = payloadLength(frame);
    if (!length || frame.size() - headerBytes != *length) malformed();
    const ByteView payload = frame.subspan(headerBytes);
    switch (frame[0]) {
    case kText: {
        if (payload.size() % 2 != 0) malformed();
        std::u16string out(payload.size() / 2, u'\0');
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = char16_t(payload[2 * i] | (payload[2 * i + 1] << 8));
        return out;
    }
    case kDocumentError:
        if (payload.size() != 1 || payload[0] > std::uint8_t(DocumentReadError::Kind::wordBodyTooLarge)) malformed();
        throw DocumentReadError(DocumentReadError::Kind(payload[0]));
    case kExportError:
        if (payload.size() != 1 || payload[0] > std::uint8_t(VisualExportError::Kind::cannotWrite)) malformed();
        if (VisualExportError::Kind(payload[0]) == VisualExportError::Kind::unmappedText) malformed();
        throw VisualExportError(VisualExportError::Kind(payload[0]));
    case kSentence: throw UserError(std::string(payload.begin(), payload.end()));
    }
    malformed();
}

} // namespace hushmark::ReaderFrame
