// The secret detector's expressions that its planned scans meet most often, matched by
// hand: the same match as ICU's lookingAt finds for the expression at a start (look-behinds
// see before it), without the regex engine's cost per attempt. The detector keeps the
// expressions for whole-text scans and as the tests' reference. Internal to the engine.
#pragma once

#include "core/engine/DetectorMatchers.h"
#include "core/engine/TextRange.h"

#include <unicode/umachine.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace hushmark::SecretMatchers {

using DetectorMatchers::Verdict;

// The known-token expression: one of the services' published prefixes (case-sensitive)
// and the body DetectorWords gives it, neither after nor before a letter, mark, number
// or "_". Undecided only for a body written in more of the expression syntax than "[set]",
// "{n}", "*+" and "\.".
Verdict knownToken(std::u16string_view text, int32_t start);

// The web token expression: "eyJ" and at least three more of [A-Za-z0-9_-], then two or
// four more parts of them after full stops (the last three may be empty, the extra two
// not), after no such unit and before none, nor before a full stop and one.
Verdict webToken(std::u16string_view text, int32_t start);

// The link expression: a scheme of 2 to 32 ASCII letters, digits, "+", "." and "-" that
// opens with a letter and follows none of them, "://" and everything after it up to white
// space, an angle bracket, a quote or the backquote; none of it at or after `end`, the
// end of the region searched.
std::optional<TextRange> url(std::u16string_view text, int32_t start, int32_t end);
// What a link's scheme consists of: ASCII letters, digits, "+", "." and "-".
bool isSchemeUnit(UChar32 c);
// Where the part of a link after its "://" ends when it starts at pos.
int32_t linkEnd(std::u16string_view text, int32_t pos, int32_t end);

// The key words an assignment's key ends in, in any letter case, each a form of parts in
// turn: one word of each part, and up to three of "_", ".", "-" and blanks after every
// part but the last. An optional part is left out with what follows it. The expression's
// alternatives are written from the same table.
struct KeyPart {
    std::span<const std::u16string_view> words;
    bool optional = false;
};
using KeyForm = std::span<const KeyPart>;
std::span<const KeyForm> keyForms();
// Key words written in camel case ("dbPassword"), compared in their own letter case after
// a letter and up to 47 letters and digits.
inline constexpr std::u16string_view kCamelKeyEndings[] = {u"ApiKey",     u"SecretAccessKey", u"AccessToken",
                                                         u"Password",   u"Passphrase",      u"PrivateKey",
                                                         u"ClientSecret", u"ConnectionString"};

// An assignment's match, and whether its key opens its line (the expression's first group
// takes part), in a region that ends at `end`. Undecided where the region holds a unit
// outside ASCII, which ICU's case folding may bring to a key word.
struct AssignmentVerdict {
    Verdict verdict;
    bool opensLine = false;
};
AssignmentVerdict assignment(std::u16string_view text, int32_t start, int32_t end);

} // namespace hushmark::SecretMatchers
