#include "core/engine/NameContexts.h"

#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <array>
#include <initializer_list>

namespace hushmark::NameContexts {

std::u16string titleAlternatives()
{
    std::u16string out = u"(?:";
    for (const Title& t : kTitles) {
        if (out.size() > 3) out += u'|';
        out += t.word;
        if (t.optionalEnd == u'.') out += u"\\.?";
        else if (t.optionalEnd) out += std::u16string(1, t.optionalEnd) + u"?";
    }
    return out + u")";
}

std::u16string particleAlternatives()
{
    std::u16string out = u"(?:";
    for (std::u16string_view p : kParticles) {
        if (out.size() > 3) out += u'|';
        out += p;
    }
    return out + u")";
}

std::u16string roleAlternatives()
{
    std::u16string out = u"(?i:";
    for (const Role& r : kRoles) {
        if (out.size() > 4) out += u'|';
        out += r.word;
        if (r.feminineEnding) out += u"(?:in)?";
    }
    return out + u")";
}

namespace {

// Reads the text as ICU's matcher does: code point by code point, a lone surrogate
// standing for itself, never past the text's end.
class Reader {
public:
    explicit Reader(std::u16string_view text) : text_(text), n_(int32_t(text.size())) {}

    int32_t size() const { return n_; }
    // The code point at i, and where the next one starts; U_SENTINEL at the end.
    UChar32 at(int32_t i, int32_t& next) const
    {
        if (i >= n_) {
            next = i;
            return U_SENTINEL;
        }
        UChar32 c;
        next = i;
        U16_NEXT(text_.data(), next, n_, c);
        return c;
    }
    UChar32 before(int32_t i) const
    {
        UChar32 c;
        U16_PREV(text_.data(), 0, i, c);
        return c;
    }
    // After the blanks (\h+) at i; none without one.
    std::optional<int32_t> afterBlanks(int32_t i) const
    {
        if (i >= n_ || !scan::isHorizontalSpace(text_[size_t(i)])) return std::nullopt;
        while (i < n_ && scan::isHorizontalSpace(text_[size_t(i)])) ++i;
        return i;
    }
    bool blankAt(int32_t i) const { return i < n_ && scan::isHorizontalSpace(text_[size_t(i)]); }
    std::u16string_view text() const { return text_; }

private:
    std::u16string_view text_;
    int32_t n_;
};

uint32_t categoryMask(UChar32 c)
{
    return c < 0 ? 0 : U_GET_GC_MASK(c);
}

bool isAsciiLetter(UChar32 c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isLetter(UChar32 c)
{
    if (c >= 0 && c < 0x80) return isAsciiLetter(c);
    return (categoryMask(c) & U_GC_L_MASK) != 0;
}

bool isLetterOrMark(UChar32 c)
{
    if (c >= 0 && c < 0x80) return isAsciiLetter(c);
    return (categoryMask(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

bool isUpperCaseLetter(UChar32 c)
{
    if (c >= 0 && c < 0x80) return c >= u'A' && c <= u'Z';
    return c >= 0 && u_charType(c) == U_UPPERCASE_LETTER;
}

// foldedLiteralEnd from the first unit beyond ASCII on, i, through ICU's case folding.
int32_t foldedLiteralRestEnd(const Reader& r, int32_t i, std::u16string_view literal)
{
    UChar folded[32];
    int32_t foldedLength = 0;
    int32_t foldedAt = 0;  // the next unit of `folded` to compare; == foldedLength when done
    for (const char16_t expected : literal) {
        UChar32 c;
        if (foldedAt < foldedLength) {
            U16_NEXT(folded, foldedAt, foldedLength, c);
        } else {
            int32_t next;
            const UChar32 original = r.at(i, next);
            if (original == U_SENTINEL) return -1;
            i = next;
            if (original < 0x80) {
                c = text::asciiLower(char16_t(original));
            } else {
                UChar units[2];
                int32_t length = 0;
                U16_APPEND_UNSAFE(units, length, original);
                UErrorCode status = U_ZERO_ERROR;
                foldedLength = u_strFoldCase(folded, 32, units, length, U_FOLD_CASE_DEFAULT, &status);
                if (U_FAILURE(status)) return -1;
                foldedAt = 0;
                U16_NEXT(folded, foldedAt, foldedLength, c);
            }
        }
        if (c != UChar32(expected)) return -1;
    }
    return foldedAt < foldedLength ? -1 : i;
}

// The end of a case-insensitive literal (lower-case ASCII) at i, compared as ICU compares
// one: the full case folding of the text, which must not stop inside a character's
// folding; -1 when it does not match.
inline int32_t foldedLiteralEnd(const Reader& r, int32_t i, std::u16string_view literal)
{
    // An ASCII letter folds to itself in lower case: most literals fail at once, and most
    // texts hold only ASCII where one goes on; the folding starts at the first other unit.
    // This part is inlined into the callers, which try several literals in turn.
    const std::u16string_view t = r.text();
    while (!literal.empty() && i < r.size() && t[size_t(i)] < 0x80) {
        if (text::asciiLower(t[size_t(i)]) != literal[0]) return -1;
        literal.remove_prefix(1);
        ++i;
    }
    return literal.empty() ? i : foldedLiteralRestEnd(r, i, literal);
}

// A title and the blanks after it.
std::optional<int32_t> titleEnd(const Reader& r, int32_t i)
{
    for (const Title& t : kTitles) {
        const int32_t end = foldedLiteralEnd(r, i, t.word);
        if (end < 0) continue;
        if (t.optionalEnd) {
            int32_t next;
            const UChar32 c = r.at(end, next);
            const bool taken = t.optionalEnd == u'.' ? c == u'.' : c != U_SENTINEL && u_foldCase(c, U_FOLD_CASE_DEFAULT) == UChar32(t.optionalEnd);
            if (taken)
                if (auto after = r.afterBlanks(next)) return after;
        }
        if (auto after = r.afterBlanks(end)) return after;
    }
    return std::nullopt;
}

// One name word: an initial with its full stop, or an upper-case letter, letters and
// marks, and more of them after a hyphen or an apostrophe ("O'Brien").
int32_t nameWordEnd(const Reader& r, int32_t i)
{
    int32_t second;
    if (!isUpperCaseLetter(r.at(i, second))) return -1;
    int32_t afterSecond;
    const UChar32 c = r.at(second, afterSecond);
    if (c == u'.') return afterSecond;
    if (!(isLetterOrMark(c) || c == u'\'' || c == 0x2019)) return -1;
    int32_t end = second;
    for (;;) {
        int32_t next;
        while (isLetterOrMark(r.at(end, next))) end = next;
        const UChar32 joiner = r.at(end, next);
        if (!(joiner == u'-' || joiner == u'\'' || joiner == 0x2019)) return end;
        int32_t afterLetter;
        if (!isLetter(r.at(next, afterLetter))) return end;
        end = afterLetter;
    }
}

// A particle at i that blanks follow.
int32_t particleEnd(const Reader& r, int32_t i)
{
    if (i >= r.size()) return -1;
    const std::u16string_view rest = r.text().substr(size_t(i));
    // Most words open with a letter that opens no particle.
    static const std::array<bool, 0x80> opens = [] {
        std::array<bool, 0x80> units{};
        for (std::u16string_view p : kParticles) units[p[0]] = true;
        return units;
    }();
    if (rest[0] >= 0x80 || !opens[rest[0]]) return -1;
    for (std::u16string_view p : kParticles)
        if (p[0] == rest[0] && rest.starts_with(p) && r.blankAt(i + int32_t(p.size()))) return i + int32_t(p.size());
    return -1;
}

// The ends of the words of a name of up to four words at i (none when no name word
// starts there), taking at most two particles between two words.
struct NameEnds {
    std::array<int32_t, 4> ends{};
    int words = 0;
};

NameEnds nameAt(const Reader& r, int32_t i)
{
    NameEnds name;
    int32_t end = nameWordEnd(r, i);
    if (end < 0) return name;
    name.ends[name.words++] = end;
    while (name.words < 4) {
        int32_t at = end;
        for (int particles = 0; particles < 2; ++particles) {
            const std::optional<int32_t> p = r.afterBlanks(at);
            const int32_t pe = p ? particleEnd(r, *p) : -1;
            if (pe < 0) break;
            at = pe;
        }
        const std::optional<int32_t> word = r.afterBlanks(at);
        const int32_t wordEnd = word ? nameWordEnd(r, *word) : -1;
        if (wordEnd < 0) break;
        end = wordEnd;
        name.ends[name.words++] = end;
    }
    return name;
}

bool afterWordCharacter(const Reader& r, int32_t start)
{
    if (start == 0) return false;
    const UChar32 c = r.before(start);
    return c == u'_' || (categoryMask(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The end of the first of the literals at i, then of the blanks after it; none without.
std::optional<int32_t> literalAndBlanks(const Reader& r, int32_t i, std::initializer_list<std::u16string_view> literals)
{
    for (std::u16string_view literal : literals) {
        const int32_t end = foldedLiteralEnd(r, i, literal);
        if (end < 0) continue;
        if (auto after = r.afterBlanks(end)) return after;
    }
    return std::nullopt;
}

// Whether one of the literals starts at i.
bool literalAt(const Reader& r, int32_t i, std::initializer_list<std::u16string_view> literals)
{
    for (std::u16string_view literal : literals)
        if (foldedLiteralEnd(r, i, literal) >= 0) return true;
    return false;
}

std::optional<TextRange> nameOfTwoOrMore(const Reader& r, int32_t start)
{
    const NameEnds name = nameAt(r, start);
    if (name.words < 2) return std::nullopt;
    return TextRange{start, name.ends[size_t(name.words - 1)] - start};
}

bool isLineTerminator(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// What the name of an assigned person must be followed by.
bool verbPhraseAfter(const Reader& r, int32_t end)
{
    const std::optional<int32_t> verb = r.afterBlanks(end);
    if (!verb) return false;
    if (auto object = literalAndBlanks(r, *verb, {u"will"}))
        if (literalAt(r, *object, {u"sign", u"collect", u"deliver", u"attend"})) return true;
    if (auto object = literalAndBlanks(r, *verb, {u"can"}))
        if (literalAt(r, *object, {u"start"})) return true;
    if (auto object = literalAndBlanks(r, *verb, {u"wird"}))
        if (literalAt(r, *object, {u"unterschreiben", u"abholen", u"liefern"})) return true;
    return false;
}

// The longest name of two to four words at i that the verb phrase follows.
std::optional<TextRange> assignedName(const Reader& r, int32_t i)
{
    const NameEnds name = nameAt(r, i);
    for (int words = name.words; words >= 2; --words)
        if (verbPhraseAfter(r, name.ends[size_t(words - 1)])) return TextRange{i, name.ends[size_t(words - 1)] - i};
    return std::nullopt;
}

int32_t afterOptionalBlanks(const Reader& r, int32_t i)
{
    return r.afterBlanks(i).value_or(i);
}

// Up to three titles from i: where each ends, with its blanks.
struct TitleEnds {
    std::array<int32_t, 3> ends{};
    int titles = 0;
};

TitleEnds titlesAt(const Reader& r, int32_t i)
{
    TitleEnds found;
    for (int32_t at = i; found.titles < 3;) {
        const std::optional<int32_t> end = titleEnd(r, at);
        if (!end) break;
        at = found.ends[size_t(found.titles++)] = *end;
    }
    return found;
}

// Titles, then a name of two to four words that `follows` accepts after its end: the
// most titles first, and for each the longest name.
template <typename Follows>
std::optional<TextRange> titlesAndName(const Reader& r, int32_t i, Follows&& follows)
{
    const TitleEnds titles = titlesAt(r, i);
    for (int k = titles.titles; k >= 0; --k) {
        const int32_t nameStart = k ? titles.ends[size_t(k - 1)] : i;
        const NameEnds name = nameAt(r, nameStart);
        for (int words = name.words; words >= 2; --words) {
            const int32_t end = name.ends[size_t(words - 1)];
            if (follows(end)) return TextRange{nameStart, end - nameStart};
        }
    }
    return std::nullopt;
}

const auto anyEnd = [](int32_t) { return true; };

// The letters of the words between "contact at" and "is": [a-z] in any letter case, as
// the case-insensitive expression closes it over.
const icu::UnicodeSet& companyLetters()
{
    static const icu::UnicodeSet letters = [] {
        icu::UnicodeSet set(0x61, 0x7A);
        set.closeOver(USET_CASE_INSENSITIVE);
        set.removeAllStrings();
        set.freeze();
        return set;
    }();
    return letters;
}

// Whether c is one of companyLetters(): in ASCII, the letters of either case.
bool isCompanyLetter(UChar32 c)
{
    if (c < 0x80) return isAsciiLetter(c);
    return companyLetters().contains(c);
}

// The end of one company word after blanks ("acme", "acme-corp"): a letter and up to
// twenty more letters or hyphens, which nothing of the kind may follow; -1 otherwise.
int32_t companyWordEnd(const Reader& r, int32_t i)
{
    const std::optional<int32_t> start = r.afterBlanks(i);
    if (!start) return -1;
    int32_t end;
    const UChar32 first = r.at(*start, end);
    if (!isCompanyLetter(first)) return -1;
    for (int taken = 0;; ++taken) {
        int32_t next;
        const UChar32 c = r.at(end, next);
        if (!(c == u'-' || isCompanyLetter(c))) return end;
        if (taken == 20) return -1;
        end = next;
    }
}

// "is", blanks, titles and a name after the contact phrase that ends at i.
std::optional<TextRange> afterContactPhrase(const Reader& r, int32_t i, std::u16string_view verb)
{
    const std::optional<int32_t> v = r.afterBlanks(i);
    if (!v) return std::nullopt;
    const int32_t verbEnd = foldedLiteralEnd(r, *v, verb);
    const std::optional<int32_t> rest = verbEnd < 0 ? std::nullopt : r.afterBlanks(verbEnd);
    if (!rest) return std::nullopt;
    return titlesAndName(r, *rest, anyEnd);
}

std::optional<TextRange> englishContact(const Reader& r, int32_t start)
{
    const int32_t from = literalAndBlanks(r, start, {u"your", u"our", u"the"}).value_or(start);
    const int32_t contactEnd = foldedLiteralEnd(r, from, u"contact");
    if (contactEnd < 0) return std::nullopt;
    // "at" and one to five company words: the most words first, then none.
    std::array<int32_t, 5> wordEnds{};
    int words = 0;
    if (const std::optional<int32_t> at = r.afterBlanks(contactEnd)) {
        const int32_t atEnd = foldedLiteralEnd(r, *at, u"at");
        for (int32_t end = atEnd; end >= 0 && words < 5;) {
            end = companyWordEnd(r, end);
            if (end >= 0) wordEnds[size_t(words++)] = end;
        }
    }
    for (int k = words; k > 0; --k)
        if (auto found = afterContactPhrase(r, wordEnds[size_t(k - 1)], u"is")) return found;
    return afterContactPhrase(r, contactEnd, u"is");
}

std::optional<TextRange> germanContact(const Reader& r, int32_t start)
{
    const int32_t from = literalAndBlanks(r, start, {u"ihr", u"unser"}).value_or(start);
    int32_t end = foldedLiteralEnd(r, from, u"ansprechpartner");
    if (end < 0) return std::nullopt;
    if (const int32_t feminine = foldedLiteralEnd(r, end, u"in"); feminine >= 0)
        if (auto found = afterContactPhrase(r, feminine, u"ist")) return found;
    return afterContactPhrase(r, end, u"ist");
}

// A role word at i and the blanks after it: where they end.
std::optional<int32_t> afterRole(const Reader& r, int32_t i)
{
    for (const Role& role : kRoles) {
        const int32_t end = foldedLiteralEnd(r, i, role.word);
        if (end < 0) continue;
        std::optional<int32_t> rest;
        if (role.feminineEnding)
            if (const int32_t feminine = foldedLiteralEnd(r, end, u"in"); feminine >= 0) rest = r.afterBlanks(feminine);
        // At most one role and its blanks fit at a position.
        return rest ? rest : r.afterBlanks(end);
    }
    return std::nullopt;
}

// $ of a multi-line expression: the text's end or a line terminator.
bool endsLine(const Reader& r, int32_t i)
{
    return i >= r.size() || isLineTerminator(r.text()[size_t(i)]);
}

} // namespace

std::optional<TextRange> roleAndName(std::u16string_view text, int32_t start)
{
    const Reader r(text);
    if (afterWordCharacter(r, start)) return std::nullopt;
    const std::optional<int32_t> rest = afterRole(r, start);
    return rest ? titlesAndName(r, *rest, anyEnd) : std::nullopt;
}

int32_t titlePrefixLength(std::u16string_view name)
{
    const Reader r(name);
    // The role words and the greetings open with different letters, which no character's
    // folding begins with two of: at most one of them fits.
    std::optional<int32_t> opening = afterRole(r, 0);
    if (!opening) opening = literalAndBlanks(r, 0, {u"dear", u"hello", u"hi", u"hallo"});
    const int32_t titlesStart = opening.value_or(0);
    const TitleEnds titles = titlesAt(r, titlesStart);
    return titles.titles ? titles.ends[size_t(titles.titles - 1)] : titlesStart;
}

std::optional<TextRange> contactSentence(std::u16string_view text, int32_t start)
{
    const Reader r(text);
    if (afterWordCharacter(r, start)) return std::nullopt;
    if (auto found = englishContact(r, start)) return found;
    return germanContact(r, start);
}

std::optional<TextRange> greeting(std::u16string_view text, int32_t start)
{
    const Reader r(text);
    if (!(start == 0 || (start < r.size() && isLineTerminator(text[size_t(start - 1)])))) return std::nullopt;
    const int32_t word = afterOptionalBlanks(r, start);
    std::optional<int32_t> rest = literalAndBlanks(r, word, {u"dear", u"hello", u"hi", u"hallo"});
    if (!rest)
        if (auto tag = literalAndBlanks(r, word, {u"guten"})) rest = literalAndBlanks(r, *tag, {u"tag"});
    if (!rest) return std::nullopt;
    return titlesAndName(r, *rest, [&](int32_t end) {
        return (end < r.size() && text[size_t(end)] == u',') || endsLine(r, afterOptionalBlanks(r, end));
    });
}

std::optional<TextRange> mentioned(std::u16string_view text, int32_t start)
{
    const Reader r(text);
    if (afterWordCharacter(r, start)) return std::nullopt;
    // The expression's alternatives in its order; the first one that a name follows wins.
    if (auto verb = literalAndBlanks(r, start, {u"spoke", u"talked", u"met"}))
        if (auto name = literalAndBlanks(r, *verb, {u"with", u"to"}))
            if (auto found = nameOfTwoOrMore(r, *name)) return found;
    if (auto name = literalAndBlanks(r, start, {u"met", u"called", u"emailed", u"contacted"}))
        if (auto found = nameOfTwoOrMore(r, *name)) return found;
    if (auto verb = literalAndBlanks(r, start, {u"habe", u"hat", u"haben"})) {
        if (auto yesterday = literalAndBlanks(r, *verb, {u"gestern"}))
            if (auto name = literalAndBlanks(r, *yesterday, {u"mit"}))
                if (auto found = nameOfTwoOrMore(r, *name)) return found;
        if (auto name = literalAndBlanks(r, *verb, {u"mit"}))
            if (auto found = nameOfTwoOrMore(r, *name)) return found;
    }
    return std::nullopt;
}

std::optional<TextRange> assigned(std::u16string_view text, int32_t start)
{
    const Reader r(text);
    const bool lineStart = start == 0 || (start < r.size() && isLineTerminator(text[size_t(start - 1)]));
    if (lineStart)
        if (auto found = assignedName(r, afterOptionalBlanks(r, start))) return found;
    const char16_t c = start < r.size() ? text[size_t(start)] : 0;
    if (c == u'.' || c == u'!' || c == u'?') return assignedName(r, afterOptionalBlanks(r, start + 1));
    return std::nullopt;
}

std::optional<TextRange> titled(std::u16string_view text, int32_t start)
{
    const Reader r(text);
    if (afterWordCharacter(r, start)) return std::nullopt;
    // Fewer titles when no name follows them all: the last title may start the name.
    const TitleEnds titles = titlesAt(r, start);
    for (int k = titles.titles; k > 0; --k) {
        const int32_t nameStart = titles.ends[size_t(k - 1)];
        const NameEnds name = nameAt(r, nameStart);
        if (name.words) return TextRange{nameStart, name.ends[size_t(name.words - 1)] - nameStart};
    }
    return std::nullopt;
}

} // namespace hushmark::NameContexts
