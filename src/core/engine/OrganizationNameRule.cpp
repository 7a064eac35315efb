#include "core/engine/NameRules.h"

namespace hushmark::NameRules {

namespace lex = NameLexicon;
using NameTokens::Gap;
using NameTokens::Token;

namespace {

bool isConjunction(const Line& line, const Token& t)
{
    const std::u16string_view word = line.slice(t.start, t.end);
    return word == u"and" || word == u"und";
}

bool hyphenSuffixIsOrgWord(const Line& line, const Token& t)
{
    const std::u16string_view word = line.slice(t.start, t.nameEnd);
    const size_t dash = word.rfind(u'-');
    if (dash == std::u16string_view::npos || dash + 1 >= word.size()) return false;
    std::u16string key;
    lex::appendLowerKey(word.substr(dash + 1), key);
    return (lex::lookup(key) & lex::orgWord) != 0;
}

} // namespace

// A run of capitalised words with a legal form or a company word. Lower-case words
// join the run only after a company word ("Bank of America", "Institut f\u00fcr ...")
// or as "and"/"und" between two names; German genitives ("Vertretern der Bank")
// would otherwise pull nouns in.
std::optional<std::pair<size_t, size_t>> matchOrganization(const Line& line, size_t i)
{
    const Token& t = line.tokens[i];
    if (!(t.capitalised || t.allCaps) || t.legal) return std::nullopt;
    if (t.has(lex::common | lex::title) && !t.has(lex::orgWord)) return std::nullopt;
    if (t.hyphenated && hyphenSuffixIsOrgWord(line, t)) return std::pair{i, i};
    const bool weakStart = t.sentenceStart && !t.allCaps && !t.has(lex::given | lex::surname | lex::place | lex::orgWord);

    std::optional<size_t> legal;
    std::optional<size_t> firstOrgWord;
    size_t lastOrgWord = 0;
    size_t last = i;
    int nameWords = 0;
    bool connectorAfterOrgWord = false;
    bool placeAfterOrgWord = false;
    for (size_t j = i; j < line.tokens.size() && j < i + 8; ++j) {
        const Token& u = line.tokens[j];
        const Token* previous = j > i ? &line.tokens[j - 1] : nullptr;
        if (previous) {
            const bool joined = u.gap == Gap::space || u.gap == Gap::ampersand ||
                                ((u.gap == Gap::comma || u.gap == Gap::period) && u.legal);
            if (!joined) break;
        }
        if (u.legal && previous) {
            legal = j;
            continue;  // "GmbH & Co. KG"
        }
        if (legal) break;
        if (u.lowerCase) {
            const bool afterOrgWord = previous && previous->has(lex::orgWord) && u.has(lex::orgConnector);
            const bool conjunction = previous && !previous->lowerCase && isConjunction(line, u);
            if (!afterOrgWord && !conjunction) break;
            if (afterOrgWord) connectorAfterOrgWord = true;
            continue;
        }
        if (!(u.capitalised || u.allCaps)) break;
        if (u.has(lex::orgWord)) {
            if (!firstOrgWord) firstOrgWord = j;
            lastOrgWord = j;
            last = j;
            continue;
        }
        if (u.has(lex::common | lex::title)) break;
        if (firstOrgWord && lastOrgWord == j - 1 && u.has(lex::place)) placeAfterOrgWord = true;
        ++nameWords;
        last = j;
    }
    if (line.tokens[last].lowerCase) return std::nullopt;
    if (legal && (nameWords > 0 || firstOrgWord)) return std::pair{i, *legal};
    if (!firstOrgWord || nameWords == 0 || weakStart) return std::nullopt;
    if (*firstOrgWord == i || connectorAfterOrgWord) return std::pair{i, last};
    // "Universit\u00e4t M\u00fcnchen", "Sparkasse K\u00f6ln": a place right after the company word
    if (placeAfterOrgWord && lastOrgWord + 1 <= last) return std::pair{i, lastOrgWord + 1};
    return std::pair{i, lastOrgWord};
}

} // namespace hushmark::NameRules
