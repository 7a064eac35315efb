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

// Whether the token can open an organization's name.
bool opensOrganization(const Token& t)
{
    if (!(t.capitalised || t.allCaps) || t.legal) return false;
    return !(t.has(lex::common | lex::title) && !t.has(lex::orgWord));
}

// What the run of words from a start holds, and where it ends.
struct OrganizationRun {
    std::optional<size_t> legal;
    std::optional<size_t> firstOrgWord;
    size_t lastOrgWord = 0;
    size_t last = 0;
    int nameWords = 0;
    bool connectorAfterOrgWord = false;
    bool placeAfterOrgWord = false;
};

// A blank or "&" joins words; a comma or a period only before a legal form.
bool joinedToPrevious(const Token& u)
{
    return u.gap == Gap::space || u.gap == Gap::ampersand ||
           ((u.gap == Gap::comma || u.gap == Gap::period) && u.legal);
}

// A lower-case word joins the run after a company word or as a conjunction after a
// name; false when it ends the run.
bool takeLowerCase(const Line& line, const Token& u, const Token* previous, OrganizationRun& run)
{
    const bool afterOrgWord = previous && previous->has(lex::orgWord) && u.has(lex::orgConnector);
    const bool conjunction = previous && !previous->lowerCase && isConjunction(line, u);
    if (!afterOrgWord && !conjunction) return false;
    if (afterOrgWord) run.connectorAfterOrgWord = true;
    return true;
}

// Adds token j to the run that starts at i; false when the run ends before it.
bool extendOrganizationRun(const Line& line, size_t i, size_t j, OrganizationRun& run)
{
    const Token& u = line.tokens[j];
    const Token* previous = j > i ? &line.tokens[j - 1] : nullptr;
    if (previous && !joinedToPrevious(u)) return false;
    if (u.legal && previous) {
        run.legal = j;
        return true;  // "GmbH & Co. KG"
    }
    if (run.legal) return false;
    if (u.lowerCase) return takeLowerCase(line, u, previous, run);
    if (!(u.capitalised || u.allCaps)) return false;
    if (u.has(lex::orgWord)) {
        if (!run.firstOrgWord) run.firstOrgWord = j;
        run.lastOrgWord = j;
        run.last = j;
        return true;
    }
    if (u.has(lex::common | lex::title)) return false;
    if (run.firstOrgWord && run.lastOrgWord == j - 1 && u.has(lex::place)) run.placeAfterOrgWord = true;
    ++run.nameWords;
    run.last = j;
    return true;
}

// The run of up to eight words from i.
OrganizationRun scanOrganizationRun(const Line& line, size_t i)
{
    OrganizationRun run;
    run.last = i;
    for (size_t j = i; j < line.tokens.size() && j < i + 8; ++j)
        if (!extendOrganizationRun(line, i, j, run)) break;
    return run;
}

// The words of the run that make an organization's name, if any. A weak start (a
// sentence's first word that no list knows) needs a legal form.
std::optional<std::pair<size_t, size_t>> organizationSpan(const Line& line, size_t i, const OrganizationRun& run,
                                                          bool weakStart)
{
    if (line.tokens[run.last].lowerCase) return std::nullopt;
    if (run.legal && (run.nameWords > 0 || run.firstOrgWord)) return std::pair{i, *run.legal};
    if (!run.firstOrgWord || run.nameWords == 0 || weakStart) return std::nullopt;
    if (*run.firstOrgWord == i || run.connectorAfterOrgWord) return std::pair{i, run.last};
    // "Universit\u00e4t M\u00fcnchen", "Sparkasse K\u00f6ln": a place right after the company word
    if (run.placeAfterOrgWord && run.lastOrgWord + 1 <= run.last) return std::pair{i, run.lastOrgWord + 1};
    return std::pair{i, run.lastOrgWord};
}

} // namespace

// A run of capitalised words with a legal form or a company word. Lower-case words
// join the run only after a company word ("Bank of America", "Institut f\u00fcr ...")
// or as "and"/"und" between two names; German genitives ("Vertretern der Bank")
// would otherwise pull nouns in.
std::optional<std::pair<size_t, size_t>> matchOrganization(const Line& line, size_t i)
{
    const Token& t = line.tokens[i];
    if (!opensOrganization(t)) return std::nullopt;
    if (t.hyphenated && hyphenSuffixIsOrgWord(line, t)) return std::pair{i, i};
    const bool weakStart = t.sentenceStart && !t.allCaps && !t.has(lex::given | lex::surname | lex::place | lex::orgWord);
    return organizationSpan(line, i, scanOrganizationRun(line, i), weakStart);
}

} // namespace hushmark::NameRules
