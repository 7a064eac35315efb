// The secret detector's places: every word a planned expression opens with is found where
// no letter stands before it, whatever the text's length and the word's place among the
// blocks and pieces the search splits the text into, and no place after an ASCII letter is.
#include "core/engine/SecretPlaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace hushmark {
namespace {

// A text of random pieces, and where its known token prefixes and "bearer" words start.
struct Planted {
    std::u16string text;
    std::vector<int32_t> tokens;
    std::vector<int32_t> bearers;
};

Planted plant(std::mt19937& random, size_t pieces)
{
    // Letters, marks, digits, blanks, signs and a pair, then the planted words.
    static const std::vector<std::u16string> filler = {
        u"a", u"Zq", u"é", u"\u0301", u"7", u" ", u"\t", u"-", u"_", u".", u"\n", u"\U0001F600", u"\U00010400",
        u"\u00A0", u"ß", u"\u212A", u"Д"};
    static const std::vector<std::u16string> tokens = {u"ghp_", u"sk-", u"AKIA", u"xoxb-", u"hf_", u"ya29."};
    static const std::vector<std::u16string> bearers = {u"bearer", u"Bearer", u"BEARER"};
    Planted out;
    for (size_t k = 0; k < pieces; ++k) {
        const uint32_t pick = random() % 10;
        const auto at = int32_t(out.text.size());
        // A planted word counts where the unit before it is no letter of ASCII or beyond.
        auto before = [&] {
            if (at == 0) return true;
            const char16_t u = out.text[size_t(at - 1)];
            return u < 0x80 && !((u | 0x20) >= u'a' && (u | 0x20) <= u'z');
        };
        if (pick == 0) {
            if (before()) out.tokens.push_back(at);
            out.text += tokens[random() % tokens.size()];
        } else if (pick == 1) {
            if (before()) out.bearers.push_back(at);
            out.text += bearers[random() % bearers.size()];
        } else {
            out.text += filler[random() % filler.size()];
        }
    }
    return out;
}

bool holds(const std::vector<int32_t>& places, int32_t p)
{
    return std::binary_search(places.begin(), places.end(), p);
}

TEST(SecretPlaces, FindsEveryPlantedWordAfterNoLetterAndNoneAfterAnAsciiLetter)
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        const Planted planted = plant(random, random() % (round < 2000 ? 60 : 600));
        const SecretPlaces::Places places = SecretPlaces::placesIn(planted.text);
        const std::u16string& text = planted.text;
        for (const std::vector<int32_t>* found : {&places.words.knownTokens, &places.words.bearers}) {
            ASSERT_TRUE(std::is_sorted(found->begin(), found->end()));
            ASSERT_TRUE(std::adjacent_find(found->begin(), found->end()) == found->end());
            for (int32_t p : *found) {
                const char16_t before = p > 0 ? text[size_t(p - 1)] : u' ';
                EXPECT_FALSE((before | 0x20) >= u'a' && (before | 0x20) <= u'z') << "round " << round << " at " << p;
            }
        }
        for (int32_t p : planted.tokens) EXPECT_TRUE(holds(places.words.knownTokens, p)) << "round " << round << " at " << p;
        for (int32_t p : planted.bearers) EXPECT_TRUE(holds(places.words.bearers, p)) << "round " << round << " at " << p;
        if (HasFailure()) return;
    }
}

} // namespace
} // namespace hushmark
