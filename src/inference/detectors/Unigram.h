// The sub-word tokenizer of the GLiNER model: a unigram vocabulary of pieces with log
// probabilities, read from the model's "tokenizer.json", and the most probable split
// of one word into pieces.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hushmark {

class Unigram final {
public:
    static constexpr int64_t kUnknown = 3;

    // Reads {"model": {"vocab": [[piece, score], …]}} and, where the file lists them,
    // its added tokens {"added_tokens": [{"id": …, "content": …}, …]}. A file that
    // cannot be read or parsed throws std::system_error or nlohmann's parse error; any
    // other shape, or a vocabulary without pieces, throws ModelError.invalid.
    static Unigram read(const std::filesystem::path& file);
    static Unigram parse(std::string_view json);

    // The ids of "▁" + the word in compatibility composition; never empty. A scalar that
    // no piece covers gets its own unknown id.
    std::vector<int64_t> ids(std::u16string_view word) const;

    size_t size() const { return table_.size(); }
    // The id of an added token (such as "[CLS]"), if the file lists it.
    std::optional<int64_t> addedToken(std::string_view content) const;

private:
    struct Entry {
        int64_t id = 0;
        double score = 0;
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>> table_;  // UTF-8 piece → entry
    size_t maxWidth_ = 0;  // in scalars
    std::unordered_map<std::string, int64_t, KeyHash, std::equal_to<>> added_;
};

} // namespace hushmark
