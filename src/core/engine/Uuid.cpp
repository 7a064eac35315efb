/*
 * Creates 16-byte identifiers from kernel randomness and converts them to and from text. Reading
 * takes either letter case and writing gives upper case, so a round trip keeps the value but not
 * always the spelling.
 */
#include "core/engine/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdlib>

namespace hushmark {

Uuid Uuid::random()
{
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        // Blocks only until the kernel's pool is first seeded; a signal may cut it short.
        const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::abort();  // no kernel randomness at all: better no identifier than a guessable one
        }
        filled += size_t(n);
    }
    // The high half of byte 6 becomes 4, the version, and the top two bits of byte 8 become 10,
    // the variant: 0xAB turns into 0x4B and 0xAB.
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36) return std::nullopt;
    std::array<uint8_t, 16> bytes{};
    size_t out = 0;
    int high = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return std::nullopt;
        // high is -1 while no first digit waits; 7 then F give 0x7F. Without the four dashes 32
        // digits remain, so out cannot pass 16.
        if (high < 0) {
            high = v;
        } else {
            bytes[out++] = uint8_t(high << 4 | v);
            high = -1;
        }
    }
    return Uuid(bytes);
}

std::string Uuid::toString() const
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // These byte indexes match the character positions 8, 13, 18 and 23 in parse.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes_[i] >> 4]);
        out.push_back(kHex[bytes_[i] & 0x0F]);
    }
    return out;
}

} // namespace hushmark
