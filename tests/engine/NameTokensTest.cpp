#include "core/engine/NameTokens.h"
#include "core/engine/TextIndex.h"
#include "core/engine/TextLines.h"
#include "core/engine/Unicode.h"
#include "core/engine/data/name_data.inc"

#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <random>
#include <string>
#include <vector>

namespace hushmark {
namespace {

namespace lex = NameLexicon;
using NameTokens::Gap;
using NameTokens::Token;

// The tokens of one line as the tagger's rules describe them, read code point by code
// point with ICU's properties and the lexicon's key lookup: what the reader's fast paths
// must agree with.
class ReferenceTokens {
public:
    explicit ReferenceTokens(std::u16string_view text) : text_(text) {}

    std::vector<Token> read(TextRange line) const
    {
        std::vector<Token> tokens;
        for (const TextRange w : words(line)) tokens.push_back(describe(w, tokens));
        for (size_t k = 0; k < tokens.size(); ++k) {
            Token& t = tokens[k];
            if (!t.lowerCase || t.end - t.start > 7) continue;
            if ((k > 0 && !tokens[k - 1].lowerCase) || (k + 1 < tokens.size() && !tokens[k + 1].lowerCase))
                lookUp(t);
        }
        return tokens;
    }

private:
    std::vector<UChar32> points(int32_t from, int32_t to, std::vector<int32_t>* starts = nullptr) const
    {
        std::vector<UChar32> out;
        for (int32_t i = from; i < to;) {
            if (starts) starts->push_back(i);
            UChar32 c;
            U16_NEXT(text_.data(), i, to, c);
            out.push_back(c);
        }
        if (starts) starts->push_back(to);
        return out;
    }

    static bool wordScalar(UChar32 c) { return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0; }

    // Runs of letters, marks and numbers, joined by an apostrophe or a hyphen between two.
    std::vector<TextRange> words(TextRange line) const
    {
        std::vector<int32_t> at;
        const std::vector<UChar32> cs = points(line.location, line.end(), &at);
        std::vector<TextRange> out;
        for (size_t i = 0; i < cs.size();) {
            if (!wordScalar(cs[i])) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < cs.size() &&
                   (wordScalar(cs[j]) || (lex::isJoiner(cs[j]) && j + 1 < cs.size() && wordScalar(cs[j + 1]))))
                ++j;
            out.push_back({at[i], at[j] - at[i]});
            i = j;
        }
        return out;
    }

    Token describe(TextRange w, const std::vector<Token>& before) const
    {
        Token t;
        t.start = w.location;
        t.end = t.nameEnd = w.end();
        int count = 0;
        bool upperFirst = false;
        bool hasLower = false;
        for (const UChar32 c : points(t.start, t.end)) {
            if (c == u'-' || c == 0x2010 || c == 0x2011) t.hyphenated = true;
            if (!u_isalpha(c)) continue;
            const bool upper = u_isupper(c) || u_istitle(c);
            const bool lower = u_islower(c);
            if (count++ == 0) {
                upperFirst = upper;
                t.lowerCase = lower;
            } else if (lower) {
                hasLower = true;
            }
        }
        t.capitalised = upperFirst && hasLower;
        t.allCaps = upperFirst && !hasLower && count >= 2;
        t.initial = upperFirst && count == 1 && t.end < int32_t(text_.size()) && text_[size_t(t.end)] == u'.';
        const std::u16string_view word = text_.substr(size_t(t.start), size_t(t.end - t.start));
        if (t.capitalised && word.size() > 2 && (word[word.size() - 2] == u'\'' || word[word.size() - 2] == 0x2019) &&
            (word.back() == u's' || word.back() == u'S')) {
            t.possessive = true;
            t.nameEnd = t.end - 2;
        }
        describeGap(t, before);
        if (t.capitalised || t.allCaps || t.initial) lookUp(t);
        return t;
    }

    // The previous word's flags are those it was given when it was read: a lower-case
    // word is looked up only once the whole line is read.
    void describeGap(Token& t, const std::vector<Token>& before) const
    {
        if (before.empty()) {
            t.gap = Gap::lineStart;
            t.sentenceStart = true;
            return;
        }
        const Token& previous = before.back();
        std::u16string marks;
        int spaces = 0;
        UChar32 lastSignificant = 0;
        for (const UChar32 c : points(previous.end, t.start)) {
            if (scan::isHorizontalSpace(c)) {
                ++spaces;
                continue;
            }
            marks.push_back(char16_t(c));
            if (std::u16string_view(u"\"'([\u201C\u201E\u2018\u00AB\u00BB\u201A").find(char16_t(c)) ==
                std::u16string_view::npos)
                lastSignificant = c;
        }
        const char16_t first = text_[size_t(previous.end)];
        if (marks.empty()) t.gap = spaces ? Gap::space : Gap::other;
        else if (marks == u"." && spaces && first == u'.') t.gap = Gap::period;
        else if (marks == u"&" || marks == u"+") t.gap = Gap::ampersand;
        else if (marks == u"," && spaces && first == u',') t.gap = Gap::comma;
        else t.gap = Gap::other;
        const bool abbreviation =
            t.gap == Gap::period && (previous.initial || previous.has(lex::title) || previous.legal);
        t.sentenceStart = lastSignificant != 0 &&
                          std::u16string_view(u".!?:;\u2026-\u2013\u2014\u2022*>#|").find(char16_t(lastSignificant)) !=
                              std::u16string_view::npos &&
                          !abbreviation;
    }

    void lookUp(Token& t) const
    {
        std::u16string key;
        lex::appendLowerKey(text_.substr(size_t(t.start), size_t(t.nameEnd - t.start)), key);
        t.flags = lex::lookup(key);
        t.legal = t.end - t.start <= 12 && lex::isLegalForm(text_.substr(size_t(t.start), size_t(t.end - t.start)));
    }

    std::u16string_view text_;
};

void expectSameTokensIn(std::u16string_view text, TextRange line, NameTokens::Tokenizer& tokenizer,
                        const ReferenceTokens& reference)
{
    std::vector<Token> read;
    tokenizer.read(line, read);
    const std::vector<Token> expected = reference.read(line);
    ASSERT_EQ(read.size(), expected.size()) << text::toUtf8(text::slice(text, line));
    for (size_t k = 0; k < read.size(); ++k) {
        const Token& a = read[k];
        const Token& b = expected[k];
        const std::string word = text::toUtf8(text.substr(size_t(b.start), size_t(b.end - b.start)));
        EXPECT_EQ(std::tie(a.start, a.end, a.nameEnd), std::tie(b.start, b.end, b.nameEnd)) << word;
        EXPECT_EQ(a.flags, b.flags) << word;
        EXPECT_EQ(a.gap, b.gap) << word;
        EXPECT_EQ(std::tie(a.capitalised, a.allCaps, a.lowerCase, a.initial, a.hyphenated, a.possessive,
                           a.sentenceStart, a.legal),
                  std::tie(b.capitalised, b.allCaps, b.lowerCase, b.initial, b.hyphenated, b.possessive,
                           b.sentenceStart, b.legal))
            << word;
    }
}

void expectSameTokens(const std::u16string& text)
{
    NameTokens::Tokenizer tokenizer(text);
    const ReferenceTokens reference(text);
    for (const TextRange line : TextLines::split(text)) expectSameTokensIn(text, line, tokenizer, reference);
}

std::u16string caseShape(std::u16string_view word, int shape)
{
    switch (shape) {
    case 0: return std::u16string(word);
    case 1: return text::upper(word);
    case 2: return text::lower(word);
    default: {
        std::u16string s = text::lower(word);
        if (!s.empty()) s[0] = text::asciiUpper(s[0]);
        return s;
    }
    }
}

// Every listed given name, surname and place in four letter cases, each beside a lower-case
// word and after a full stop, the separators the gap reads, and words the lists hold as
// common words, titles, particles and legal forms.
TEST(NameTokens, ReaderAgreesWithACodePointReading)
{
    const char16_t* const separators[] = {u" ", u", ", u". ", u" & ", u"  ", u" (", u"-", u" \u2013 ", u"\u00A0"};
    std::u16string text;
    size_t n = 0;
    for (std::u16string_view list : {namedata::kGivenNames, namedata::kSurnames, namedata::kCountries,
                                     namedata::kCities, namedata::kRegions}) {
        for (size_t start = 0; start < list.size();) {
            size_t end = list.find(u'\n', start);
            if (end == std::u16string_view::npos) end = list.size();
            const std::u16string_view entry = list.substr(start, end - start);
            for (int shape = 0; shape < 4; ++shape) {
                text += caseShape(entry, shape);
                text += separators[n++ % std::size(separators)];
                text += (n % 3 == 0) ? u"von " : (n % 3 == 1) ? u"and " : u"Dr. ";
            }
            if (n % 7 == 0) text += u"\n";
            start = end + 1;
        }
    }
    text += u"\nThe GmbH, Acme Inc. and co. Ltd's plc. Herr Müller's O'Brien Hans-Peter ÆTHELRED 3M Agent007 "
            u"a1b A. B. 1990s J.R.R. Tolkien\u2019s Ǆuro 𝐀nna İlker STRAẞE\n"
            u"mr. anna von der leyen, DE LA CRUZ van-dyke x 'tis o'neil -dash dash- \u2010Anna\u2011Lena\n";
    expectSameTokens(text);
}

// Random words of ASCII letters, digits, joiners and a few letters beyond ASCII, in random
// letter case, between random separators.
TEST(NameTokens, ReaderAgreesOnRandomWords)
{
    std::mt19937 random(7);
    const std::u16string units = u"aeinrstlAEINRSTL019'-\u00E4\u00DF\u00C9\u0130\u2019";
    const std::u16string gaps = u" ,.&;:!?\"()\u00A0\t";
    std::u16string text;
    for (int i = 0; i < 20000; ++i) {
        const int length = 1 + int(random() % 9);
        for (int k = 0; k < length; ++k) text.push_back(units[random() % (k == 0 ? 16 : units.size())]);
        text.push_back(gaps[random() % gaps.size()]);
        if (random() % 3 == 0) text.push_back(u' ');
        if (random() % 25 == 0) text.push_back(u'\n');
    }
    expectSameTokens(text);
}

// A range may end anywhere, inside a word too, where the text goes on with more letters
// that the reader must not take: every range of a line of hard words.
TEST(NameTokens, ReaderAgreesOnEveryRange)
{
    const std::u16string text = u"Anna Annabel MÜLLER's O'Brien x1 GmbH\u2019s İlker Agent007 Hans-Peter ſ\u212A 𝐀nna";
    NameTokens::Tokenizer tokenizer(text);
    const ReferenceTokens reference(text);
    for (int32_t from = 0; from < int32_t(text.size()); ++from)
        for (int32_t to = from + 1; to <= int32_t(text.size()); ++to)
            expectSameTokensIn(text, {from, to - from}, tokenizer, reference);
}

// A word looked up again is found by its very units: the same letters in another case,
// with a possessive, folded alike ("Strauß", "STRAUSS") or beside a joiner are each looked
// up on their own, also after many other words have passed through the reader's memory.
TEST(NameTokens, ReaderAgreesOnRepeatedWords)
{
    const std::u16string repeated =
        u"Anna ANNA anna Anna's Anna\u2019s Strauß STRAUSS Strauss Strauss's ſchmidt Schmidt \u212Aarl Karl "
        u"İlker ILKER ilker Müller MÜLLER Mueller GmbH gmbh GMBH O'Brien Obrien Hans-Peter Hans Peter von Von "
        u"VON M M. Dr Dr. Quandt Quandt's 𝐀nna";
    std::u16string text;
    const std::u16string_view names = namedata::kGivenNames;
    size_t at = 0;
    for (int line = 0; line < 300; ++line) {
        // Some forty other words between the repeats, to push earlier words out.
        for (int k = 0; k < 40 && at < names.size(); ++k) {
            size_t end = names.find(u'\n', at);
            if (end == std::u16string_view::npos) end = names.size();
            text += names.substr(at, end - at);
            text += u' ';
            at = end + 1;
        }
        text += repeated;
        text += u'\n';
    }
    expectSameTokens(text);
}

} // namespace
} // namespace hushmark
