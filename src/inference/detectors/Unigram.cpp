/*
 * Loads a sub-word vocabulary from JSON and splits single words into the piece sequence with the
 * highest total score. read() hands the file's text to parse(), which checks the shape step by
 * step and fills the piece table, the widest piece's length and the added tokens. ids() and
 * addedToken() then only look things up in that state. ids() works left to right over scalar
 * positions, keeps the best way to reach each one, and walks back from the end to collect ids.
 */
#include "inference/detectors/Unigram.h"

#include "core/engine/Unicode.h"
#include "inference/ModelError.h"
#include "inference/detectors/ModelFile.h"

#include <nlohmann/json.hpp>
#include <unicode/utf8.h>

#include <limits>

namespace hushmark {
namespace {

[[noreturn]] void invalid() { throw ModelError(ModelError::Kind::invalid); }

// Finite on purpose: a scalar without a piece still links its two neighbouring positions, so the
// end of the word stays reachable.
constexpr double kUnknownScore = -100;

size_t scalarCount(std::string_view utf8)
{
    size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so "▁a" with its four bytes
    // counts as 2.
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

Unigram Unigram::read(const std::filesystem::path& file)
{
    return parse(detectors::readModelText(file));
}

Unigram Unigram::parse(std::string_view json)
{
    const nlohmann::json root = nlohmann::json::parse(json);
    if (!root.is_object()) invalid();
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object()) invalid();
    const auto vocab = model->find("vocab");
    if (vocab == model->end() || !vocab->is_array()) invalid();

    Unigram unigram;
    unigram.table_.reserve(vocab->size());
    int64_t id = 0;
    for (const nlohmann::json& entry : *vocab) {
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() || !entry[1].is_number()) invalid();
        const std::string& piece = entry[0].get_ref<const std::string&>();
        // An id is the entry's position in the array. A repeated piece keeps its last id and
        // score, and the count moves on all the same.
        unigram.table_.insert_or_assign(piece, Entry{id++, entry[1].get<double>()});
        // Bounds the inner loop of ids(); a width too small would hide long pieces from the
        // search.
        unigram.maxWidth_ = std::max(unigram.maxWidth_, scalarCount(piece));
    }
    // Without pieces no word can be split; the model's own file always has them.
    if (unigram.table_.empty()) invalid();

    if (const auto added = root.find("added_tokens"); added != root.end()) {
        if (!added->is_array()) invalid();
        for (const nlohmann::json& token : *added) {
            if (!token.is_object()) invalid();
            const auto content = token.find("content");
            const auto tokenId = token.find("id");
            if (content == token.end() || !content->is_string() || tokenId == token.end() ||
                !tokenId->is_number_integer())
                invalid();
            unigram.added_.insert_or_assign(content->get<std::string>(), tokenId->get<int64_t>());
        }
    }
    return unigram;
}

std::optional<int64_t> Unigram::addedToken(std::string_view content) const
{
    const auto found = added_.find(content);
    if (found == added_.end()) return std::nullopt;
    return found->second;
}

std::vector<int64_t> Unigram::ids(std::u16string_view word) const
{
    // The marker is added after normalisation and makes even an empty word one scalar long.
    const std::string s = "\u2581" + text::toUtf8(text::nfkc(word));
    // Byte offset of every scalar, and of the end.
    std::vector<size_t> at;
    at.reserve(s.size() + 1);
    for (size_t i = 0; i < s.size();) {
        at.push_back(i);
        UChar32 c;
        U8_NEXT(s.data(), i, s.size(), c);
    }
    const size_t n = at.size();
    at.push_back(s.size());

    std::vector<double> best(n + 1, -std::numeric_limits<double>::infinity());
    std::vector<size_t> back(n + 1, 0);
    std::vector<int64_t> id(n + 1, kUnknown);
    best[0] = 0;
    const auto piece = [&](size_t k, size_t e) { return std::string_view(s).substr(at[k], at[e] - at[k]); };
    // Steps only lead forward, so best[k] is final when k is reached. With "▁" at -1, "a" at -3
    // and "▁a" at -2, position 2 gets -2 from k = 0, and the -4 offered at k = 1 loses: one id
    // results.
    for (size_t k = 0; k < n; ++k) {
        const auto single = table_.find(piece(k, k + 1));
        const double score = single != table_.end() ? single->second.score : kUnknownScore;
        if (best[k] + score > best[k + 1]) {
            best[k + 1] = best[k] + score;
            back[k + 1] = k;
            id[k + 1] = single != table_.end() ? single->second.id : kUnknown;
        }
        // Only a strictly better split replaces, so the earlier start wins ties.
        for (size_t e = k + 2; e <= std::min(n, k + maxWidth_); ++e) {
            const auto found = table_.find(piece(k, e));
            if (found == table_.end()) continue;
            if (best[k] + found->second.score > best[e]) {
                best[e] = best[k] + found->second.score;
                back[e] = k;
                id[e] = found->second.id;
            }
        }
    }
    std::vector<int64_t> result;
    // Every back[p] is smaller than p, so the walk ends at 0; it meets the last piece first, hence
    // the reversed copy.
    for (size_t p = n; p > 0; p = back[p]) result.push_back(id[p]);
    return {result.rbegin(), result.rend()};
}

} // namespace hushmark
