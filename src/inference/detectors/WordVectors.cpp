/*
 * Loads one word table per language from a zip archive and looks words up in all of them to build
 * feature rows. The constructor fills the tables through readTable(), and afterwards they are only
 * read. For features(), KeyMaker derives three spellings of each word, row() takes the first
 * spelling a table knows, and appendFeatures() widens that row's half-precision values to floats.
 */
#include "inference/detectors/WordVectors.h"

#include "core/engine/Unicode.h"
#include "core/files/ZipArchive.h"
#include "core/files/ZipError.h"
#include "inference/ModelError.h"
#include "inference/detectors/ModelFile.h"

#include <unicode/brkiter.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace hushmark {
namespace {

// The order fixes both the index into tables_ and the place of each language's block in a feature
// row.
constexpr std::array<std::string_view, WordVectors::kLanguages> kLanguageCodes = {"en", "de", "fr", "es"};
// Upper limit passed for each extracted member. The largest needs 20001 × 300 × 2 + 128 =
// 12,000,728 bytes and fits.
constexpr size_t kMemberLimit = 16'000'000;
constexpr size_t kHeaderBytes = 128;
constexpr size_t kTableValues = size_t(WordVectors::kRows) * WordVectors::kWidth;

[[noreturn]] void unreadable() { throw ModelError(ModelError::Kind::invalid); }

// The data of one NumPy member after its fixed 128-byte version-1 header; of the
// header only the version and the low byte of its length are relied on.
Bytes arrayData(const ZipArchive& zip, std::string_view language, std::string_view part)
{
    const std::string name = std::string(language) + "_" + std::string(part) + ".npy";
    Bytes bytes;
    try {
        bytes = zip.extract(name, kMemberLimit);
    } catch (const ZipError&) {
        unreadable();
    }
    // The size is tested first, so bytes 6 and 8 exist when they are read. A header length of 118
    // plus the 10 bytes before it makes the 128 that are cut off.
    if (bytes.size() <= kHeaderBytes || bytes[6] != 1 || bytes[8] != 118) unreadable();
    bytes.erase(bytes.begin(), bytes.begin() + kHeaderBytes);
    return bytes;
}

float halfToFloat(uint16_t h)
{
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    const int exponent = (h >> 10) & 0x1f;
    const int mantissa = h & 0x3ff;
    // Zero and subnormals have no implicit leading bit: 0x0001 becomes 2^-24.
    if (exponent == 0) return sign * std::ldexp(float(mantissa), -24);
    if (exponent == 31) return mantissa ? std::nanf("") : sign * INFINITY;
    // Adds the implicit leading bit. 0x3C00 has exponent 15 and mantissa 0, so 1024 × 2^-10 = 1;
    // 0xC000 gives -2.
    return sign * std::ldexp(float(mantissa | 0x400), exponent - 25);
}

// Every half value widened once; features() copies whole rows through it.
const std::array<float, 65536>& halfTable()
{
    // Built on the first call and kept for the life of the program; the language makes this
    // initialisation happen once even with several threads. The 256 KiB array is filled on the
    // heap, not on the stack.
    static const auto table = [] {
        auto t = std::make_unique<std::array<float, 65536>>();
        for (uint32_t h = 0; h < 65536; ++h) (*t)[h] = halfToFloat(uint16_t(h));
        return t;
    }();
    return *table;
}

bool isAscii(std::u16string_view s)
{
    for (char16_t c : s)
        if (c >= 0x80) return false;
    return true;
}

// Builds the three lookup keys of a word: as given, lower-cased, and lower-cased with
// its first character upper-cased; each in canonical composition to meet the stored
// keys. One maker serves a whole list of words, so the character iterator is made once.
class KeyMaker {
public:
    std::array<std::u16string, 3> keys(std::u16string_view word)
    {
        // ASCII text is already in canonical composition, so this path can skip normalisation and
        // the character iterator.
        if (isAscii(word)) {
            std::u16string lower(word);
            for (char16_t& c : lower)
                if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
            std::u16string capital = lower;
            if (!capital.empty() && capital[0] >= u'a' && capital[0] <= u'z') capital[0] = char16_t(capital[0] - 32);
            return {std::u16string(word), std::move(lower), std::move(capital)};
        }
        std::u16string lower = text::lower(word);
        // The first character may span several code units, such as a letter with a combining
        // accent, so its length comes from the iterator.
        const size_t first = firstCharacterLength(lower);
        std::u16string capital = text::upper(std::u16string_view(lower).substr(0, first)) + lower.substr(first);
        return {text::nfc(word), text::nfc(lower), text::nfc(capital)};
    }

private:
    size_t firstCharacterLength(const std::u16string& s)
    {
        if (s.empty()) return 0;
        if (!characters_) {
            UErrorCode status = U_ZERO_ERROR;
            characters_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status)) text::fatal("character iterator unavailable");
        }
        // Wraps the characters of s without copying them. The iterator is used only while s and
        // the alias live, and the next call sets new text before moving it.
        const icu::UnicodeString alias(false, s.data(), int32_t(s.size()));
        characters_->setText(alias);
        characters_->first();
        const int32_t next = characters_->next();
        return next == icu::BreakIterator::DONE ? s.size() : size_t(next);
    }

    std::unique_ptr<icu::BreakIterator> characters_;
};

} // namespace

WordVectors::WordVectors(const std::filesystem::path& archive) : WordVectors(ByteView(detectors::readModelBytes(archive))) {}

WordVectors::WordVectors(ByteView archive)
{
    for (size_t i = 0; i < tables_.size(); ++i) tables_[i] = readTable(archive, kLanguageCodes[i]);
}

WordVectors::Table WordVectors::readTable(ByteView archive, std::string_view language)
{
    const ZipArchive zip(archive);
    Table table;

    const Bytes rows = arrayData(zip, language, "rows");
    const Bytes words = arrayData(zip, language, "words");
    size_t position = 0;
    // The n-th row number belongs to the n-th line: rows 5 and 9 with the lines "the" and "of"
    // give the → 5, of → 9. Spellings that become equal in composition keep the last row, and a
    // rest under four bytes is ignored.
    for (size_t r = 0; r + 4 <= rows.size(); r += 4) {
        uint32_t row;
        std::memcpy(&row, rows.data() + r, 4);
        // Keeps the later index into the vectors in range and makes the narrowing to 16 bits
        // lossless.
        if (row >= uint32_t(kRows)) unreadable();
        size_t end = position;
        while (end < words.size() && words[end] != '\n') ++end;
        // Past the last line the remaining rows belong to the empty word.
        const std::string_view line(reinterpret_cast<const char*>(words.data()) + position, end - position);
        table.indices.insert_or_assign(text::nfc(text::fromUtf8(line)), uint16_t(row));
        // Steps over the line feed, but never past the end of the data.
        position = std::min(words.size(), end + 1);
    }

    const Bytes values = arrayData(zip, language, "table");
    // Together with the resize below, this guarantees that every row number accepted above has its
    // full 300 values.
    if (values.size() / 2 != kTableValues) unreadable();
    table.vectors.resize(kTableValues);
    std::memcpy(table.vectors.data(), values.data(), kTableValues * 2);
    return table;
}

uint16_t WordVectors::row(const Table& table, const std::array<std::u16string, 3>& keys) const
{
    for (const std::u16string& key : keys) {
        const auto it = table.indices.find(std::u16string_view(key));
        // Row 0 counts as not found, so a key stored with it falls through to the next spelling.
        if (it != table.indices.end() && it->second > 0) return it->second;
    }
    // Words unknown to this language share the values of row 0.
    return 0;
}

void WordVectors::appendFeatures(const std::array<std::u16string, 3>& keys, float* out) const
{
    const auto& widen = halfTable();
    for (const Table& table : tables_) {
        // Rows lie one after another: row 2 starts at value 600.
        const uint16_t* values = table.vectors.data() + size_t(row(table, keys)) * kWidth;
        for (int k = 0; k < kWidth; ++k) out[k] = widen[values[k]];
        out += kWidth;
    }
}

std::vector<float> WordVectors::features(const std::vector<std::u16string_view>& words) const
{
    std::vector<float> out(words.size() * kFeatures);
    // One maker for the whole list, so its iterator is created at most once per call.
    KeyMaker keys;
    for (size_t i = 0; i < words.size(); ++i) appendFeatures(keys.keys(words[i]), out.data() + i * kFeatures);
    return out;
}

} // namespace hushmark
