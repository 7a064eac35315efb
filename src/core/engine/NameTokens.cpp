#include "core/engine/NameTokens.h"

#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <optional>

namespace hushmark::NameTokens {

namespace lex = NameLexicon;

namespace {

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

// Of each ASCII word unit (a letter or a digit), its letter case or that it is a digit
// in the high byte, and the unit lowered in the low byte; 0 for every other unit.
enum AsciiShape : uint16_t { kLower = 0x100, kUpper = 0x200, kDigit = 0x400 };
constexpr auto kAsciiUnits = [] {
    std::array<uint16_t, 0x80> units{};
    for (char16_t c = 0; c < 0x80; ++c) {
        if (!lex::kAsciiWordUnits[c]) continue;
        const bool upper = c >= u'A' && c <= u'Z';
        const bool lower = c >= u'a' && c <= u'z';
        units[c] = uint16_t((upper ? kUpper : lower ? kLower : kDigit) | (upper ? c + 0x20 : c));
    }
    return units;
}();

} // namespace

bool Line::isNameWord(const Token& t)
{
    return t.capitalised && !t.legal && !t.has(lex::common | lex::title | lex::orgWord);
}

bool Line::joinedInName(size_t j) const
{
    const Token& t = tokens[j];
    if (t.gap == Gap::space) return true;
    if (t.gap != Gap::period) return false;
    const Token& previous = tokens[j - 1];
    return previous.initial || previous.has(lex::title);
}

bool Line::afterComma(size_t j) const
{
    if (j == 0) return false;
    bool comma = false;
    for (int32_t p = tokens[j - 1].end; p < tokens[j].start; ++p) {
        const char16_t c = text[size_t(p)];
        if (c == u',' && !comma) comma = true;
        else if (!scan::isHorizontalSpace(c)) return false;
    }
    return comma;
}

// Inline: called for nearly every word.
template <bool kBounded>
inline int32_t Tokenizer::Letters::addAsciiRun(std::u16string_view text, int32_t at, int32_t to)
{
    const char16_t* const from = text.data() + at;
    const char16_t* const end = text.data() + to;
    const uint16_t first = kAsciiUnits[*from];
    uint16_t rest = 0;
    uint64_t h = lex::keyHashStep(lex::kKeyHashStart, char16_t(first & 0xFF));
    const char16_t* p = from + 1;
    for (; (!kBounded || p < end) && *p < 0x80; ++p) {
        const uint16_t unit = kAsciiUnits[*p];
        if (unit == 0) break;
        rest |= unit;
        h = lex::keyHashStep(h, char16_t(unit & 0xFF));
    }
    oneRun = !read;
    read = true;
    keyHash = h;
    const int32_t length = int32_t(p - from);
    const uint16_t shapes = (first | rest) & 0xFF00;
    if ((shapes & kDigit) != 0) {
        // Digits are no letters: a run of both is read unit by unit, which is rare.
        if (shapes != kDigit)
            for (int32_t i = 0; i < length; ++i) addPoint(from[i]);
        return at + length;
    }
    if (count == 0) {
        upperFirst = (first & kUpper) != 0;
        lowerFirst = (first & kLower) != 0;
    } else if ((first & kLower) != 0) {
        hasLower = true;
    }
    if ((rest & kLower) != 0) hasLower = true;
    count += length;
    return at + length;
}

void Tokenizer::read(TextRange range, std::vector<Token>& tokens)
{
    const size_t begin = tokens.size();
    Letters letters;
    // Lower-case words matter only next to a capitalised one (particles, connectors,
    // prepositions, "plc"); most of the text is never looked up. A short one waits for
    // the next word, and is looked up after that word's gap is described, so that the
    // gap reads it unlooked-up, as every lower-case word before.
    std::optional<Waiting> waiting;
    // A line ends before a break, which ends every run as well; only the text's last
    // line needs its end compared.
    const bool unbounded =
        range.end() < int32_t(text_.size()) && !lex::isAsciiWordUnit(text_[size_t(range.end())]);
    const auto settle = [&](bool besideNext) {
        const size_t k = waiting->index;
        if (besideNext || (k > begin && !tokens[k - 1].lowerCase)) lookUp(tokens[k], waiting->oneRun, waiting->keyHash);
        waiting.reset();
    };
    lex::forEachWordByRuns(
        text_, range.location, range.end(), [&](UChar32 c) { letters.add(c); },
        [&](int32_t at) {
            return unbounded ? letters.addAsciiRun<false>(text_, at, range.end())
                             : letters.addAsciiRun<true>(text_, at, range.end());
        },
        [&](int32_t start, int32_t end) {
            Token t;
            t.start = start;
            t.end = t.nameEnd = end;
            describeLetters(t, letters);
            // Most words follow a single space, or open their line; describeGap reads the rest.
            if (tokens.size() == begin) {
                t.gap = Gap::lineStart;
                t.sentenceStart = true;
            } else if (const Token& previous = tokens.back();
                       start - previous.end != 1 || text_[size_t(previous.end)] != u' ') {
                describeGap(t, previous);
            } else {
                t.gap = Gap::space;
            }
            if (t.capitalised || t.allCaps || t.initial) lookUp(t, letters.oneRun, letters.keyHash);
            if (waiting) settle(!t.lowerCase);
            if (t.lowerCase && t.end - t.start <= 7) waiting = Waiting{tokens.size(), letters.oneRun, letters.keyHash};
            tokens.push_back(t);
            letters = {};
        });
    if (waiting) settle(false);
}

void Tokenizer::lookUp(Token& t, bool oneRun, uint64_t keyHash)
{
    // Tokens lie inside the text: no bounds to check.
    const std::u16string_view name(text_.data() + t.start, size_t(t.nameEnd - t.start));
    lex::WordFacts facts;
    if (oneRun) {
        facts = recent_.facts(name, keyHash, [&] { return lex::lookupAsciiWord(name, keyHash); });
    } else {
        // Any hash of the units finds the word again.
        facts = recent_.facts(name, lex::keyHash(name), [&] { return lex::lookupWord(name, key_); });
    }
    t.flags = facts.flags;
    // A possessive is never a legal form; without one the word is its key's own.
    t.legal = facts.legalKey && t.end - t.start <= 12 &&
              lex::isLegalForm(text_.substr(size_t(t.start), size_t(t.end - t.start)));
}

void Tokenizer::Letters::addBeyondAscii(UChar32 c)
{
    if (c == u'\u2010' || c == u'\u2011') hyphenated = true;
    if (u_isalpha(c)) addLetter(u_isupper(c) || u_istitle(c), u_islower(c));
}

void Tokenizer::describeLetters(Token& t, const Letters& letters) const
{
    const bool capitalised = letters.upperFirst && letters.hasLower;
    bool possessive = false;
    if (capitalised && t.end - t.start > 2) {
        const char16_t apostrophe = text_[size_t(t.end) - 2];
        const char16_t s = text_[size_t(t.end) - 1];
        possessive = (apostrophe == u'\'' || apostrophe == u'\u2019') && (s == u's' || s == u'S');
    }
    // The letter bits are written side by side, which lets them be stored at once.
    t.hyphenated = letters.hyphenated;
    t.lowerCase = letters.lowerFirst;
    t.capitalised = capitalised;
    t.allCaps = letters.upperFirst && !letters.hasLower && letters.count >= 2;
    t.initial = letters.upperFirst && letters.count == 1 && t.end < int32_t(text_.size()) &&
                text_[size_t(t.end)] == u'.';
    t.possessive = possessive;
    if (possessive) t.nameEnd = t.end - 2;
}

void Tokenizer::describeGap(Token& t, const Token& previous) const
{
    const int32_t from = previous.end;
    // Most other gaps are a comma or a full stop and one space: what the reading below
    // makes of them, without the reading.
    if (t.start - from == 2 && text_[size_t(from) + 1] == u' ') {
        if (const char16_t c = text_[size_t(from)]; c == u',' || c == u'.') {
            t.gap = c == u',' ? Gap::comma : Gap::period;
            t.sentenceStart = c == u'.' && !(previous.initial || previous.has(lex::title) || previous.legal);
            return;
        }
    }
    int spaces = 0;
    int marks = 0;  // non-space characters
    UChar32 mark = 0;
    UChar32 lastSignificant = 0;  // the last character that is neither space nor an opening quote
    for (const text::CodePoint p : text::codePoints(text_.substr(size_t(from), size_t(t.start - from)))) {
        const UChar32 c = p.value;
        if (c == u' ' || scan::isHorizontalSpace(c)) {
            ++spaces;
            continue;
        }
        ++marks;
        mark = c;
        if (!opensQuote(c)) lastSignificant = c;
    }
    if (marks == 0) t.gap = spaces ? Gap::space : Gap::other;
    else if (marks == 1 && mark == u'.' && spaces && text_[size_t(from)] == u'.') t.gap = Gap::period;
    else if (marks == 1 && (mark == u'&' || mark == u'+')) t.gap = Gap::ampersand;
    else if (marks == 1 && mark == u',' && spaces && text_[size_t(from)] == u',') t.gap = Gap::comma;
    else t.gap = Gap::other;
    const bool abbreviationDot =
        t.gap == Gap::period && (previous.initial || previous.has(lex::title) || previous.legal);
    t.sentenceStart = lastSignificant && endsSentence(lastSignificant) && !abbreviationDot;
}

} // namespace hushmark::NameTokens
