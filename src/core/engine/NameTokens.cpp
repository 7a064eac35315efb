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

void Tokenizer::read(TextRange range, Line& line)
{
    line.text = text_;
    std::vector<Token>& tokens = line.tokens;
    words_.clear();
    tokens.clear();
    lex::words(text_, range.location, range.end(), words_);
    for (size_t w = 0; w < words_.size(); ++w) {
        Token t;
        t.start = words_[w].start;
        t.end = t.nameEnd = words_[w].end;
        describeLetters(t);
        const int32_t previousEnd = w == 0 ? range.location : words_[w - 1].end;
        describeGap(t, previousEnd, w == 0, w == 0 ? nullptr : &tokens.back());
        if (t.capitalised || t.allCaps || t.initial) lookUp(t);
        tokens.push_back(t);
    }
    // Lower-case words matter only next to a capitalised one (particles, connectors,
    // prepositions, "plc"); most of the text is never looked up.
    for (size_t k = 0; k < tokens.size(); ++k) {
        Token& t = tokens[k];
        if (!t.lowerCase || t.end - t.start > 7) continue;
        const bool besideName = (k > 0 && !tokens[k - 1].lowerCase) ||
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

void Tokenizer::describeLetters(Token& t) const
{
    int letters = 0;
    bool hasLower = false;
    bool upperFirst = false;
    for (const text::CodePoint p : text::codePoints(text_.substr(size_t(t.start), size_t(t.end - t.start)))) {
        const UChar32 c = p.value;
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

void Tokenizer::describeGap(Token& t, int32_t from, bool firstOnLine, const Token* previous) const
{
    int spaces = 0;
    int marks = 0;  // non-space characters
    UChar32 mark = 0;
    UChar32 lastSignificant = 0;  // the last character that is neither space nor an opening quote
    for (const text::CodePoint p : text::codePoints(text_.substr(size_t(from), size_t(t.start - from)))) {
        const UChar32 c = p.value;
        if (scan::isHorizontalSpace(c)) {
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

} // namespace hushmark::NameTokens
