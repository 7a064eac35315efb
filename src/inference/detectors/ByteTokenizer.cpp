/*
 * Turns text into vocabulary ids by byte-pair merging, each token with its range in the UTF-16
 * text. parse takes the vocabulary and the splitting pattern from the tokenizer's JSON; encode
 * then finds the pattern's matches, encodePiece converts each to UTF-8 with a map back to text
 * positions, and encodeBlock merges neighbouring bytes. The vocabulary spells bytes as printable
 * scalars, which is undone at load, so merging works on raw bytes. The id doubles as merge
 * priority: the lowest goes first.
 */
#include "inference/detectors/ByteTokenizer.h"

#include "core/engine/Unicode.h"
#include "inference/ModelError.h"
#include "inference/detectors/ModelFile.h"

#include <nlohmann/json.hpp>
#include <unicode/regex.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <limits>
#include <stdexcept>

namespace hushmark {
namespace {

[[noreturn]] void invalid() { throw ModelError(ModelError::Kind::invalid); }

// True for 94 + 12 + 82 = 188 bytes. The other 68 take the scalars from 256 upwards, so the last
// one is 256 + 68 - 1 = 323, the value of kLastScalar.
constexpr bool standsForItself(unsigned byte)
{
    return (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || (byte >= 174 && byte <= 255);
}

constexpr char32_t kFirstShifted = 256;
constexpr char32_t kLastScalar = 323;

// Scalar → byte for the 324 scalars of the table; -1 for the scalars below 256 that
// stand for no byte.
constexpr std::array<int16_t, kLastScalar + 1> reverseTable()
{
    std::array<int16_t, kLastScalar + 1> table{};
    for (auto& v : table) v = -1;
    char32_t next = kFirstShifted;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (standsForItself(byte)) table[byte] = int16_t(byte);
        else table[next++] = int16_t(byte);
    }
    return table;
}
// Evaluated at compile time, so a change to standsForItself that shifted more bytes than the table
// holds would fail to compile.
constexpr auto kReverse = reverseTable();

// The piece's bytes in the vocabulary's byte form; none when a scalar stands for no byte.
std::optional<std::string> pieceBytes(const std::string& piece)
{
    std::string bytes;
    for (size_t i = 0; i < piece.size();) {
        UChar32 c;
        // Advances i past the scalar and sets c negative for malformed UTF-8, which the next line
        // treats like an unknown scalar.
        U8_NEXT(piece.data(), i, piece.size(), c);
        const auto byte = c < 0 ? std::nullopt : ByteTokenizer::byteOfScalar(char32_t(c));
        if (!byte) return std::nullopt;
        bytes.push_back(char(*byte));
    }
    return bytes;
}

// Looks the member up with find because operator[] on a const JSON object is undefined for a
// missing key.
const nlohmann::json& member(const nlohmann::json& object, const char* name)
{
    if (!object.is_object()) invalid();
    const auto it = object.find(name);
    if (it == object.end()) invalid();
    return *it;
}

} // namespace

char32_t ByteTokenizer::scalarOfByte(uint8_t byte)
{
    if (standsForItself(byte)) return byte;
    // Counts the shifted bytes below this one, the same numbering as reverseTable; the two must
    // agree. Space, byte 32, has 32 shifted bytes before it and becomes 288.
    char32_t shifted = kFirstShifted;
    for (unsigned b = 0; b < byte; ++b)
        if (!standsForItself(b)) ++shifted;
    return shifted;
}

std::optional<uint8_t> ByteTokenizer::byteOfScalar(char32_t scalar)
{
    if (scalar > kLastScalar || kReverse[scalar] < 0) return std::nullopt;
    return uint8_t(kReverse[scalar]);
}

ByteTokenizer::ByteTokenizer(ByteTokenizer&&) noexcept = default;
ByteTokenizer& ByteTokenizer::operator=(ByteTokenizer&&) noexcept = default;
ByteTokenizer::~ByteTokenizer() = default;

ByteTokenizer ByteTokenizer::read(const std::filesystem::path& file)
{
    return parse(detectors::readModelText(file));
}

ByteTokenizer ByteTokenizer::parse(std::string_view json)
{
    const nlohmann::json root = nlohmann::json::parse(json);
    const nlohmann::json& vocab = member(member(root, "model"), "vocab");
    const nlohmann::json& steps = member(member(root, "pre_tokenizer"), "pretokenizers");
    if (!vocab.is_object() || !steps.is_array() || steps.empty()) invalid();
    // Only the first pre-tokenizer step is read, and it has to carry the regular expression.
    const nlohmann::json& regex = member(member(steps.front(), "pattern"), "Regex");
    if (!regex.is_string()) invalid();

    ByteTokenizer tokenizer;
    const std::u16string pattern = text::fromUtf8(regex.get_ref<const std::string&>());
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    tokenizer.pattern_.reset(icu::RegexPattern::compile(icu::UnicodeString(pattern.data(), int32_t(pattern.size())), 0, where, status));
    if (U_FAILURE(status) || !tokenizer.pattern_)
        throw std::runtime_error(std::string("tokenizer pattern: ") + u_errorName(status));

    tokenizer.ranks_.reserve(vocab.size());
    for (const auto& [piece, id] : vocab.items()) {
        if (!id.is_number_integer()) invalid();
        // A piece with a scalar that stands for no byte, such as a literal space, is left out, so
        // encode never produces its id.
        if (auto bytes = pieceBytes(piece)) tokenizer.ranks_.insert_or_assign(std::move(*bytes), id.get<int64_t>());
    }
    return tokenizer;
}

std::optional<int64_t> ByteTokenizer::rank(std::string_view bytes) const
{
    const auto it = ranks_.find(bytes);
    if (it == ranks_.end()) return std::nullopt;
    return it->second;
}

std::vector<ByteTokenizer::Token> ByteTokenizer::encode(std::u16string_view text) const
{
    std::vector<Token> tokens;
    // Aliases the caller's text without copying; false says it need not be null-terminated. The
    // matcher refers to this view, so the view is declared first and outlives it.
    const icu::UnicodeString view(false, text.data(), int32_t(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern_->matcher(view, status));
    if (U_FAILURE(status) || !m) throw ModelError(ModelError::Kind::run);
    while (m->find(status) && U_SUCCESS(status)) {
        const int32_t start = m->start(status);
        const int32_t end = m->end(status);
        if (U_FAILURE(status)) break;
        // Empty matches produce no token, and neither does text lying between two matches.
        if (end > start) encodePiece(text, {start, end - start}, tokens);
    }
    // A failure while matching would leave the rest of the text unchecked.
    if (U_FAILURE(status)) throw ModelError(ModelError::Kind::run);
    return tokens;
}

void ByteTokenizer::encodePiece(std::u16string_view text, TextRange piece, std::vector<Token>& out) const
{
    std::string bytes;
    std::vector<int32_t> starts;  // per byte: where its scalar begins in the text
    std::vector<bool> leads;      // per byte: it begins a scalar
    for (int32_t i = piece.location; i < piece.end();) {
        const int32_t at = i;
        UChar32 c;
        U16_NEXT(text.data(), i, piece.end(), c);
        // A lone surrogate has no UTF-8 form. The replacement changes only the bytes; the recorded
        // position still refers to the original text.
        if (U_IS_SURROGATE(c)) c = 0xFFFD;
        uint8_t encoded[4];
        int32_t length = 0;
        U8_APPEND_UNSAFE(encoded, length, c);  // a scalar value: surrogates were replaced above
        // For "é" at position 5 this adds the bytes C3 A9, starts 5 and 5, and leads true and
        // false.
        for (int32_t k = 0; k < length; ++k) {
            bytes.push_back(char(encoded[k]));
            starts.push_back(at);
            leads.push_back(k == 0);
        }
    }
    // Each merge scans all remaining pairs, so the work grows with the square of the length;
    // blocks bound it, at the price that no token crosses a block edge.
    for (size_t block = 0; block < bytes.size(); block += kBlockBytes) {
        const size_t size = std::min(kBlockBytes, bytes.size() - block);
        encodeBlock(std::string_view(bytes).substr(0, block + size), block, starts, leads, piece.end(), out);
    }
}

// Merges the bytes [offset, bytes.size()) of a piece: bytes holds the piece up to the
// block's end, so a part's end can be looked up in the piece-wide tables.
void ByteTokenizer::encodeBlock(std::string_view bytes, size_t offset, const std::vector<int32_t>& starts,
                                const std::vector<bool>& leads, int32_t pieceEnd, std::vector<Token>& out) const
{
    // Larger than ordinary ids, so a pair outside the vocabulary loses to one that can be merged.
    constexpr int64_t none = std::numeric_limits<int64_t>::max();
    std::vector<size_t> bounds;  // part i is [bounds[i], bounds[i + 1])
    for (size_t k = offset; k <= bytes.size(); ++k) bounds.push_back(k);
    const auto pairRank = [&](size_t i) {
        return rank(bytes.substr(bounds[i], bounds[i + 2] - bounds[i])).value_or(none);
    };
    std::vector<int64_t> pairs;  // pairs[i]: rank of parts i and i + 1 joined
    for (size_t i = 0; i + 2 < bounds.size(); ++i) pairs.push_back(pairRank(i));

    while (!pairs.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < pairs.size(); ++i)
            if (pairs[i] < pairs[best]) best = i;
        if (pairs[best] == none) break;
        // Dropping the bound between the two parts joins them, and only the pairs touching the new
        // part need new ranks. With ids ab = 5 and bc = 4, "abc" starts as bounds 0 1 2 3 and
        // pairs 5 4; bc wins, leaving bounds 0 1 3 and the pair "abc". If that is not in the
        // vocabulary, the result is a, bc.
        bounds.erase(bounds.begin() + ptrdiff_t(best) + 1);
        pairs.erase(pairs.begin() + ptrdiff_t(best));
        if (best < pairs.size()) pairs[best] = pairRank(best);
        if (best > 0) pairs[best - 1] = pairRank(best - 1);
    }

    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const auto id = rank(bytes.substr(bounds[i], bounds[i + 1] - bounds[i]));
        // Joined parts were found in the vocabulary before merging, so this concerns a single byte
        // it lacks. Failing keeps that text from being skipped silently.
        if (!id) invalid();
        // A token may end inside a scalar, so its range is extended to the next scalar's start. If
        // "é" at position 5 splits into two tokens, both get the range 5, length 1; ranges can
        // therefore overlap.
        size_t next = bounds[i + 1];
        while (next < starts.size() && !leads[next]) ++next;
        const int32_t start = starts[bounds[i]];
        const int32_t end = next < starts.size() ? starts[next] : pieceEnd;
        out.push_back({*id, {start, end - start}});
    }
}

} // namespace hushmark
