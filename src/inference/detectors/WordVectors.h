// The word-vector tables of the Windrose tagger: four languages (en, de, fr, es) read
// from the model's "vectors.npz" archive, each mapping a word to one row of 300
// half-precision values. features() gives the tagger its 1200 values per word.
#pragma once

#include "core/files/Bytes.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace hushmark {

class WordVectors final {
public:
    static constexpr int kRows = 20001;
    static constexpr int kWidth = 300;
    static constexpr int kLanguages = 4;
    static constexpr int kFeatures = kWidth * kLanguages;

    // Reads the whole archive; a read error is a std::system_error, a damaged archive
    // or member a ModelError (invalid).
    explicit WordVectors(const std::filesystem::path& archive);
    explicit WordVectors(ByteView archive);

    // kFeatures values per word, in word order: English first, then German, French, Spanish.
    std::vector<float> features(const std::vector<std::u16string_view>& words) const;

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
    };
    struct Table {
        // Words are kept in canonical composition, so equivalent spellings meet.
        std::unordered_map<std::u16string, uint16_t, KeyHash, std::equal_to<>> indices;
        std::vector<uint16_t> vectors;  // kRows × kWidth halves, row-major
    };

    static Table readTable(ByteView archive, std::string_view language);
    uint16_t row(const Table& table, const std::array<std::u16string, 3>& keys) const;
    void appendFeatures(const std::array<std::u16string, 3>& keys, float* out) const;

    std::array<Table, kLanguages> tables_;
};

} // namespace hushmark
