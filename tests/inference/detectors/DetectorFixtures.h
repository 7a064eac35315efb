// Small stand-ins for the model files and the model itself, shared by the detector
// tests and benchmark: word-vector archives built in memory, tokenizer files written
// as JSON, and scorers that answer from tables keyed by token id.
#pragma once

#include "core/files/Bytes.h"
#include "documents/ZipBuilder.h"
#include "inference/detectors/ByteTokenizer.h"
#include "inference/detectors/GlinerSpans.h"
#include "inference/detectors/ModelScorers.h"
#include "inference/detectors/WindroseTagging.h"
#include "inference/detectors/WordVectors.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace hushmark::testing {

// A NumPy version-1 member: 128 header bytes (magic, version 1, header length 118)
// followed by the data.
inline Bytes npyMember(const Bytes& data, uint8_t version = 1, uint8_t headerLength = 118)
{
    Bytes out(128, ' ');
    const char magic[] = "\x93NUMPY";
    std::memcpy(out.data(), magic, 6);
    out[6] = version;
    out[7] = 0;
    out[8] = headerLength;
    out[9] = 0;
    out[127] = '\n';
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// One language of a word-vector archive: words with their rows, and row values. Every
// value of row r is r itself (exact in half precision up to 2048) unless set in `rows`.
struct VectorLanguage {
    std::vector<std::pair<std::string, uint32_t>> words;
    std::map<uint32_t, std::vector<uint16_t>> rows;  // explicit half bit patterns of a row's first values
    std::vector<uint32_t> rowsWithoutLines;          // row numbers after the last line
    size_t tableTrailingBytes = 0;                   // bytes after the last whole value
    size_t tableValues = size_t(WordVectors::kRows) * WordVectors::kWidth;
};

inline uint16_t halfOf(uint32_t integer)
{
    // Integers up to 2048 are exact: exponent from the highest bit, mantissa the rest.
    if (integer == 0) return 0;
    int top = 31;
    while (!(integer >> top)) --top;
    const uint32_t mantissa = (integer << (10 - top)) & 0x3ff;
    return uint16_t((top + 15) << 10 | mantissa);
}

// A language without words still gets one line (the empty word, row 0): an empty
// rows member would be refused.
inline std::vector<ZipMember> vectorMembers(const std::string& code, const VectorLanguage& language)
{
    Bytes rows;
    std::string words;
    auto entries = language.words;
    if (entries.empty()) entries.push_back({"", 0});
    for (const auto& [word, row] : entries) {
        for (int k = 0; k < 4; ++k) rows.push_back(uint8_t(row >> (8 * k)));
        words += word + "\n";
    }
    for (uint32_t row : language.rowsWithoutLines)
        for (int k = 0; k < 4; ++k) rows.push_back(uint8_t(row >> (8 * k)));
    Bytes table(language.tableValues * 2 + language.tableTrailingBytes);
    const size_t rowBytes = WordVectors::kWidth * 2;
    for (size_t at = 0, row = 0; at < language.tableValues * 2; at += rowBytes, ++row) {
        const size_t bytes = std::min(rowBytes, language.tableValues * 2 - at);
        const uint16_t half = halfOf(uint32_t(row % 2048));
        for (size_t k = 0; k < bytes / 2; ++k) {
            table[at + 2 * k] = uint8_t(half);
            table[at + 2 * k + 1] = uint8_t(half >> 8);
        }
        if (auto it = language.rows.find(uint32_t(row)); it != language.rows.end())
            for (size_t k = 0; k < it->second.size() && 2 * k + 1 < bytes; ++k) {
                table[at + 2 * k] = uint8_t(it->second[k]);
                table[at + 2 * k + 1] = uint8_t(it->second[k] >> 8);
            }
    }
    return {{code + "_rows.npy", npyMember(rows)},
            {code + "_words.npy", npyMember(Bytes(words.begin(), words.end()))},
            {code + "_table.npy", npyMember(table)}};
}

// Deflated, the archive of mostly repeated rows shrinks from 48 MB to a few hundred KB.
inline Bytes vectorArchive(const std::array<VectorLanguage, 4>& languages, bool deflate = false)
{
    static const std::array<std::string, 4> codes = {"en", "de", "fr", "es"};
    std::vector<ZipMember> members;
    for (size_t i = 0; i < 4; ++i)
        for (ZipMember& m : vectorMembers(codes[i], languages[i])) {
            m.deflate = deflate;
            members.push_back(std::move(m));
        }
    return buildZip(members).bytes;
}

// The tokenizer files written by tools/make_unigram_fixture.py and
// tools/make_o200k_fixture.mjs, in the layout of the hub's own files.
inline std::filesystem::path tokenizerFixture(const char* name)
{
    return std::filesystem::path(HM_SOURCE_DIR) / "tests/inference/detectors/fixtures" / name;
}

inline nlohmann::json jsonFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// The added tokens of the GLiNER model's tokenizer file that its prompt uses.
inline nlohmann::json glinerAddedTokens()
{
    nlohmann::json added = nlohmann::json::array();
    for (const gliner::SpecialToken& token : gliner::kSpecialTokens)
        added.push_back({{"id", token.id}, {"content", std::string(token.content)}, {"special", true}});
    return added;
}

// A unigram tokenizer file with the GLiNER model's added tokens.
inline std::string unigramJson(const nlohmann::json& vocab)
{
    return nlohmann::json{{"added_tokens", glinerAddedTokens()}, {"model", {{"vocab", vocab}}}}.dump();
}

// A byte-level tokenizer file: every byte symbol with id 1000 + byte, then the given
// merged pieces (written in the vocabulary's byte symbols) with their ids.
inline std::string byteTokenizerJson(const std::vector<std::pair<std::string, int64_t>>& merges,
                                     const std::string& pattern, const std::string& withoutByte = {})
{
    nlohmann::json vocab = nlohmann::json::object();
    for (unsigned b = 0; b < 256; ++b) {
        const std::string symbol = [&] {
            std::u32string one(1, ByteTokenizer::scalarOfByte(uint8_t(b)));
            std::string utf8;
            for (char32_t c : one) {
                if (c < 0x80) utf8 += char(c);
                else utf8 += char(0xC0 | (c >> 6)), utf8 += char(0x80 | (c & 0x3f));
            }
            return utf8;
        }();
        if (symbol != withoutByte) vocab[symbol] = 1000 + b;
    }
    for (const auto& [piece, id] : merges) vocab[piece] = id;
    nlohmann::json root;
    root["model"]["vocab"] = vocab;
    root["pre_tokenizer"]["pretokenizers"] = nlohmann::json::array({{{"pattern", {{"Regex", pattern}}}}});
    return root.dump();
}

// Scores per token id; ids without an entry get `fallback`. Records every call.
class TableTokenScorer final : public TokenScorer {
public:
    TableTokenScorer(int labels, std::vector<float> fallback) : labels_(labels), fallback_(std::move(fallback)) {}

    void set(int64_t id, std::vector<float> scores) { table_[id] = std::move(scores); }

    std::vector<float> predict(const std::vector<int64_t>& ids, const std::vector<int64_t>& auxiliary,
                               const std::vector<float>* vectors) override
    {
        calls.push_back({ids, auxiliary, vectors ? *vectors : std::vector<float>()});
        std::vector<float> out;
        out.reserve(ids.size() * size_t(labels_));
        for (int64_t id : ids) {
            const auto it = table_.find(id);
            const std::vector<float>& row = it == table_.end() ? fallback_ : it->second;
            out.insert(out.end(), row.begin(), row.end());
        }
        return out;
    }

    struct Call {
        std::vector<int64_t> ids;
        std::vector<int64_t> auxiliary;
        std::vector<float> vectors;
    };
    std::vector<Call> calls;

private:
    int labels_;
    std::vector<float> fallback_;
    std::map<int64_t, std::vector<float>> table_;
};

// Span scores chosen by the first piece id of each word: that word's 12 × 13 scores.
// Words whose first piece has no entry score 0 everywhere. Records every call.
class TableSpanScorer final : public SpanScorer {
public:
    void set(int64_t firstPiece, int width, int label, float score)
    {
        auto& row = table_[firstPiece];
        row.resize(gliner::kWidths * gliner::kLabelCount, 0.0f);
        row[size_t(width * gliner::kLabelCount + label)] = score;
    }

    std::vector<float> score(const std::vector<int64_t>& ids, const std::vector<int64_t>& wordsMask,
                             int64_t words) override
    {
        calls.push_back({ids, wordsMask, words});
        std::vector<float> out;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (wordsMask[i] == 0) continue;
            const auto it = table_.find(ids[i]);
            if (it == table_.end()) out.insert(out.end(), gliner::kWidths * gliner::kLabelCount, 0.0f);
            else out.insert(out.end(), it->second.begin(), it->second.end());
        }
        return out;
    }

    struct Call {
        std::vector<int64_t> ids;
        std::vector<int64_t> wordsMask;
        int64_t words;
    };
    std::vector<Call> calls;

private:
    std::map<int64_t, std::vector<float>> table_;
};

} // namespace hushmark::testing
