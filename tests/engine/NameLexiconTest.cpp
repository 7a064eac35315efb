#include "core/engine/NameLexicon.h"
#include "core/engine/Unicode.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
} // namespace hushmark
