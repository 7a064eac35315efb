#include "core/engine/NameLexicon.h"
#include "core/engine/Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace hushmark {
namespace {

namespace lex = NameLexicon;

// A word as a text writes it is looked up by its key: the same flags as lookup() of
// lowerKey, whatever the letter case, the script or the lists the word is on.
TEST(NameLexicon, WordLookupAgreesWithKeyLookup)
{
    const char* const words[] = {
        // listed names, places, titles, common words, company words, in every case
        "Anna", "ANNA", "anna", "Schmidt", "Berlin", "Frankfurt", "Mr", "HERRN", "Dear", "Regards", "Bank",
        "von", "der", "Will", "Essen", "Monday",
        // legal forms: listed words too ("Company") or on no other list
        "GmbH", "gmbh", "GMBH", "mbH", "Inc", "inc", "LLC", "Llc", "AG", "Ag", "Co", "Company", "Oy", "SpA", "SAS",
        "Ltd", "Corp",
        // international names only, and words on no list
        "Aadarsh", "AADHYA", "Nguyen", "Xyzzyq", "Qa", "Ab",
        // beyond ASCII: folded in full, ß as "ss", the long s and the Kelvin sign
        "Jürgen", "JÜRGEN", "Müller", "Strauß", "STRAUSS", "Grüße", "Gruesse", "ſchmidt", "\u212Aarl", "Zoë",
        "Öztürk", "İlker", "Ｍüller", "Ǆuro", "𝐀nna",
        // a lone surrogate
        "\xED\xA0\x80x"};
    std::u16string scratch;
    for (const char* utf8 : words) {
        const std::u16string word = text::fromUtf8(utf8);
        std::u16string key;
        lex::appendLowerKey(word, key);
        const lex::WordFacts facts = lex::lookupWord(word, scratch);
        EXPECT_EQ(facts.flags, lex::lookup(key)) << utf8;
        EXPECT_TRUE(!lex::isLegalForm(word) || facts.legalKey) << utf8;
        if (std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; })) {
            uint64_t h = lex::kKeyHashStart;
            for (char16_t c : word) h = lex::keyHashStep(h, text::asciiLower(c));
            const lex::WordFacts ascii = lex::lookupAsciiWord(word, h);
            EXPECT_EQ(std::tie(ascii.flags, ascii.legalKey), std::tie(facts.flags, facts.legalKey)) << utf8;
        }
    }
    EXPECT_NE(lex::lookupWord(u"Anna", scratch).flags & lex::given, 0u);
    EXPECT_NE(lex::lookupWord(u"AADHYA", scratch).flags & lex::international, 0u);
    EXPECT_TRUE(lex::lookupWord(u"gmbh", scratch).legalKey);
    // A legal form that is an international name as well is both.
    const lex::WordFacts sas = lex::lookupWord(u"SAS", scratch);
    EXPECT_TRUE(sas.legalKey);
    EXPECT_NE(sas.flags & lex::international, 0u);
    EXPECT_EQ(lex::lookupWord(u"Xyzzyq", scratch).flags, 0u);
}

// A key is the word's full case folding: every Latin-1 unit, alone and inside words, and
// letters beyond it, fold as ICU folds them.
TEST(NameLexicon, LowerKeyIsTheFullCaseFolding)
{
    std::vector<std::u16string> words;
    for (char16_t c = 0; c < 0x100; ++c) words.push_back(std::u16string(1, c));
    for (const char* utf8 : {"STRAẞE", "Straße", "ÄÖÜäöü×÷", "µMÜLLER", "ÞÓRR", "İlker", "ΣΑΣ", "ǅ", "𝐀nna"})
        words.push_back(text::fromUtf8(utf8));
    for (const std::u16string& word : words) {
        std::u16string key;
        lex::appendLowerKey(word, key);
        EXPECT_EQ(key, text::foldCase(word)) << text::toUtf8(word);
    }
}

// The block search finds a key exactly when the list holds it, at every position in a
// block, before the first line, after the last, between lines that share a prefix, and
// in every group of first letters: bytes below and above the letters, letters followed
// by anything, and UTF-8.
TEST(NameLexicon, SortedLinesAgreeWithASet)
{
    const std::string alphabet[] = {"a", "b", "m", "z", "0", "-", "{", "\xC3\xA9", "\xE2\x80\x99"};
    for (size_t count : {0, 1, 15, 16, 17, 100, 3000}) {
        std::set<std::string> lines;
        for (size_t i = 0; lines.size() < count; ++i) {
            std::string line = "n" + std::to_string(i * 7919 % 1000);
            if (i % 3 == 0) line += "ab";
            if (i % 2 == 1) {
                line.clear();
                for (size_t k = 0, v = i * 2654435761u; k < 1 + i % 4; ++k, v /= std::size(alphabet))
                    line += alphabet[v % std::size(alphabet)];
            }
            lines.insert(line);
        }
        std::string list;
        for (const std::string& line : lines) list += line + "\n";
        const lex::SortedLines sorted(list);
        std::vector<std::string> probes = {"", "a", "n", "zzz", "n\n"};
        for (const std::string& line : lines)
            for (std::string probe : {line, line + "a", line.substr(0, line.size() - 1), line + "\n"})
                probes.push_back(probe);
        for (const std::string& probe : probes)
            EXPECT_EQ(sorted.contains(probe), lines.contains(probe)) << count << " " << probe;
    }
}

// The most frequent English words in any letter case, the list's first and last among
// them; a word beside one, or a prefix of one, is none.
TEST(NameLexicon, CommonEnglishWords)
{
    const struct {
        std::u16string_view word;
        bool common;
    } cases[] = {{u"a", true},        {u"A", true},     {u"zur", true},   {u"Meeting", true},
                 {u"CALL", true},     {u"zurr", false}, {u"Meetin", false}, {u"Xylqor", false},
                 {u"aaaa", false}};
    for (const auto& c : cases) EXPECT_EQ(lex::isCommonEnglishWord(c.word), c.common) << text::toUtf8(std::u16string(c.word));
}

} // namespace
} // namespace hushmark
