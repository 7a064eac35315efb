#include "engine/RedactionDetectors.h"

#include "engine/Iban.h"
#include "engine/PatternScan.h"
#include "engine/RedactionAmounts.h"
#include "engine/RedactionBusiness.h"
#include "engine/RedactionNames.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace hushmark::RedactionDetectors {

namespace {

using Evidence = RedactionCandidate::Evidence;

// ---- Named pattern texts ----------------------------------------------------------

// A German street name ending in one of the usual street words.
const std::u16string& germanStreet()
{
    static const std::u16string text = std::u16string(u"(?:")
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019.-]*)re"
        + uR"re(\h+){0,3}(?:\p{Lu}[\p{L}\p{M}'\u2019-]*)?(?i:stra\u00DFe|strasse|str\.|allee|weg|platz|ring|gasse|ufer|damm|steig|chaussee|markt|promenade))re";
    return text;
}

// Street, house number (with a letter or a range), optionally the postal code and town.
const std::u16string& germanAddress()
{
    static const std::u16string text = std::u16string(uR"re((?<![\p{L}\p{M}\p{N}]))re")
        + germanStreet()
        + uR"re(\h+)re"
        + uR"re([0-9]{1,5}(?:[a-zA-Z]|\h+[a-z](?!\p{L}))?(?:[/-][0-9]{1,5}[a-zA-Z]?)?(?![\p{L}\p{N}]))re"
        + u"(?:"
        + uR"re((?:\h*,\h*|\h*\R\h*|\h+))re"
        + uR"re([0-9]{5}\h+)re"
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019-]*(?:\h+(?:(?:am|an\h+der|im|in|ob\h+der)\h+)?\p{Lu}[\p{L}\p{M}'\u2019-]*){0,2})re"
        + u")?";
    return text;
}

// House number, street and street type, optionally a unit, the town and a US ZIP,
// Canadian or British postcode.
const std::u16string& englishAddress()
{
    static const std::u16string text = std::u16string(uR"re((?<![\p{L}\p{M}\p{N}])[0-9]{1,6}[A-Za-z]?\h+(?:)re")
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019.-]*)re"
        + uR"re(\h+){1,5})re"
        + uR"re((?i:street|st\.?|avenue|ave\.?|road|rd\.?|boulevard|blvd\.?|lane|ln\.?|drive|dr\.?|court|ct\.?|way|place|pl\.?|terrace|circle|trail|highway|square))re"
        + uR"re((?![\p{L}\p{M}\p{N}])(?:)re"
        + uR"re((?i:(?:\h*,?\h+(?:suite|apt\.?|apartment|unit|flat)\h+|\h+,?\h*#\h*)[a-z0-9-]+))re"
        + uR"re()?(?:)re"
        + uR"re((?:\h*,\h*|\h*\R\h*|\h+))re"
        + uR"re(\p{Lu}[\p{L}\p{M}'\u2019-]*(?:\h+(?:(?:am|an\h+der|im|in|ob\h+der)\h+)?\p{Lu}[\p{L}\p{M}'\u2019-]*){0,2})re"
        + uR"re((?:\h*,\h*|\h*\R\h*|\h+))re"
        + u"(?:"
        + uR"re((?:[A-Z]{2}\h+)?[0-9]{5}(?:-[0-9]{4})?|[A-Z][0-9][A-Z]\h?[0-9][A-Z][0-9]|[A-Z]{1,2}[0-9][0-9A-Z]?\h+[0-9][A-Z]{2})re"
        + u"))?";
    return text;
}

// A date with a written English or German month name, day first or month first.
const std::u16string& writtenDate()
{
    static const std::u16string text = [] {
        const std::u16string day = uR"re((?:0?[1-9]|[12][0-9]|3[01]))re";
        const std::u16string year = uR"re((?:18|19|20|21)[0-9]{2})re";
        const std::u16string month =
            uR"re((?i:jan(?:uary|uar|\.)?|feb(?:ruary|ruar|\.)?|mar(?:ch|\.)?|m\u00E4r(?:z|\.)?|apr(?:il|\.)?|may|mai|jun(?:e|i|\.)?|jul(?:y|i|\.)?|aug(?:ust|\.)?|sep(?:tember|t\.|\.)?|oct(?:ober|\.)?|okt(?:ober|\.)?|nov(?:ember|\.)?|dec(?:ember|\.)?|dez(?:ember|\.)?))re";
        return uR"re((?<![\p{L}\p{M}\p{N}])(?:)re" + day + uR"re(\.?\h+)re" + month + uR"re(\h+)re" + year
            + u"|" + month + uR"re(\h+)re" + day + uR"re((?i:st|nd|rd|th)?(?:,\h*|\h+))re" + year
            + uR"re()(?![\p{L}\p{M}\p{N}]))re";
    }();
    return text;
}

// A value after an identifier label ("Customer ID:", "Steuernummer", "IBAN-ID" ...).
// The label group is in free-spacing mode: it may hold no literal blank or '#'.
const std::u16string& labeledIdentifier()
{
    static const std::u16string text = std::u16string(uR"re((?<![\p{L}\p{M}\p{N}_]))re")
        + uR"re((?ix:ssn|social\s+security(?:\s+number)?|tax\s+(?:id|identification\s+number|number))re"
          uR"re(|employee\s+(?:id|number|no\.?)|personnel\s+(?:id|number|no\.?))re"
          uR"re(|(?:customer|client|account|order|shipment|consignment|tracking|delivery|case|reference|patient|record|member|policy|student)\s+(?:id|number|no\.?))re"
          uR"re(|(?:passport|driver'?s?\s+licen[cs]e|vat|identification)\s+(?:id|number|no\.?))re"
          uR"re(|(?:invoice|rechnung)(?:\h+(?:id|number|no\.?|nr\.?|nummer))?)re"
          uR"re(|id|[a-z]+-id|steuernummer|steuer[-\s]?(?:id|identifikationsnummer))re"
          uR"re(|sozialversicherungsnummer|versicherungsnummer|rentenversicherungsnummer)re"
          uR"re(|personalausweis(?:nummer)?|ausweisnummer|f\u00FChrerscheinnummer|reisepassnummer)re"
          uR"re(|ust[-\s]?id(?:nr\.?)?|umsatzsteuer[-\s]?identifikationsnummer)re"
          uR"re(|personalnummer|mitarbeiternummer|kundennummer|kontonummer|auftragsnummer)re"
          uR"re(|bestellnummer|sendungsnummer|liefernummer|rechnungsnummer|vorgangsnummer)re"
          uR"re(|vertragsnummer|mitgliedsnummer|patientennummer|matrikelnummer|aktenzeichen))re"
        + uR"re((?:\h*[:=#]\h*|\h+)([0-9]{2}\h+[0-9]{6}\h+[A-Z]\h+[0-9]{3}|[0-9]{2,3}\h+[0-9]{3}\h+[0-9]{3}(?:\h+[0-9]{1,3})?|[A-Z]{2}\h+[0-9]{6,12}|(?=[\p{L}\p{N}._/-]{0,40}[0-9])(?:[\p{L}\p{N}][\p{L}\p{N}._/-]{0,40}[\p{L}\p{N}]|[0-9]))(?![\p{L}\p{M}\p{N}_/-]))re";
    return text;
}

// A host name ending in a well-known top-level domain, with an optional port and path.
// It belongs with the organization names' vocabulary, but only the link row uses it.
const std::u16string& bareDomain()
{
    static const std::u16string text = std::u16string(uR"re((?i)(?<![\p{L}\p{M}\p{N}_.@/-])(?:)re")
        + uR"re([\p{L}\p{N}](?:[\p{L}\p{M}\p{N}-]{0,61}[\p{L}\p{M}\p{N}])?)re"
        + uR"re(\.){1,10})re"
        + uR"re((?ix: xn--[a-z0-9-]{2,59}
            | app | asia | agency | art | biz | blog | cat | cloud | club | com | community
            | consulting | coop | design | dev | digital | edu | events | finance | foundation
            | gov | group | health | info | international | jobs | law | link | live | media
            | mil | mobi | museum | name | net | news | online | org | page | photography
            | press | pro | shop | site | social | solutions | space | store | studio | support
            | systems | tech | technology | tel | today | tools | top | trade | travel
            | website | work | world | xyz | zone
            | ae | ai | ar | at | au | be | br | ca | ch | cl | cn | co | cz | de | dk | es | eu
            | fi | fm | fr | gr | hk | hu | id | ie | il | in | io | is | it | jp | kr | li | lu
            | me | mx | nl | no | nz | ph | pl | pt | ro | ru | se | sg | sk | tr | tv | tw | ua
            | uk | us | vn | za ))re"
        + uR"re((?::[0-9]{1,5})?(?:[/?#][^\s<>"\u201C\u201D\u00AB\u00BB]*)?(?![\p{L}\p{M}\p{N}_@-]|\.[\p{L}\p{M}\p{N}_-]))re";
    return text;
}

// ---- The table ---------------------------------------------------------------------

struct Pattern {
    Category category;
    std::unique_ptr<icu::RegexPattern> expression;
    int32_t value;  // the capture group that becomes the candidate; 0 is the whole match
};

const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> rows = [] {
        std::vector<Pattern> t;
        auto row = [&t](Category c, std::u16string_view expression, int32_t value) {
            t.push_back({c, text::compileBuiltin(expression), value});
        };
        row(Category::url, uR"re((?i)(?<![\p{L}\p{M}\p{N}_@])(?:https?://|ftp://|www\.)[^\s<>"\u201C\u201D\u00AB\u00BB]+)re", 0);
        row(Category::url, bareDomain(), 0);
        row(Category::email, uR"re((?i)(?<![\p{L}\p{M}\p{N}.!#$%&*+/=?^_`{|}~'-])[\p{L}\p{M}\p{N}!#$%&*+/=?^_`{|}~'-]+(?:\.[\p{L}\p{M}\p{N}!#$%&*+/=?^_`{|}~'-]+)*@[\p{L}\p{M}\p{N}]+(?:[-][\p{L}\p{M}\p{N}]+)*(?:\.[\p{L}\p{M}\p{N}]+(?:[-][\p{L}\p{M}\p{N}]+)*)*\.(?:xn--[a-z0-9-]+|\p{L}{2,63})(?![\p{L}\p{M}\p{N}_-]))re", 0);
        row(Category::address, germanAddress(), 0);
        row(Category::address, englishAddress(), 0);
        row(Category::address, uR"re((?i)\b(?:address|street\h+address|anschrift|adresse|wohnort)\h*[:=]\h*([^\r\n;.!?]+[0-9][a-z]?(?:[^\r\n;.!?]*[^\s\r\n;.!?])?))re", 1);
        row(Category::card, uR"re((?<![\p{L}\p{M}\p{N}])(?:[0-9][ \u00A0\u202F-]?){12,18}[0-9](?![\p{L}\p{M}\p{N}]|[ -][0-9]))re", 0);
        row(Category::card, uR"re((?i)\b(?:card(?:\h+number|\h+no\.?)?|(?:credit|debit)\h+card(?:\h+number)?|kreditkarten(?:nummer)?)\h*[:=#]?\h*((?:[0-9][ \u00A0\u202F-]?){12,18}[0-9])(?![0-9]))re", 1);
        row(Category::identifier, uR"re((?<![\p{L}\p{M}\p{N}])\d{3}-\d{2}-\d{4}(?![\p{L}\p{M}\p{N}]))re", 0);
        row(Category::identifier, labeledIdentifier(), 1);
        row(Category::date, uR"re((?<![\p{L}\p{M}\p{N}])(?:19|20)[0-9]{2}([./-])(?:0?[1-9]|1[0-2])\1(?:0?[1-9]|[12][0-9]|3[01])(?![\p{L}\p{M}\p{N}]))re", 0);
        row(Category::date, uR"re((?<![\p{L}\p{M}\p{N}])(?:0?[1-9]|[12][0-9]|3[01])([./-])(?:0?[1-9]|[12][0-9]|3[01])\1(?:[0-9]{4}|[0-9]{2})(?![\p{L}\p{M}\p{N}]))re", 0);
        row(Category::date, writtenDate(), 0);
        row(Category::phone, uR"re((?<![\p{L}\p{M}\p{N}/-])(?:\+|00)[0-9]{1,3}(?:[\h.-]*\([0-9]{1,5}\))?[\h./-]*[0-9]{1,14}(?:[\h./-][0-9]{1,8}){0,4}(?![\p{L}\p{M}\p{N}/-]))re", 0);
        row(Category::phone, uR"re((?<![\p{L}\p{M}\p{N}/-])(?:\([0-9]{2,6}\)\h*[0-9]{2,8}|[0-9]{2,6}(?:\h*[./-]\h*|\h+)[0-9]{2,8})(?:(?:\h*[.-]\h*|\h+)[0-9]{1,8}){0,3}(?![\p{L}\p{M}\p{N}/-]))re", 0);
        row(Category::phone, uR"re((?i)\b(?:phone(?:\h+number)?|telephone|tel\.?|mobile|cell|fax|telefon(?:nummer)?|handy(?:nummer)?|mobil(?:nummer)?)\h*[:=]\h*(\+?(?:\([0-9]{1,6}\)|[0-9])(?:[\h./()-]*[0-9]){5,17})(?![0-9]))re", 1);
        return t;
    }();
    return rows;
}

Evidence evidenceFor(Category c)
{
    switch (c) {
    case Category::url:
    case Category::email:
    case Category::card: return Evidence::structured;
    default: return Evidence::contextual;
    }
}

// ---- Row checks ----------------------------------------------------------------------

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Luhn over the ASCII digits; a number of one repeated digit never passes.
bool passesCardChecksum(std::u16string_view s)
{
    std::u16string digits;
    for (char16_t c : s)
        if (isAsciiDigit(c)) digits.push_back(c);
    if (std::all_of(digits.begin(), digits.end(), [&](char16_t c) { return c == digits.front(); }))
        return false;  // also fewer than 2 digits
    int sum = 0;
    int position = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        const int d = *it - u'0';
        sum += position % 2 == 1 ? (d < 5 ? 2 * d : 2 * d - 9) : d;
    }
    return sum % 10 == 0;
}

bool acceptsPhone(std::u16string_view s, bool labelled)
{
    const auto digits = std::count_if(s.begin(), s.end(), isAsciiDigit);
    const bool international = s.starts_with(u"+") || s.starts_with(u"00");
    const long lower = labelled || international ? 7 : 9;
    return digits >= lower && digits <= 17;
}

bool isLetterOrNumber(UChar32 c)
{
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// The length of a matched link without the sentence punctuation and unbalanced closing
// brackets that follow it in prose; none when what is left has no plausible host.
std::optional<int32_t> trimmedURLLength(std::u16string_view match)
{
    std::u16string_view span = match;
    while (!span.empty()) {
        const char16_t last = span.back();
        if (std::u16string_view(u".,;:!?'\u201D\u2019").find(last) != std::u16string_view::npos) {
            span.remove_suffix(1);
            continue;
        }
        const char16_t opener = last == u')' ? u'(' : last == u']' ? u'[' : last == u'}' ? u'{' : 0;
        if (!opener) break;
        const auto closers = std::count(span.begin(), span.end(), last);
        const auto openers = std::count(span.begin(), span.end(), opener);
        if (openers >= closers) break;
        span.remove_suffix(1);
    }

    std::u16string_view host;
    if (match.find(u"://") != std::u16string_view::npos) {
        // The second non-empty piece between slashes: "https:" "host" "path" ...
        int piece = 0;
        size_t i = 0;
        while (i < span.size()) {
            const size_t slash = std::min(span.find(u'/', i), span.size());
            if (slash > i && ++piece == 2) {
                host = span.substr(i, slash - i);
                break;
            }
            i = slash + 1;
        }
        if (host.empty()) return std::nullopt;
    } else if (text::lower(match.substr(0, 4)) == u"www.") {
        if (span.size() <= 4) return std::nullopt;
        host = span.substr(4);
    } else {
        if (span.empty()) return std::nullopt;
        host = span;
    }
    UChar32 first;
    U16_GET(host.data(), 0, 0, int32_t(host.size()), first);
    if (first != u'[' && !isLetterOrNumber(first)) return std::nullopt;
    return int32_t(span.size());
}

} // namespace

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled,
                                     const NameTagger& tagger)
{
    std::vector<RedactionCandidate> out;
    if (enabled.empty()) return out;
    scan::ClusterAligner align(text);
    const TextRange whole{0, int32_t(text.size())};

    for (const Pattern& row : patterns()) {
        if (!enabled.contains(row.category)) continue;
        const Evidence evidence = evidenceFor(row.category);
        text::forEachMatch(*row.expression, text, [&](icu::RegexMatcher& m) {
            std::optional<TextRange> r = text::groupRange(m, row.value);
            if (!r) return true;
            const std::u16string_view value = text::slice(text, *r);
            switch (row.category) {
            case Category::phone:
                if (!acceptsPhone(value, row.value == 1)) return true;
                break;
            case Category::url:
                if (auto length = trimmedURLLength(value)) r->length = *length;
                else return true;
                break;
            case Category::card:
                if (row.value == 0 && !passesCardChecksum(value)) return true;
                break;
            default: break;
            }
            out.push_back(RedactionCandidate::automatic(align(*r), row.category, evidence));
            return true;
        });
    }

    if (enabled.contains(Category::amount)) {
        auto amounts = RedactionAmounts::find(text, whole);
        out.insert(out.end(), amounts.begin(), amounts.end());
    }
    if (enabled.contains(Category::iban)) {
        text::forEachMatch(ibanPrefix(), text, [&](icu::RegexMatcher& m) {
            if (auto prefix = text::groupRange(m))
                if (auto r = ibanRange(prefix->location, text))
                    out.push_back(RedactionCandidate::automatic(align(*r), Category::iban, Evidence::structured));
            return true;
        });
    }
    if (enabled.contains(Category::person)) {
        auto names = RedactionNames::find(text, tagger);
        out.insert(out.end(), names.begin(), names.end());
        auto signoffs = RedactionBusiness::signoffNames(text, whole);
        out.insert(out.end(), signoffs.begin(), signoffs.end());
    }
    if (enabled.contains(Category::organization)) {
        auto organizations = RedactionBusiness::organizations(text, whole);
        out.insert(out.end(), organizations.begin(), organizations.end());
    }
    return out;
}

} // namespace hushmark::RedactionDetectors
