// The words of one line as the built-in name tagger sees them: letter case, what
// separates each word from the one before, and what the name lexicon knows of it.
// Internal to the engine.
#pragma once

#include "core/engine/NameLexicon.h"
#include "core/engine/TextRange.h"

#include <unicode/umachine.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark::NameTokens {

enum class Lang { unknown, en, de };

// What separates a word from the previous word of its line.
enum class Gap : uint8_t { lineStart, space, period, ampersand, comma, other };

// Packed in 16 bytes: the tagger holds the words of many lines at once.
struct Token {
    int32_t start = 0;
    int32_t end = 0;
    int32_t nameEnd = 0;  // end without a possessive 's
    uint32_t flags : 20 = 0;
    Gap gap : 3 = Gap::lineStart;
    bool capitalised : 1 = false;  // an upper-case letter, then at least one lower-case letter
    bool allCaps : 1 = false;      // two or more letters, none lower-case
    bool lowerCase : 1 = false;    // starts with a lower-case letter
    bool initial : 1 = false;      // one upper-case letter followed by "."
    bool hyphenated : 1 = false;
    bool possessive : 1 = false;
    bool sentenceStart : 1 = false;
    bool legal : 1 = false;

    bool has(uint32_t f) const { return (flags & f) != 0; }
};
static_assert(sizeof(Token) == 16);
// The highest of the lexicon's flags fits.
static_assert(NameLexicon::international < (1u << 20));

// One line's tokens and its language.
struct Line {
    std::u16string_view text;  // the whole text; tokens index into it
    std::span<const Token> tokens;
    Lang lang = Lang::unknown;
    bool afterClosing = false;  // the line before ends in "Regards", "Grüße", ...

    std::u16string_view slice(int32_t start, int32_t end) const
    {
        return text.substr(size_t(start), size_t(end - start));
    }
    std::u16string_view word(const Token& t) const { return slice(t.start, t.end); }
    // A capitalised word that is no title, legal form, company or common word.
    static bool isNameWord(const Token& t);
    // Joined to the previous word inside a name: blanks only, or the full stop of an
    // initial or a title before them.
    bool joinedInName(size_t j) const;
    // Only a comma, with or without blanks, separates the word from the previous one
    // ("Lehmann, Horst", "Lehmann,Horst").
    bool afterComma(size_t j) const;
};

// Reads the lines of one text into tokens, looking words up in the lexicon.
class Tokenizer {
public:
    explicit Tokenizer(std::u16string_view text) : text_(text) {}

    // Appends the words of the range, one line's, to tokens.
    void read(TextRange range, std::vector<Token>& tokens);

private:
    // The letters of one word, gathered while it is read.
    struct Letters {
        int count = 0;
        bool upperFirst = false;
        bool lowerFirst = false;
        bool hasLower = false;  // a lower-case letter after the first
        bool hyphenated = false;
        bool oneRun = false;    // the word is one run of ASCII letters and digits
        uint64_t keyHash = 0;   // the lexicon's hash of that run lowered, when oneRun

        // Reads the run of ASCII letters and digits that starts at `at`; returns its end.
        // Unbounded, it does not compare with `to`: the unit there must end every run.
        template <bool kBounded>
        int32_t addAsciiRun(std::u16string_view text, int32_t at, int32_t to);
        // A code point of the word outside its ASCII runs.
        void add(UChar32 c)
        {
            oneRun = false;
            read = true;
            addPoint(c);
        }

    private:
        bool read = false;  // anything of the word

        void addPoint(UChar32 c)
        {
            if (c >= 0x80) return addBeyondAscii(c);
            const bool lower = c >= u'a' && c <= u'z';
            if (lower || (c >= u'A' && c <= u'Z')) return addLetter(!lower, lower);
            if (c == u'-') hyphenated = true;
        }
        void addBeyondAscii(UChar32 c);
        void addLetter(bool upper, bool lower)
        {
            if (count == 0) {
                upperFirst = upper;
                lowerFirst = lower;
            } else if (lower) {
                hasLower = true;
            }
            ++count;
        }
    };
    // A lower-case word that waits for the next word to say whether it is looked up.
    struct Waiting {
        size_t index = 0;
        bool oneRun = false;
        uint64_t keyHash = 0;
    };

    // The facts of the words looked up last: a text names the same people, places and
    // companies again and again. A word is found only beside the very same units.
    class RecentWords {
    public:
        template <typename LookUp>
        NameLexicon::WordFacts facts(std::u16string_view word, uint64_t hash, LookUp&& lookUp)
        {
            // The product's high bits depend on all of the hash; FNV-1a's own low bits do not.
            Entry& e = entries_[size_t((hash * 0x9E3779B97F4A7C15ull) >> (64 - kBits))];
            if (e.hash == hash && e.length == word.size() && std::equal(word.begin(), word.end(), e.word))
                return e.facts;
            e = {hash, word.data(), uint32_t(word.size()), lookUp()};
            return e.facts;
        }

    private:
        static constexpr int kBits = 10;
        struct Entry {
            uint64_t hash = 0;
            const char16_t* word = nullptr;  // into the text, which outlives the tokenizer
            uint32_t length = UINT32_MAX;    // no word's
            NameLexicon::WordFacts facts;
        };
        std::array<Entry, size_t(1) << kBits> entries_{};
    };

    // Looks the word up; by the hash its reader took when the word is one ASCII run.
    void lookUp(Token& t, bool oneRun, uint64_t keyHash);
    void describeLetters(Token& t, const Letters& letters) const;
    // The gap between the previous word of the line and t, other than a single space.
    void describeGap(Token& t, const Token& previous) const;

    std::u16string_view text_;
    std::u16string key_;
    RecentWords recent_;
};

} // namespace hushmark::NameTokens
