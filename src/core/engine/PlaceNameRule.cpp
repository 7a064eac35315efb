/*
 * Decides whether a place name begins at a token and gives the index of its last token. Listed
 * phrases are tried first; a single listed word must then pass the tests for an ordinary word and
 * for a person. The person test asks PersonRule, whose answer depends on the names remembered up
 * to then.
 */
#include "core/engine/NameRules.h"

#include <algorithm>

namespace hushmark::NameRules {

namespace lex = NameLexicon;
using NameTokens::Gap;
using NameTokens::Token;

namespace {

bool followsPlacePreposition(const Line& line, size_t i)
{
    if (i == 0 || line.tokens[i].gap != Gap::space) return false;
    const Token& previous = line.tokens[i - 1];
    // A preposition that opens the sentence is capitalised, so lowerCase alone would miss "In
    // Paris".
    return previous.has(lex::placePreposition) && (previous.lowerCase || previous.sentenceStart);
}

} // namespace

std::optional<size_t> PlaceRule::match(const Line& line, size_t i, const PersonRule& person)
{
    const Token& t = line.tokens[i];
    if (!t.capitalised) return std::nullopt;
    if (t.has(lex::phraseStart)) {
        std::optional<size_t> best;
        phrase_.clear();
        lex::appendLowerKey(line.slice(t.start, t.nameEnd), phrase_);
        const size_t limit = std::min(line.tokens.size(), i + size_t(lex::maxPhraseWords()));
        for (size_t k = i + 1; k < limit; ++k) {
            const Token& u = line.tokens[k];
            if (u.gap != Gap::space && !(u.gap == Gap::period && line.tokens[k - 1].capitalised)) break;
            phrase_.push_back(u' ');
            lex::appendLowerKey(line.slice(u.start, u.nameEnd), phrase_);
            // Lower-case words may stand inside a phrase but cannot end it, and a later hit
            // replaces a shorter one.
            if (u.capitalised && (lex::lookup(phrase_) & lex::place)) best = k;
            if (u.possessive) break;
        }
        if (best) return best;
    }
    if (!t.has(lex::place) || t.has(lex::common | lex::title)) return std::nullopt;
    // A place that is a person's name as well stays a place without evidence of a
    // person; one that is an ordinary word as well needs a preposition.
    const bool preposition = followsPlacePreposition(line, i);
    if (!preposition && t.has(lex::ambiguousPlace)) return std::nullopt;
    if (t.has(lex::given | lex::surname) && person.hasEvidence(line, i)) return std::nullopt;
    return i;
}

} // namespace hushmark::NameRules
