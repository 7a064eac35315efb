#include "core/engine/RedactionAmounts.h"

#include "core/engine/DetectorMatchers.h"
#include "core/engine/PatternScan.h"
#include "core/engine/PlanStarts.h"
#include "core/engine/WordCursor.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace hushmark::RedactionAmounts {

namespace {

using Evidence = RedactionCandidate::Evidence;

// Codes and words in any letter case; the dollar prefixes only in capitals.
const std::u16string& currencyExpression()
{
    static const std::u16string text = u"(?:" + DetectorMatchers::caseInsensitiveAlternatives(DetectorMatchers::kCurrencyWords)
        + uR"re(|(?:US|CA|AU|NZ|HK|C|A)?\$|\u20AC|\u00A3|\u00A5|\u20B9))re";
    return text;
}

// Thousands grouped by . , ' ’ or a (no-break) space, or up to 15 plain digits; one or
// two decimals; a magnitude word or letter.
const std::u16string& numberExpression()
{
    static const std::u16string text =
        uR"re([+\-\u2212]?(?:[0-9]{1,3}(?:[.,'\u2019 \u00A0\u202F][0-9]{3})+(?:[.,][0-9]{1,2})?|[0-9]{1,15}(?:[.,][0-9]{1,2})?)(?:\h*)re"
        + DetectorMatchers::caseInsensitiveAlternatives(DetectorMatchers::kMagnitudes) + u"|[kKmM])?";
    return text;
}

const icu::RegexPattern& withCurrency()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        const std::u16string& currency = currencyExpression();
        const std::u16string& number = numberExpression();
        std::u16string p = uR"re((?<![\p{L}\p{M}\p{N}_])(?:)re";
        p += currency;
        p += uR"re(\h*)re";
        p += number;
        p += u"|";
        p += number;
        p += uR"re(\h*)re";
        p += currency;
        p += uR"re()(?![\p{L}\p{M}\p{N}_]|[.,][0-9]))re";
        return text::compileBuiltin(p);
    }();
    return *pattern;
}

// Not a percentage or per-mille value.
const icu::RegexPattern& withLabel()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        std::u16string p = uR"re((?<![\p{L}\p{M}\p{N}_]))re";
        p += uR"re((?i:(?:(?:annual|base|gross|net|starting|monthly)\h+)?salary|purchase\h+price|settlement\h+amount|invoice\h+amount|payment\h+amount|total\h+amount|(?:account\h+|outstanding\h+)?balance|revenue|budget|kaufpreis|gesamtbetrag|rechnungsbetrag|zahlungsbetrag|monatsgehalt|jahresgehalt|bruttogehalt|nettogehalt|gehalt|verg\u00FCtung|honorar|lohn|umsatz|saldo))re";
        p += uR"re(\h*[:=]\h*()re";
        p += numberExpression();
        p += uR"re()(?![\p{L}\p{M}\p{N}_]|[.,][0-9]|\h*[%\u2030]))re";
        return text::compileBuiltin(p);
    }();
    return *pattern;
}

// ---- Where the expressions can match (see PatternScan.h) ---------------------------

using scan::Plan;
using scan::TextIndex;

const scan::Vocabulary& currencyWords()
{
    static const scan::Vocabulary words = [] {
        std::vector<std::u16string> keys;
        for (const DetectorMatchers::CaseWord& w : DetectorMatchers::kCurrencyWords) keys.emplace_back(w.word);
        return scan::Vocabulary(keys);
    }();
    return words;
}

bool isCurrencySign(char16_t c)
{
    return c == u'$' || c == u'\u20AC' || c == u'\u00A3' || c == u'\u00A5' || c == u'\u20B9';
}

// Where a currency that ends an amount can begin: a sign, one or two capitals before
// "$", or a currency code or word (or its plural) as a whole word, which the look-ahead
// after the amount asks for.
bool currencyMayStartAt(const TextIndex& index, scan::WordCursor& words, int32_t pos)
{
    if (isCurrencySign(index.at(pos)) || index.at(pos + 1) == u'$' || index.at(pos + 2) == u'$') return true;
    const TextIndex::Word* w = words.startingAt(pos);
    if (!w) return false;
    const std::u16string_view key = index.key(*w);
    return currencyWords().contains(key) ||
           (key.size() > 1 && key.back() == u's' && currencyWords().contains(key.substr(0, key.size() - 1)));
}

bool isNumberCharacter(char16_t c)
{
    if (c < 0x80)
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u',' || c == u'\'' || c == u' ' || c == u'\t';
    return c == u'\u2019' || c == u'\u00A0' || c == u'\u202F' || scan::isHorizontalSpace(c);
}

// Whether a currency can follow a number whose digits, group and decimal marks and
// blanks end at p: right there, or after a magnitude and blanks. A magnitude letter
// glued to the digits, or a word starting with a magnitude word, may also be glued to
// the currency, so those are let through.
bool currencyMayFollow(const TextIndex& index, scan::WordCursor& words, int32_t p)
{
    const char16_t c = index.at(p);
    if (c < 0x80 && c != u'$' && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) return false;
    if (currencyMayStartAt(index, words, p)) return true;
    if ((c == u'k' || c == u'K' || c == u'm' || c == u'M') && index.at(p - 1) >= u'0' && index.at(p - 1) <= u'9')
        return true;
    const TextIndex::Word* w = words.startingAt(p);
    if (!w) return false;
    const std::u16string_view key = index.key(*w);
    if (key.starts_with(u"million") || key.starts_with(u"thousand")) return true;
    if ((key != u"mio" && key != u"tsd") || index.at(w->end) != u'.') return false;
    p = w->end + 1;
    while (scan::isHorizontalSpace(index.at(p))) ++p;
    return currencyMayStartAt(index, words, p);
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || (c >= 0x80 && scan::isHorizontalSpace(c));
}

// A match with the currency first starts where a currency can begin; one with the
// number first starts at a digit run, or at the sign before it, followed by a currency.
Plan planWithCurrency(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    std::vector<int32_t> starts;
    for (int32_t p : index.symbols()) {
        const char16_t c = text[size_t(p)];
        if (!isCurrencySign(c)) continue;
        starts.push_back(p);
        // The dollar's prefixes are one or two capitals.
        auto capital = [&](int32_t at) { return index.at(at) >= u'A' && index.at(at) <= u'Z'; };
        if (c == u'$' && p >= 1 && capital(p - 1)) {
            starts.push_back(p - 1);
            if (p >= 2 && capital(p - 2)) starts.push_back(p - 2);
        }
    }
    // A currency word opens an amount as a whole word before blanks, a sign and a digit:
    // the word that ends where the blanks before a digit run (and its sign) begin.
    scan::WordCursor before(index);
    for (const TextIndex::DigitRun& r : index.digitRuns()) {
        int32_t p = r.start;
        const char16_t sign = index.at(p - 1);
        if (sign == u'+' || sign == u'-' || sign == u'\u2212') --p;
        while (p > 0 && isBlank(text[size_t(p - 1)])) --p;
        const TextIndex::Word* w = before.endingAt(p);
        if (w && currencyWords().prefixOf(index.key(*w))) starts.push_back(w->start);
    }
    // Digit runs inside one stretch of number characters share its end, so each
    // stretch is walked once.
    scan::WordCursor after(index);
    int32_t stretchEnd = -1;
    bool currencyAfterStretch = false;
    for (const TextIndex::DigitRun& r : index.digitRuns()) {
        if (r.start >= stretchEnd) {
            stretchEnd = r.start;
            while (isNumberCharacter(index.at(stretchEnd))) ++stretchEnd;
            currencyAfterStretch = currencyMayFollow(index, after, stretchEnd);
        }
        if (!currencyAfterStretch) continue;
        starts.push_back(r.start);
        const char16_t sign = index.at(r.start - 1);
        if (sign == u'+' || sign == u'-' || sign == u'\u2212') starts.push_back(r.start - 1);
    }
    return scan::startsFromRuns(std::move(starts));
}

Plan planWithLabel(const TextIndex& index)
{
    static const scan::Vocabulary labels{
        u"annual", u"base", u"gross", u"net", u"starting", u"monthly", u"salary", u"purchase",
        u"settlement", u"invoice", u"payment", u"total", u"account", u"outstanding", u"balance",
        u"revenue", u"budget", u"kaufpreis", u"gesamtbetrag", u"rechnungsbetrag",
        u"zahlungsbetrag", u"monatsgehalt", u"jahresgehalt", u"bruttogehalt", u"nettogehalt",
        u"gehalt", u"verg\u00FCtung", u"honorar", u"lohn", u"umsatz", u"saldo"};
    return scan::labelsBefore(index, labels, 2, u":=");
}

} // namespace

std::vector<RedactionCandidate> find(std::u16string_view text, TextRange range)
{
    const TextIndex index(text);
    return find(index, range);
}

std::vector<RedactionCandidate> find(const TextIndex& index, TextRange range)
{
    const std::u16string_view text = index.text();
    std::vector<RedactionCandidate> out;
    scan::ClusterAligner align(text);
    auto addWithCurrency = [&](TextRange r) {
        out.push_back(RedactionCandidate::automatic(align(r), Category::amount, Evidence::structured));
    };
    const Plan plan = planWithCurrency(index);
    if (range.location <= 0 && range.end() >= index.length()) {
        DetectorMatchers::forEachMatch(withCurrency(), DetectorMatchers::amountWithCurrency, text, plan.starts, addWithCurrency);
    } else {
        scan::forEachMatch(withCurrency(), text, plan, range, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m, 0)) addWithCurrency(*r);
        });
    }
    scan::forEachMatch(withLabel(), text, planWithLabel(index), range, [&](icu::RegexMatcher& m) {
        if (auto r = text::groupRange(m, 1))
            out.push_back(RedactionCandidate::automatic(align(*r), Category::amount, Evidence::contextual));
    });
    return out;
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    return {{"withCurrency", &withCurrency(), planWithCurrency},
            {"withLabel", &withLabel(), planWithLabel}};
}

} // namespace hushmark::RedactionAmounts
