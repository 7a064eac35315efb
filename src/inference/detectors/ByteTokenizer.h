// The byte-level BPE tokenizer of the PrivacyFilter model: the model's own pattern cuts
// the text into pieces, each piece's UTF-8 bytes are merged pair by pair (lowest
// vocabulary id first) and every token keeps the UTF-16 range of the text it covers.
#pragma once

#include "core/engine/TextRange.h"

#include <unicode/uversion.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace hushmark {

class ByteTokenizer final {
public:
    struct Token {
        int64_t id = 0;
        TextRange range;
        friend bool operator==(const Token&, const Token&) = default;
    };

    static constexpr size_t kBlockBytes = 256;

    // Reads {"model": {"vocab": {piece: id}}, "pre_tokenizer": {"pretokenizers":
    // [{"pattern": {"Regex": …}}, …]}}. A file that cannot be read or parsed throws
    // std::system_error or nlohmann's parse error, a pattern ICU refuses throws
    // std::runtime_error, any other shape ModelError.invalid.
    static ByteTokenizer read(const std::filesystem::path& file);
    static ByteTokenizer parse(std::string_view json);

    ByteTokenizer(ByteTokenizer&&) noexcept;
    ByteTokenizer& operator=(ByteTokenizer&&) noexcept;
    ~ByteTokenizer();

    // Tokens in text order. Throws ModelError.invalid for a byte without its own
    // vocabulary entry. Lone surrogates are encoded as U+FFFD.
    std::vector<Token> encode(std::u16string_view text) const;

    // The published byte-level table: byte → the scalar that stands for it, and back.
    static char32_t scalarOfByte(uint8_t byte);
    static std::optional<uint8_t> byteOfScalar(char32_t scalar);

private:
    ByteTokenizer() = default;
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    void encodePiece(std::u16string_view text, TextRange piece, std::vector<Token>& out) const;
    void encodeBlock(std::string_view bytes, size_t offset, const std::vector<int32_t>& starts,
                     const std::vector<bool>& leads, int32_t pieceEnd, std::vector<Token>& out) const;
    std::optional<int64_t> rank(std::string_view bytes) const;

    std::unordered_map<std::string, int64_t, KeyHash, std::equal_to<>> ranks_;
    std::unique_ptr<icu::RegexPattern> pattern_;
};

} // namespace hushmark
