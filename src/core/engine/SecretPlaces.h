// Where the secret detector's expressions can match, gathered in pieces of the text side
// by side: the units that open or end a match (a private key's dashes, a web token's
// "eyJ", a link's "://", an assignment's separator after a key word) and the letters that
// open a word an expression starts with. Each list is a superset of the places where its
// expressions' matches start or end, in text order. Internal to the engine.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace hushmark::SecretPlaces {

// Where the expressions that open with a literal or end at a separator can match.
struct Marks {
    std::vector<int32_t> privateKeys;  // "-----BEGIN "
    std::vector<int32_t> webTokens;    // "eyJ"
    std::vector<int32_t> schemes;      // "://"
    // Each assignment separator's first unit (":", "=", or the "?" or "+" of "?=" and
    // "+="), where it follows a key word.
    std::vector<int32_t> separators;
    bool equals = false;
    bool semicolon = false;
};

// Where the expressions that open with a word can start.
struct WordStarts {
    std::vector<int32_t> knownTokens;
    std::vector<int32_t> bearers;
    std::vector<int32_t> headers;  // the header name, or the quote before it
    std::vector<int32_t> connectionKeys;
};

struct Places {
    Marks marks;
    WordStarts words;
};

Places placesIn(std::u16string_view text);

// The quotes an assignment's key may stand in.
bool isKeyQuote(char16_t u);

} // namespace hushmark::SecretPlaces
