#include "core/engine/NameTokens.h"

#include "core/engine/TextIndex.h"
#include "core/engine/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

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

void Tokenizer::read(TextRange range, std::vector<Token>& tokens)
{
    const size_t begin = tokens.size();
    Letters letters;
    lex::forEachWord(
        text_, range.location, range.end(), [&](UChar32 c) { letters.add(c); },
        [&](int32_t start, int32_t end) {
            Token t;
            t.start = start;
            t.end = t.nameEnd = end;
            describeLetters(t, letters);
            letters = {};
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
            if (t.capitalised || t.allCaps || t.initial) lookUp(t);
            tokens.push_back(t);
        });
    // Lower-case words matter only next to a capitalised one (particles, connectors,
    // prepositions, "plc"); most of the text is never looked up.
    for (size_t k = begin; k < tokens.size(); ++k) {
        Token& t = tokens[k];
        if (!t.lowerCase || t.end - t.start > 7) continue;
        const bool besideName = (k > begin && !tokens[k - 1].lowerCase) ||
                                (k + 1 < tokens.size() && !tokens[k + 1].lowerCase);
        if (besideName) lookUp(t);
    }
}

void Tokenizer::lookUp(Token& t)
{
    const lex::WordFacts facts = lex::lookupWord(text_.substr(size_t(t.start), size_t(t.nameEnd - t.start)), key_);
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
    t.hyphenated = letters.hyphenated;
    t.lowerCase = letters.lowerFirst;
    t.capitalised = letters.upperFirst && letters.hasLower;
    t.allCaps = letters.upperFirst && !letters.hasLower && letters.count >= 2;
    t.initial = letters.upperFirst && letters.count == 1 && t.end < int32_t(text_.size()) &&
                text_[size_t(t.end)] == u'.';
    if (t.capitalised && t.end - t.start > 2) {
        const char16_t apostrophe = text_[size_t(t.end) - 2];
        const char16_t s = text_[size_t(t.end) - 1];
        if ((apostrophe == u'\'' || apostrophe == u'\u2019') && (s == u's' || s == u'S')) {
            t.possessive = true;
            t.nameEnd = t.end - 2;
        }
    }
}

void Tokenizer::describeGap(Token& t, const Token& previous) const
{
    const int32_t from = previous.end;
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
