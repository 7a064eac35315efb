// The shipped name tagger: one pass over the words of each line with hash lookups in
// the name lexicon. Listed given names, titles, legal forms, company words and listed
// places start a name; capitalisation decides how far it runs. German capitalises every
// noun, so a capitalised word that is not listed never makes a name by itself, and on
// German lines only listed words extend a person's name.
#include "engine/NameLexicon.h"
#include "engine/NameTagger.h"
#include "engine/Text.h"
#include "engine/TextLines.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>

namespace hushmark {

namespace {

namespace lex = NameLexicon;

enum class Lang { unknown, en, de };

// What separates a word from the previous word of its line.
enum class Gap { lineStart, space, period, ampersand, comma, other };

struct Token {
    int32_t start = 0;
    int32_t end = 0;
    int32_t nameEnd = 0;  // end without a possessive 's
    uint32_t flags = 0;
    Gap gap = Gap::lineStart;
    bool capitalised = false;  // an upper-case letter, then at least one lower-case letter
    bool allCaps = false;      // two or more letters, none lower-case
    bool lowerCase = false;    // starts with a lower-case letter
    bool initial = false;      // one upper-case letter followed by "."
    bool hyphenated = false;
    bool possessive = false;
    bool sentenceStart = false;
    bool legal = false;

    bool has(uint32_t f) const { return (flags & f) != 0; }
};

bool isHorizontalSpace(UChar32 c)
{
    return c == u'\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Characters after which a capitalised word may just be the start of a sentence.
bool endsSentence(UChar32 c)
{
    switch (c) {
    case u'.': case u'!': case u'?': case u':': case u';': case u'\u2026': case u'-': case u'\u2013':
    case u'\u2014': case u'\u2022': case u'*': case u'>': case u'#': case u'|':
        return true;
    default:
        return false;
    }
}

bool opensQuote(UChar32 c)
{
    switch (c) {
    case u'"': case u'\'': case u'(': case u'[': case u'\u201C': case u'\u201E': case u'\u2018':
    case u'\u00AB': case u'\u00BB': case u'\u201A':
        return true;
    default:
        return false;
    }
}

class Pass {
public:
    Pass(std::u16string_view text, std::span<const LanguageHint> hints) : text_(text), hints_(hints.begin(), hints.end())
    {
        std::stable_sort(hints_.begin(), hints_.end(),
                         [](const LanguageHint& a, const LanguageHint& b) { return a.line.location < b.line.location; });
        // Short lines often go unrecognised; they most likely share the language of the
        // rest of the text.
        const auto german = std::count_if(hints_.begin(), hints_.end(),
                                          [](const LanguageHint& h) { return h.language == Language::de; });
        const auto english = std::ptrdiff_t(hints_.size()) - german;
        fallback_ = german > english ? Lang::de : english > german ? Lang::en : Lang::unknown;
    }

    std::vector<NamedToken> run()
    {
        for (const TextRange line : TextLines::split(text_)) {
            lang_ = languageOf(line);
            readTokens(line);
            tagLine();
        }
        return std::move(out_);
    }

private:
    Lang languageOf(TextRange line)
    {
        while (nextHint_ < hints_.size() && hints_[nextHint_].line.end() <= line.location &&
               hints_[nextHint_].line.location < line.location)
            ++nextHint_;
        for (size_t h = nextHint_; h < hints_.size() && hints_[h].line.location <= line.location; ++h) {
            const TextRange r = hints_[h].line;
            if (r.location <= line.location && (line.location < r.end() || r == line))
                return hints_[h].language == Language::de ? Lang::de : Lang::en;
        }
        return fallback_;
    }

    std::u16string_view slice(int32_t start, int32_t end) const
    {
        return text_.substr(size_t(start), size_t(end - start));
    }

    uint32_t flagsOf(int32_t start, int32_t end)
    {
        key_.clear();
        lex::appendLowerKey(slice(start, end), key_);
        return lex::lookup(key_);
    }

    void readTokens(TextRange line)
    {
        words_.clear();
        tokens_.clear();
        lex::words(text_, line.location, line.end(), words_);
        for (size_t w = 0; w < words_.size(); ++w) {
            Token t;
            t.start = words_[w].start;
            t.end = t.nameEnd = words_[w].end;
            describeLetters(t);
            const int32_t previousEnd = w == 0 ? line.location : words_[w - 1].end;
            describeGap(t, previousEnd, w == 0, w == 0 ? nullptr : &tokens_.back());
            if (t.capitalised || t.allCaps || t.initial) lookUp(t);
            tokens_.push_back(t);
        }
        // Lower-case words matter only next to a capitalised one (particles, connectors,
        // prepositions, "plc"); most of the text is never looked up.
        for (size_t k = 0; k < tokens_.size(); ++k) {
            Token& t = tokens_[k];
            if (!t.lowerCase || t.end - t.start > 7) continue;
            const bool besideName = (k > 0 && !tokens_[k - 1].lowerCase) ||
                                    (k + 1 < tokens_.size() && !tokens_[k + 1].lowerCase);
            if (besideName) lookUp(t);
        }
    }

    void lookUp(Token& t)
    {
        t.flags = flagsOf(t.start, t.nameEnd);
        t.legal = t.end - t.start <= 12 && lex::isLegalForm(slice(t.start, t.end));
    }

    void describeLetters(Token& t) const
    {
        int32_t i = t.start;
        int letters = 0;
        bool hasLower = false;
        bool upperFirst = false;
        while (i < t.end) {
            UChar32 c;
            U16_NEXT(text_.data(), i, t.end, c);
            bool alpha, lower, upper;
            if (c < 0x80) {
                lower = c >= u'a' && c <= u'z';
                upper = c >= u'A' && c <= u'Z';
                alpha = lower || upper;
                if (c == u'-') t.hyphenated = true;
            } else {
                alpha = u_isalpha(c);
                lower = alpha && u_islower(c);
                upper = alpha && (u_isupper(c) || u_istitle(c));
                if (c == u'\u2010' || c == u'\u2011') t.hyphenated = true;
            }
            if (!alpha) continue;
            if (letters == 0) {
                upperFirst = upper;
                t.lowerCase = lower;
            } else if (lower) {
                hasLower = true;
            }
            ++letters;
        }
        t.capitalised = upperFirst && hasLower;
        t.allCaps = upperFirst && !hasLower && letters >= 2;
        t.initial = upperFirst && letters == 1 && t.end < int32_t(text_.size()) && text_[size_t(t.end)] == u'.';
        if (t.capitalised && t.end - t.start > 2) {
            const char16_t apostrophe = text_[size_t(t.end) - 2];
            const char16_t s = text_[size_t(t.end) - 1];
            if ((apostrophe == u'\'' || apostrophe == u'\u2019') && (s == u's' || s == u'S')) {
                t.possessive = true;
                t.nameEnd = t.end - 2;
            }
        }
    }

    void describeGap(Token& t, int32_t from, bool firstOnLine, const Token* previous) const
    {
        int spaces = 0;
        int marks = 0;  // non-space characters
        UChar32 mark = 0;
        UChar32 lastSignificant = 0;  // the last character that is neither space nor an opening quote
        int32_t i = from;
        while (i < t.start) {
            UChar32 c;
            U16_NEXT(text_.data(), i, t.start, c);
            if (isHorizontalSpace(c)) {
                ++spaces;
                continue;
            }
            ++marks;
            mark = c;
            if (!opensQuote(c)) lastSignificant = c;
        }
        if (firstOnLine) {
            t.gap = Gap::lineStart;
            t.sentenceStart = true;
            return;
        }
        if (marks == 0) t.gap = spaces ? Gap::space : Gap::other;
        else if (marks == 1 && mark == u'.' && spaces && text_[size_t(from)] == u'.') t.gap = Gap::period;
        else if (marks == 1 && (mark == u'&' || mark == u'+')) t.gap = Gap::ampersand;
        else if (marks == 1 && mark == u',' && spaces && text_[size_t(from)] == u',') t.gap = Gap::comma;
        else t.gap = Gap::other;
        const bool abbreviationDot =
            t.gap == Gap::period && previous && (previous->initial || previous->has(lex::title) || previous->legal);
        t.sentenceStart = lastSignificant && endsSentence(lastSignificant) && !abbreviationDot;
    }

    bool isNameWord(const Token& t) const
    {
        return t.capitalised && !t.legal && !t.has(lex::common | lex::title | lex::orgWord);
    }

    // Joined to the previous word inside a name: blanks only, or the full stop of an
    // initial or a title before them.
    bool joinedInName(size_t j) const
    {
        const Token& t = tokens_[j];
        if (t.gap == Gap::space) return true;
        if (t.gap != Gap::period) return false;
        const Token& previous = tokens_[j - 1];
        return previous.initial || previous.has(lex::title);
    }

    // The last word of a person's name that starts at i.
    size_t extendPerson(size_t i, bool afterTitle) const
    {
        size_t last = i;
        int nameWords = 1;
        int pendingParticles = 0;
        if (tokens_[i].possessive) return i;
        for (size_t j = i + 1; j < tokens_.size() && nameWords < 4; ++j) {
            const Token& t = tokens_[j];
            if (!joinedInName(j)) break;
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
            if (!isNameWord(t)) break;
            const bool listed = t.has(lex::given | lex::surname);
            if (!afterTitle && lang_ == Lang::de && !listed && !pendingParticles && !t.hyphenated) break;
            last = j;
            ++nameWords;
            pendingParticles = 0;
            if (t.possessive) break;
        }
        while (last > i && tokens_[last].initial) --last;
        return last;
    }

    std::optional<size_t> matchPerson(size_t i) const
    {
        const Token& t = tokens_[i];
        const size_t n = tokens_.size();
        const bool hasNext = i + 1 < n && joinedInName(i + 1);
        if (t.initial) {
            if (hasNext && isNameWord(tokens_[i + 1]) && tokens_[i + 1].has(lex::surname)) return extendPerson(i, false);
            return std::nullopt;
        }
        if (!isNameWord(t)) return std::nullopt;
        if (t.has(lex::given)) {
            if (!t.has(lex::ambiguousGiven)) return extendPerson(i, false);
            // A word first: a name only when a surname follows.
            if (!hasNext) return std::nullopt;
            const Token& next = tokens_[i + 1];
            if (!isNameWord(next)) return std::nullopt;
            const bool surnameNext = next.has(lex::surname) ||
                                     (lang_ != Lang::de && !next.has(lex::given | lex::place));
            if (!surnameNext) return std::nullopt;
            const size_t last = extendPerson(i, false);
            return last > i ? std::optional<size_t>(last) : std::nullopt;
        }
        if (seenSurnames_.count(std::u16string(slice(t.start, t.nameEnd)))) return extendPerson(i, false);
        // An unlisted word before a listed surname, in the middle of an English sentence.
        if (!t.sentenceStart && lang_ != Lang::de && !t.has(lex::surname | lex::place) && hasNext &&
            isNameWord(tokens_[i + 1]) && tokens_[i + 1].has(lex::surname) && !tokens_[i + 1].has(lex::given))
            return extendPerson(i, false);
        return std::nullopt;
    }

    bool followsPlacePreposition(size_t i) const
    {
        if (i == 0 || tokens_[i].gap != Gap::space) return false;
        const Token& previous = tokens_[i - 1];
        return previous.has(lex::placePreposition) && (previous.lowerCase || previous.sentenceStart);
    }

    std::optional<size_t> matchPlace(size_t i)
    {
        const Token& t = tokens_[i];
        if (!t.capitalised) return std::nullopt;
        if (t.has(lex::phraseStart)) {
            std::optional<size_t> best;
            phrase_.clear();
            lex::appendLowerKey(slice(t.start, t.nameEnd), phrase_);
            const size_t limit = std::min(tokens_.size(), i + size_t(lex::maxPhraseWords()));
            for (size_t k = i + 1; k < limit; ++k) {
                const Token& u = tokens_[k];
                if (u.gap != Gap::space && !(u.gap == Gap::period && tokens_[k - 1].capitalised)) break;
                phrase_.push_back(u' ');
                lex::appendLowerKey(slice(u.start, u.nameEnd), phrase_);
                if (u.capitalised && (lex::lookup(phrase_) & lex::place)) best = k;
                if (u.possessive) break;
            }
            if (best) return best;
        }
        if (!t.has(lex::place) || t.has(lex::common | lex::title)) return std::nullopt;
        const bool preposition = followsPlacePreposition(i);
        if (!preposition && t.has(lex::given | lex::surname | lex::ambiguousPlace)) return std::nullopt;
        return i;
    }

    // A run of capitalised words with a legal form or a company word. Lower-case words
    // join the run only after a company word ("Bank of America", "Institut f\u00fcr ...")
    // or as "and"/"und" between two names; German genitives ("Vertretern der Bank")
    // would otherwise pull nouns in.
    std::optional<std::pair<size_t, size_t>> matchOrganization(size_t i) const
    {
        const Token& t = tokens_[i];
        if (!(t.capitalised || t.allCaps) || t.legal) return std::nullopt;
        if (t.has(lex::common | lex::title) && !t.has(lex::orgWord)) return std::nullopt;
        if (t.hyphenated && hyphenSuffixIsOrgWord(t)) return std::pair{i, i};
        const bool weakStart = t.sentenceStart && !t.allCaps && !t.has(lex::given | lex::surname | lex::place | lex::orgWord);

        std::optional<size_t> legal;
        std::optional<size_t> firstOrgWord;
        size_t lastOrgWord = 0;
        size_t last = i;
        int nameWords = 0;
        bool connectorAfterOrgWord = false;
        bool placeAfterOrgWord = false;
        for (size_t j = i; j < tokens_.size() && j < i + 8; ++j) {
            const Token& u = tokens_[j];
            const Token* previous = j > i ? &tokens_[j - 1] : nullptr;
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
                const bool conjunction = previous && !previous->lowerCase && isConjunction(u);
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
        if (tokens_[last].lowerCase) return std::nullopt;
        if (legal && (nameWords > 0 || firstOrgWord)) return std::pair{i, *legal};
        if (!firstOrgWord || nameWords == 0 || weakStart) return std::nullopt;
        if (*firstOrgWord == i || connectorAfterOrgWord) return std::pair{i, last};
        // "Universit\u00e4t M\u00fcnchen", "Sparkasse K\u00f6ln": a place right after the company word
        if (placeAfterOrgWord && lastOrgWord + 1 <= last) return std::pair{i, lastOrgWord + 1};
        return std::pair{i, lastOrgWord};
    }

    bool isConjunction(const Token& t) const
    {
        const std::u16string_view word = slice(t.start, t.end);
        return word == u"and" || word == u"und";
    }

    bool hyphenSuffixIsOrgWord(const Token& t) const
    {
        const std::u16string_view word = slice(t.start, t.nameEnd);
        const size_t dash = word.rfind(u'-');
        if (dash == std::u16string_view::npos || dash + 1 >= word.size()) return false;
        std::u16string key;
        lex::appendLowerKey(word.substr(dash + 1), key);
        return (lex::lookup(key) & lex::orgWord) != 0;
    }

    void emit(size_t first, size_t last, NameKind kind)
    {
        out_.push_back({TextRange{tokens_[first].start, tokens_[last].nameEnd - tokens_[first].start}, kind});
    }

    void tagLine()
    {
        const size_t n = tokens_.size();
        size_t i = 0;
        while (i < n) {
            const Token& t = tokens_[i];
            if (!(t.capitalised || t.allCaps || t.initial)) {
                ++i;
                continue;
            }
            if (t.capitalised && t.has(lex::title)) {
                size_t j = i;
                while (j + 1 < n && joinedInName(j + 1) && tokens_[j + 1].capitalised && tokens_[j + 1].has(lex::title))
                    ++j;
                if (j + 1 < n && joinedInName(j + 1) && isNameWord(tokens_[j + 1])) {
                    const size_t k = j + 1;
                    if (auto org = matchOrganization(k)) {
                        emit(org->first, org->second, NameKind::organization);
                        i = org->second + 1;
                        continue;
                    }
                    const size_t last = extendPerson(k, true);
                    emitPerson(k, last);
                    i = last + 1;
                    continue;
                }
            }
            if (auto org = matchOrganization(i)) {
                emit(org->first, org->second, NameKind::organization);
                i = org->second + 1;
                continue;
            }
            if (auto last = matchPlace(i)) {
                emit(i, *last, NameKind::place);
                i = *last + 1;
                continue;
            }
            if (auto last = matchPerson(i)) {
                emitPerson(i, *last);
                i = *last + 1;
                continue;
            }
            ++i;
        }
    }

    void emitPerson(size_t first, size_t last)
    {
        emit(first, last, NameKind::person);
        const Token& surname = tokens_[last];
        if (last > first && surname.capitalised) seenSurnames_.emplace(slice(surname.start, surname.nameEnd));
    }

    std::u16string_view text_;
    std::vector<LanguageHint> hints_;
    size_t nextHint_ = 0;
    Lang lang_ = Lang::unknown;
    Lang fallback_ = Lang::unknown;
    std::vector<lex::Word> words_;
    std::vector<Token> tokens_;
    std::u16string key_;
    std::u16string phrase_;
    std::unordered_set<std::u16string> seenSurnames_;
    std::vector<NamedToken> out_;
};

// Grapheme break classes that attach a character to the one before it.
bool extendsPrevious(UChar32 c)
{
    if (c < 0x300) return false;
    const int32_t gcb = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

// Whether the range may start or end inside a character; words end on letters, so only
// a joiner, a modifier or a prepended mark next to them can do that.
bool mayCutCharacter(std::u16string_view text, TextRange r)
{
    const int32_t n = int32_t(text.size());
    if (r.end() < n) {
        UChar32 next;
        U16_GET(text.data(), 0, r.end(), n, next);
        if (extendsPrevious(next)) return true;
    }
    if (r.location > 0) {
        UChar32 first;
        UChar32 previous;
        U16_GET(text.data(), 0, r.location, n, first);
        int32_t p = r.location;
        U16_BACK_1(text.data(), 0, p);
        U16_GET(text.data(), 0, p, n, previous);
        if (extendsPrevious(first) ||
            (previous >= 0x300 && u_getIntPropertyValue(previous, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND))
            return true;
    }
    return false;
}

class BuiltinNameTagger final : public NameTagger {
public:
    std::vector<NamedToken> tag(std::u16string_view text, std::span<const LanguageHint> hints) const override
    {
        std::vector<NamedToken> found = Pass(text, hints).run();
        // Keep whole characters and never let two names touch the same one.
        std::optional<text::Graphemes> g;
        std::vector<NamedToken> out;
        out.reserve(found.size());
        for (NamedToken token : found) {
            if (mayCutCharacter(text, token.range)) {
                if (!g) g.emplace(text);
                token.range = g->widen(token.range);
            }
            if (!out.empty() && out.back().range.end() > token.range.location) continue;
            out.push_back(token);
        }
        return out;
    }
};

} // namespace

const NameTagger& NameTagger::builtIn()
{
    static const BuiltinNameTagger tagger;
    return tagger;
}

} // namespace hushmark
