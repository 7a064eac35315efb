// The secret detector's places: every word a planned expression opens with is found where
// no letter stands before it, and every mark (a web token's "eyJ", a private key's dashes,
// a link's "://", a key's separator), whatever the text's length and the place among the
// blocks and pieces the search splits the text into; and no word after an ASCII letter.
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
    std::vector<int32_t> webTokens;
    std::vector<int32_t> privateKeys;
    std::vector<int32_t> schemes;
    std::vector<int32_t> separators;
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
        const uint32_t pick = random() % 14;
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
        } else if (pick == 2) {
            out.webTokens.push_back(at);
            out.text += u"eyJ";
        } else if (pick == 3) {
            out.privateKeys.push_back(at);
            out.text += u"-----BEGIN ";
        } else if (pick == 4) {
            out.schemes.push_back(at);
            out.text += u"://";
        } else if (pick == 5) {
            out.text += u" password";
            out.separators.push_back(int32_t(out.text.size()));
            out.text += u"=";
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

TEST(SecretPlaces, FindsEveryPlantedMarkAndWordAfterNoLetterAndNoWordAfterAnAsciiLetter)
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
        const std::pair<const std::vector<int32_t>*, const std::vector<int32_t>*> marks[] = {
            {&planted.webTokens, &places.marks.webTokens},
            {&planted.privateKeys, &places.marks.privateKeys},
            {&planted.schemes, &places.marks.schemes},
            {&planted.separators, &places.marks.separators}};
        for (const auto& [expected, found] : marks) {
            ASSERT_TRUE(std::is_sorted(found->begin(), found->end()));
            for (int32_t p : *expected) EXPECT_TRUE(holds(*found, p)) << "round " << round << " mark at " << p;
        }
        EXPECT_EQ(places.marks.equals, !planted.separators.empty() || text.find(u'=') != std::u16string::npos);
        if (HasFailure()) return;
    }
}

} // namespace
} // namespace hushmark
