#include "engine/RedactionAmounts.h"

#include "engine/PatternScan.h"

#include <memory>
#include <string>

namespace hushmark::RedactionAmounts {

namespace {

using Evidence = RedactionCandidate::Evidence;

// Codes and words in any letter case; the dollar prefixes only in capitals.
constexpr std::u16string_view kCurrency =
    uR"re((?:(?i:USD|EUR|GBP|CHF|CAD|AUD|NZD|HKD|JPY|INR|CNY|SEK|NOK|DKK|PLN|CZK|BRL|MXN|SGD|euro(?:s)?|dollars?|pounds?|franken)|(?:US|CA|AU|NZ|HK|C|A)?\$|\u20AC|\u00A3|\u00A5|\u20B9))re";

// Thousands grouped by . , ' ’ or a (no-break) space, or up to 15 plain digits; one or
// two decimals; a magnitude word or letter.
constexpr std::u16string_view kNumber =
    uR"re([+\-\u2212]?(?:[0-9]{1,3}(?:[.,'\u2019 \u00A0\u202F][0-9]{3})+(?:[.,][0-9]{1,2})?|[0-9]{1,15}(?:[.,][0-9]{1,2})?)(?:\h*(?i:millions?|thousands?|mio\.|tsd\.)|[kKmM])?)re";

const icu::RegexPattern& withCurrency()
{
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        std::u16string p = uR"re((?<![\p{L}\p{M}\p{N}_])(?:)re";
        p += kCurrency;
        p += uR"re(\h*)re";
        p += kNumber;
        p += u"|";
        p += kNumber;
        p += uR"re(\h*)re";
        p += kCurrency;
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
        p += kNumber;
        p += uR"re()(?![\p{L}\p{M}\p{N}_]|[.,][0-9]|\h*[%\u2030]))re";
        return text::compileBuiltin(p);
    }();
    return *pattern;
}

} // namespace

std::vector<RedactionCandidate> find(std::u16string_view text, TextRange range)
{
    std::vector<RedactionCandidate> out;
    scan::ClusterAligner align(text);
    scan::forEachMatch(withCurrency(), text, range, [&](icu::RegexMatcher& m) {
        if (auto r = text::groupRange(m, 0))
            out.push_back(RedactionCandidate::automatic(align(*r), Category::amount, Evidence::structured));
    });
    scan::forEachMatch(withLabel(), text, range, [&](icu::RegexMatcher& m) {
        if (auto r = text::groupRange(m, 1))
            out.push_back(RedactionCandidate::automatic(align(*r), Category::amount, Evidence::contextual));
    });
    return out;
}

} // namespace hushmark::RedactionAmounts
