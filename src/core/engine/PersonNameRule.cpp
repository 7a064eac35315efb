#include "core/engine/NameRules.h"

namespace hushmark::NameRules {

namespace lex = NameLexicon;
using NameTokens::Lang;
using NameTokens::Token;

namespace {

// Particles that are German articles or prepositions as well.
bool isGermanArticle(std::u16string_view word)
{
    return word == u"der" || word == u"den" || word == u"zum" || word == u"zur" || word == u"zu";
}

// German capitalises every noun, so there an unlisted word continues a name only as a
// surname: right after a listed given name ("Florian Kowalczyk") when it is no common
// noun ("Hat Anna Zeit?") and no place, or after a particle that German uses only in
// names ("von"); "den", "der", "zum" are articles first ("Birgit Lorenz den Zähler").
bool continuesGermanName(const Line& line, size_t last, size_t j, int pendingParticles, bool nameParticle)
{
    const Token& t = line.tokens[j];
    if (t.has(lex::given | lex::surname) || t.hyphenated) return true;
    if (pendingParticles) return nameParticle;
    const bool afterGiven =
        last == j - 1 && line.tokens[last].has(lex::given) && !line.tokens[last].has(lex::international);
    return afterGiven && !t.has(lex::place) && !lex::isGermanNoun(line.slice(t.start, t.nameEnd));
}

// "Die Oma kommt", "Die Linde blüht": on a German line a given name that is a common
// noun as well is the noun after an article.
bool isGermanNounAfterArticle(const Line& line, size_t i)
{
    if (line.lang != Lang::de || i == 0 || line.tokens[i].gap != NameTokens::Gap::space) return false;
    const Token& t = line.tokens[i];
    return line.tokens[i - 1].has(lex::germanArticle) && lex::isGermanNoun(line.slice(t.start, t.nameEnd));
}

// "I flew to Paris": a word the data knows as a place, right after a place preposition,
// stands where a place stands; a name seen earlier does not make it a person here.
bool standsAsPlace(const Line& line, size_t i)
{
    const Token& t = line.tokens[i];
    return t.has(lex::place) && i > 0 && t.gap == NameTokens::Gap::space && line.tokens[i - 1].lowerCase &&
           line.tokens[i - 1].has(lex::placePreposition);
}

} // namespace

size_t PersonRule::extend(const Line& line, size_t i, bool afterTitle) const
{
    size_t last = i;
    int nameWords = 1;
    int pendingParticles = 0;
    bool nameParticle = false;  // a pending particle that German uses only in names ("von")
    if (line.tokens[i].possessive) return i;
    for (size_t j = i + 1; j < line.tokens.size() && nameWords < 4; ++j) {
        const Token& t = line.tokens[j];
        if (!line.joinedInName(j)) break;
        if (t.lowerCase && t.has(lex::particle)) {
            if (++pendingParticles > 2) break;
            nameParticle = nameParticle || !isGermanArticle(line.word(t));
            continue;
        }
        if (t.initial) {
            if (pendingParticles) break;
            last = j;
            ++nameWords;
            continue;
        }
        if (!Line::isNameWord(t)) break;
        if (!afterTitle && line.lang == Lang::de && !continuesGermanName(line, last, j, pendingParticles, nameParticle))
            break;
        last = j;
        ++nameWords;
        pendingParticles = 0;
        nameParticle = false;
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
    if (t.has(lex::given) && isGermanNounAfterArticle(line, i)) return std::nullopt;
    if (t.has(lex::international) && seenSurnames_.count(line.slice(t.start, t.nameEnd)) &&
        !standsAsPlace(line, i))
        return extend(line, i, false);
    if (t.has(lex::given)) {
        if (!t.has(lex::ambiguousGiven)) return extend(line, i, false);
        // A word first: a name only when a surname follows.
        if (!hasNext) return std::nullopt;
        const Token& next = line.tokens[i + 1];
        if (!Line::isNameWord(next)) return std::nullopt;
        // Another given name follows too ("Mark Evans"), unless the word may open a
        // question ("Will Anna come?").
        // An international name (either kind) goes with a family name, not a listed given name.
        const bool listedGivenNext = next.has(lex::given) && !next.has(lex::international);
        if (t.has(lex::international) && listedGivenNext) return std::nullopt;
        const bool surnameNext = next.has(lex::surname) ||
                                 (line.lang != Lang::de && !next.has(lex::given | lex::place)) ||
                                 (next.has(lex::given) && !next.has(lex::place) && !t.has(lex::auxiliary));
        if (!surnameNext) return std::nullopt;
        const size_t last = extend(line, i, false);
        return last > i ? std::optional<size_t>(last) : std::nullopt;
    }
    if (seenSurnames_.count(line.slice(t.start, t.nameEnd)) && !standsAsPlace(line, i))
        return extend(line, i, false);
    // An unknown capitalised word before a listed name is that name's first word, at a
    // sentence's start too ("Gökhan Taylor logged in."), unless it is an ordinary English
    // word ("Meeting Taylor").
    if (line.lang != Lang::de && t.flags == 0 && hasNext && Line::isNameWord(line.tokens[i + 1]) &&
        !lex::isCommonEnglishWord(line.slice(t.start, t.nameEnd))) {
        // A listed family name; or a listed given name that ends the name ("Gökhan
        // Taylor"), where one that goes on starts it ("Technician Florian Kowalczyk").
        const Token& next = line.tokens[i + 1];
        const bool endsAfterNext = !(i + 2 < n && line.joinedInName(i + 2) && Line::isNameWord(line.tokens[i + 2]));
        if (next.has(lex::surname) || (next.has(lex::given) && !next.has(lex::ambiguousGiven) && endsAfterNext)) {
            const size_t last = extend(line, i, false);
            if (last > i) return last;
        }
    }
    // An unlisted word before a listed surname, in the middle of an English sentence.
    if (!t.sentenceStart && line.lang != Lang::de && !t.has(lex::surname | lex::place) && hasNext &&
        Line::isNameWord(line.tokens[i + 1]) && line.tokens[i + 1].has(lex::surname) && !line.tokens[i + 1].has(lex::given))
        return extend(line, i, false);
    return std::nullopt;
}

namespace {

// A word that can stand for a surname written before its given name: a listed surname,
// or a name word that is no greeting, closing word, place or German noun
// ("Entschuldigung, Anna").
bool canBeSurname(const Line& line, const Token& t)
{
    // An international name may be either kind ("Strauß, Helga").
    if (!Line::isNameWord(t) || t.possessive || (t.has(lex::given) && !t.has(lex::international))) return false;
    if (t.has(lex::surname)) return true;
    return !t.has(lex::place | lex::greeting | lex::closing) && !lex::isGermanNoun(line.slice(t.start, t.nameEnd));
}

// The first character after the token on its line that is no blank; 0 at the line's end.
char16_t nextSign(const Line& line, size_t j)
{
    for (size_t p = size_t(line.tokens[j].end); p < line.text.size(); ++p) {
        const char16_t c = line.text[p];
        if (c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029') return 0;
        if (c != u' ' && c != u'\t' && c != u'\u00A0') return c;
    }
    return 0;
}

// The given name ends its field: the line ends or a separator follows, not the end of a
// sentence ("Congratulations, Anna!"), unless the surname is listed.
bool endsField(const Line& line, size_t given, const Token& surname)
{
    if (given + 1 < line.tokens.size() && line.joinedInName(given + 1)) return false;
    const char16_t c = nextSign(line, given);
    return surname.has(lex::surname) || !(c == u'.' || c == u'!' || c == u'?');
}

bool isPlainGivenName(const Token& t)
{
    return Line::isNameWord(t) && t.has(lex::given) && !t.has(lex::ambiguousGiven | lex::place);
}

} // namespace

std::pair<size_t, size_t> PersonRule::withCommaHalf(const Line& line, size_t first, size_t last, size_t free) const
{
    if (first != last) return {first, last};
    const auto& tokens = line.tokens;
    // "Lehmann, Horst" after a seen surname: the given name after the comma ends the name.
    if (last + 1 < tokens.size() && line.afterComma(last + 1) && canBeSurname(line, tokens[first]) &&
        isPlainGivenName(tokens[last + 1]) && endsField(line, last + 1, tokens[first]))
        return {first, last + 1};
    // A given name after a comma, with the surname first in its field: at the line's
    // start or after a sign ("Kunde: Lehmann, Horst"; "Meier, Horst; Krüger, Heike").
    if (first == 0 || first <= free || !line.afterComma(first) || !isPlainGivenName(tokens[first])) return {first, last};
    const size_t surname = first - 1;
    const bool fieldStart =
        surname == 0 || tokens[surname].gap != NameTokens::Gap::space || !tokens[surname - 1].capitalised;
    if (fieldStart && canBeSurname(line, tokens[surname]) && endsField(line, first, tokens[surname]))
        return {surname, last};
    return {first, last};
}

bool PersonRule::hasEvidence(const Line& line, size_t i) const
{
    const auto& tokens = line.tokens;
    if (i == 0 && line.afterClosing) return true;
    if (i > 0) {
        const Token& previous = tokens[i - 1];
        if (previous.has(lex::title) && line.joinedInName(i)) return true;
        if (previous.has(lex::greeting) && tokens[i].gap == NameTokens::Gap::space) return true;
        if (previous.has(lex::closing) && line.afterComma(i)) return true;  // "Thanks, Austin"
    }
    if (seenFirstWords_.count(line.slice(tokens[i].start, tokens[i].nameEnd)) && !standsAsPlace(line, i))
        return true;
    // A family name after it: a listed name, or an unlisted word that the name rules take
    // for a surname and that ends the name ("Elizabeth Hall", but "London Stock Exchange"
    // is no person).
    const size_t last = extend(line, i, false);
    if (last == i) return false;
    const Token& next = tokens[i + 1];
    if (next.initial || next.has(lex::given | lex::surname)) return true;
    return !next.has(lex::place) && last == i + 1;
}

void PersonRule::remember(const Line& line, size_t first, size_t last)
{
    const Token& start = line.tokens[first];
    if (start.capitalised) seenFirstWords_.insert(line.slice(start.start, start.nameEnd));
    const Token& surname = line.tokens[last];
    if (last > first && surname.capitalised) seenSurnames_.insert(line.slice(surname.start, surname.nameEnd));
}

} // namespace hushmark::NameRules
