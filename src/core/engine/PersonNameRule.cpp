#include "engine/NameRules.h"

namespace hushmark::NameRules {

namespace lex = NameLexicon;
using NameTokens::Lang;
using NameTokens::Token;

size_t PersonRule::extend(const Line& line, size_t i, bool afterTitle) const
{
    size_t last = i;
    int nameWords = 1;
    int pendingParticles = 0;
    if (line.tokens[i].possessive) return i;
    for (size_t j = i + 1; j < line.tokens.size() && nameWords < 4; ++j) {
        const Token& t = line.tokens[j];
        if (!line.joinedInName(j)) break;
        if (t.lowerCase && t.has(lex::particle)) {
            if (++pendingParticles > 2) break;
            continue;
        }
        if (t.initial) {
            if (pendingParticles) break;
            last = j;
            ++nameWords;
            continue;
        }
        if (!Line::isNameWord(t)) break;
        const bool listed = t.has(lex::given | lex::surname);
        if (!afterTitle && line.lang == Lang::de && !listed && !pendingParticles && !t.hyphenated) break;
        last = j;
        ++nameWords;
        pendingParticles = 0;
        if (t.possessive) break;
    }
    while (last > i && line.tokens[last].initial) --last;
    return last;
}

std::optional<size_t> PersonRule::match(const Line& line, size_t i) const
{
    const Token& t = line.tokens[i];
    const size_t n = line.tokens.size();
    const bool hasNext = i + 1 < n && line.joinedInName(i + 1);
    if (t.initial) {
        if (hasNext && Line::isNameWord(line.tokens[i + 1]) && line.tokens[i + 1].has(lex::surname)) return extend(line, i, false);
        return std::nullopt;
    }
    if (!Line::isNameWord(t)) return std::nullopt;
    if (t.has(lex::given)) {
        if (!t.has(lex::ambiguousGiven)) return extend(line, i, false);
        // A word first: a name only when a surname follows.
        if (!hasNext) return std::nullopt;
        const Token& next = line.tokens[i + 1];
        if (!Line::isNameWord(next)) return std::nullopt;
        const bool surnameNext = next.has(lex::surname) ||
                                 (line.lang != Lang::de && !next.has(lex::given | lex::place));
        if (!surnameNext) return std::nullopt;
        const size_t last = extend(line, i, false);
        return last > i ? std::optional<size_t>(last) : std::nullopt;
    }
    if (seenSurnames_.count(std::u16string(line.slice(t.start, t.nameEnd)))) return extend(line, i, false);
    // An unlisted word before a listed surname, in the middle of an English sentence.
    if (!t.sentenceStart && line.lang != Lang::de && !t.has(lex::surname | lex::place) && hasNext &&
        Line::isNameWord(line.tokens[i + 1]) && line.tokens[i + 1].has(lex::surname) && !line.tokens[i + 1].has(lex::given))
        return extend(line, i, false);
    return std::nullopt;
}

void PersonRule::remember(const Line& line, size_t first, size_t last)
{
    const Token& surname = line.tokens[last];
    if (last > first && surname.capitalised) seenSurnames_.emplace(line.slice(surname.start, surname.nameEnd));
}

} // namespace hushmark::NameRules
