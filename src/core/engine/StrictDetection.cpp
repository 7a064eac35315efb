#include "engine/StrictDetection.h"

#include "engine/AnchoredScan.h"
#include "engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace hushmark::StrictDetection {

namespace {

using Evidence = RedactionCandidate::Evidence;

struct StrictPattern {
    Category category;
    std::unique_ptr<icu::RegexPattern> compiled;
    anchored::AnchoredPattern expression;  // group 1 is the reported text
};

const std::u16string kCompanyWord = uR"re([\p{Lu}\d][\p{L}\p{N}&.+-]{1,39})re";
const std::u16string kNameWord = uR"re((?:\p{Lu}\.|\p{Lu}[\p{Ll}\p{M}][\p{L}\p{M}\u2019'-]{0,40}))re";

// ---- Where the expressions can match ----
// Each planner lists a superset of the positions where its expression can start.

using anchored::Keywords;
using anchored::ScanText;

UChar32 codePointAt(const ScanText& t, int32_t pos)
{
    UChar32 c;
    U16_GET(t.text().data(), 0, pos, t.length(), c);
    return c;
}

bool isGeneralCategory(UChar32 c, uint32_t mask)
{
    return (U_GET_GC_MASK(c) & mask) != 0;
}

// No letter, mark, decimal digit or "_" before pos: what every \w look-behind needs.
bool mayFollow(const ScanText& t, int32_t pos)
{
    const auto before = t.before(pos);
    return !before || !(isGeneralCategory(*before, U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK) || *before == u'_');
}

std::vector<int32_t> planEmployer(const ScanText& t)
{
    static const Keywords labels{u"employer", u"customer", u"vendor", u"company", u"carrier", u"auftraggeber",
                                 u"firma", u"kunde", u"lieferant", u"spedition", u"arbeitgeber"};
    if (!t.contains(u':') && !t.contains(u'=')) return {};
    return anchored::wordsStartingWith(t, labels);
}

// A capital, one to eighteen small letters, then a capital.
std::vector<int32_t> planCamelCase(const ScanText& t)
{
    const int32_t n = t.length();
    std::vector<int32_t> out;
    for (int32_t p : t.wordStarts()) {
        int32_t i = p;
        UChar32 c;
        U16_NEXT(t.text().data(), i, n, c);
        if (!isGeneralCategory(c, U_GC_LU_MASK)) continue;
        int small = 0;
        while (i < n) {
            const int32_t at = i;
            U16_NEXT(t.text().data(), i, n, c);
            if (!isGeneralCategory(c, U_GC_LL_MASK)) {
                i = at;
                break;
            }
            ++small;
        }
        if (small >= 1 && small <= 18 && i < n && isGeneralCategory(codePointAt(t, i), U_GC_LU_MASK)) out.push_back(p);
    }
    return out;
}

bool isNameWordUnit(UChar32 c)
{
    return isGeneralCategory(c, U_GC_L_MASK | U_GC_M_MASK) || c == u'\u2019' || c == u'\'' || c == u'-';
}

// A name word (an initial, or a capital, a small letter or mark and more name
// characters), blanks, then a capital or a particle.
std::vector<int32_t> planNameSequence(const ScanText& t)
{
    const std::u16string_view text = t.text();
    const int32_t n = t.length();
    std::vector<int32_t> out;
    for (int32_t p : t.wordStarts()) {
        int32_t i = p;
        UChar32 c;
        U16_NEXT(text.data(), i, n, c);
        if (!isGeneralCategory(c, U_GC_LU_MASK) || i >= n) continue;
        if (text[size_t(i)] == u'.') {
            ++i;
        } else {
            if (!isGeneralCategory(codePointAt(t, i), U_GC_LL_MASK | U_GC_M_MASK)) continue;
            while (i < n) {
                const int32_t at = i;
                U16_NEXT(text.data(), i, n, c);
                if (!isNameWordUnit(c)) {
                    i = at;
                    break;
                }
            }
        }
        if (i >= n || !anchored::isBlank(text[size_t(i)])) continue;
        const int32_t next = t.skipBlanks(i);
        if (next >= n) continue;
        const char16_t u = text[size_t(next)];
        if (u == u'd' || u == u'l' || u == u'v' || u == u'z' || isGeneralCategory(codePointAt(t, next), U_GC_LU_MASK))
            out.push_back(p);
    }
    return out;
}

std::vector<int32_t> planGreeting(const ScanText& t)
{
    static const Keywords words{u"hello",      u"hi",         u"dear",    u"hallo",  u"liebe",
                                u"moin",       u"ask",        u"contact", u"notify", u"frag",
                                u"informiere", u"ansprechpartnerin", u"recipient", u"empf"};
    return anchored::wordsStartingWith(t, words);
}

// The closing word ends, perhaps after "," or "!" and blanks, before a line break.
std::vector<int32_t> planClosingLine(const ScanText& t)
{
    static const Keywords words{u"thanks", u"regards", u"cheers", u"danke", u"gruss", u"gr\u00fcsse", u"lg", u"vg"};
    constexpr int32_t kLongestWord = 16;  // in UTF-16 units, with room for folding
    const std::u16string_view text = t.text();
    const int32_t n = t.length();
    std::vector<int32_t> out;
    auto endingAt = [&](int32_t end) {
        if (!words.mayEndBefore(text, end)) return;
        for (int32_t p = std::max(0, end - kLongestWord); p < end; ++p)
            words.forEachEnd(text, p, [&](int32_t e) {
                if (e == end) out.push_back(p);
            });
    };
    for (int32_t j = 0; j < n; ++j) {
        if (!anchored::isLineTerminator(text[size_t(j)])) continue;
        int32_t end = j;
        while (end > 0 && anchored::isBlank(text[size_t(end - 1)])) --end;
        endingAt(end);
        if (end > 0 && (text[size_t(end - 1)] == u',' || text[size_t(end - 1)] == u'!')) endingAt(end - 1);
    }
    return anchored::sorted(std::move(out));
}

// One to five digits, perhaps a small letter, blanks and a capital.
std::vector<int32_t> planHouseNumber(const ScanText& t)
{
    const std::u16string_view text = t.text();
    const int32_t n = t.length();
    std::vector<int32_t> out;
    for (int32_t p : t.digitRunStarts()) {
        if (!mayFollow(t, p)) continue;
        int32_t i = p;
        int digits = 0;
        while (i < n) {
            const int32_t at = i;
            UChar32 c;
            U16_NEXT(text.data(), i, n, c);
            if (u_charType(c) != U_DECIMAL_DIGIT_NUMBER) {
                i = at;
                break;
            }
            ++digits;
        }
        if (digits > 5) continue;
        if (i < n && text[size_t(i)] >= u'a' && text[size_t(i)] <= u'z') ++i;
        if (i >= n || !anchored::isBlank(text[size_t(i)])) continue;
        const int32_t word = t.skipBlanks(i);
        if (word < n && isGeneralCategory(codePointAt(t, word), U_GC_LU_MASK)) out.push_back(p);
    }
    return out;
}

// The street word ends in one of the street words right before the blanks before the
// house number; the match starts at a capital in that word's run or in one of the two
// runs before it.
std::vector<int32_t> planStreet(const ScanText& t)
{
    static const Keywords streets{u"strasse", u"str.", u"weg", u"allee", u"gasse", u"platz", u"ring", u"damm", u"ufer"};
    constexpr int32_t kLongestWord = 16;  // in UTF-16 units, with room for folding
    constexpr int kRuns = 3;
    const std::u16string_view text = t.text();
    auto blankBefore = [&](int32_t pos) { return pos > 0 && anchored::isBlank(text[size_t(pos - 1)]); };
    std::vector<int32_t> out;
    for (int32_t digit : t.digitRunStarts()) {
        int32_t end = digit;
        while (blankBefore(end)) --end;
        if (end == digit || !streets.mayEndBefore(text, end)) continue;
        for (int32_t p = std::max(0, end - kLongestWord); p < end; ++p) {
            bool found = false;
            streets.forEachEnd(text, p, [&](int32_t e) { found = found || e == end; });
            if (!found) continue;
            const auto before = t.before(p);
            if (!before || !(isGeneralCategory(*before, U_GC_L_MASK) || *before == u'-')) continue;
            int32_t runEnd = p;
            for (int run = 0; run < kRuns && runEnd > 0; ++run) {
                int32_t start = runEnd;
                while (start > 0 && !anchored::isBlank(text[size_t(start - 1)]) &&
                       !anchored::isLineTerminator(text[size_t(start - 1)]))
                    --start;
                for (int32_t i = start; i < runEnd;) {
                    if (isGeneralCategory(codePointAt(t, i), U_GC_LU_MASK) && mayFollow(t, i)) out.push_back(i);
                    U16_FWD_1(text.data(), i, runEnd);
                }
                if (!blankBefore(start)) break;
                runEnd = start;
                while (blankBefore(runEnd)) --runEnd;
            }
        }
    }
    return anchored::sorted(std::move(out));
}

bool isAsciiCapital(char16_t u)
{
    return u >= u'A' && u <= u'Z';
}

// Two to ten capitals, then "-" or "/".
std::vector<int32_t> planCodeIdentifier(const ScanText& t)
{
    const std::u16string_view text = t.text();
    std::vector<int32_t> out;
    for (int32_t j = 2; j < t.length(); ++j) {
        if (text[size_t(j)] != u'-' && text[size_t(j)] != u'/') continue;
        int32_t start = j;
        while (start > 0 && isAsciiCapital(text[size_t(start - 1)])) --start;
        if (j - start >= 2 && j - start <= 10 && mayFollow(t, start)) out.push_back(start);
    }
    return out;
}

std::vector<int32_t> planReference(const ScanText& t)
{
    static const Keywords labels{u"account", u"reference", u"claim",   u"shipment", u"booking", u"contract",
                                 u"personnel", u"ticket",  u"tracking", u"auftrag", u"konto",   u"vertrag",
                                 u"sendung", u"buchung",   u"vorgang", u"referenz"};
    return anchored::wordsStartingWith(t, labels);
}

std::vector<int32_t> planSalary(const ScanText& t)
{
    static const Keywords labels{u"salary", u"pay", u"compensation", u"gehalt", u"verg", u"honorar", u"brutto", u"netto"};
    return anchored::wordsStartingWith(t, labels);
}

const std::vector<StrictPattern>& strictPatterns()
{
    static const std::vector<StrictPattern> list = [] {
        struct Source {
            Category category;
            const char* name;
            anchored::Planner plan;
            std::u16string expression;
        };
        const Source sources[] = {
            {Category::organization, "employer", planEmployer,
             uR"re((?<!\w)(?i:employer|customer|vendor|company|carrier|auftraggeber|firma|kunde|lieferant|spedition|arbeitgeber)\h*[:=]\h*()re" +
                 kCompanyWord + uR"re((?:\h+(?:&\h+)?)re" + kCompanyWord + u"){0,4})"},
            {Category::organization, "camelCase", planCamelCase, uR"re((?<!\w)([\p{Lu}][\p{Ll}]{1,18}\p{Lu}[\p{L}\p{N}]{1,32})(?!\w))re"},
            {Category::person, "nameSequence", planNameSequence,
             uR"re((?<![\w@])((?:\p{Lu}\.|\p{Lu}[\p{Ll}\p{M}][\p{L}\p{M}\u2019'-]{0,40})(?:(?:\h+(?:(?:da|de|del|der|di|la|van|von|zu)\h+){0,3})(?:\p{Lu}\.|\p{Lu}[\p{Ll}\p{M}][\p{L}\p{M}\u2019'-]{0,40})){1,4})(?![\w@]))re"},
            {Category::person, "greeting", planGreeting,
             uR"re((?<!\w)(?i:hello|hi|dear|hallo|liebe[rn]?|moin|ask|contact|notify|frag|informiere|ansprechpartnerin|recipient|empf\u00e4ngerin?)\h*[:,]?\h+()re" +
                 kNameWord + uR"re()(?!\w))re"},
            {Category::person, "closingLine", planClosingLine,
             uR"re((?im:(?:thanks|regards|cheers|danke|gru\u00df|gr\u00fc\u00dfe|lg|vg)[,!]?\h*\R\h*)()re" + kNameWord +
                 uR"re()(?=[,\h|!]|$|\R))re"},
            {Category::address, "houseNumber", planHouseNumber,
             uR"re((?<!\w)(\d{1,5}[a-z]?\h+(?:)re" + kNameWord +
                 uR"re(\h+){1,4}(?i:road|rd|street|st|lane|ln|avenue|ave|drive|dr|way|court|close|square|boulevard)\b(?:,?\h+)re" +
                 kNameWord + u"){0,2})"},
            {Category::address, "street", planStreet,
             uR"re((?<!\w)((?:)re" + kNameWord +
                 uR"re(\h+){0,2}\p{Lu}[\p{L}-]{1,42}(?i:stra\u00dfe|strasse|str\.|weg|allee|gasse|platz|ring|damm|ufer)\h+\d{1,5}[a-z]?(?:,?\h+\d{4,5}\h+)re" +
                 kNameWord + u")?)"},
            {Category::identifier, "codeIdentifier", planCodeIdentifier,
             uR"re((?<![\w@])([A-Z]{2,10}[-/][A-Z0-9]{0,6}\d{2,12}(?:[-/][A-Z0-9]{1,10}){0,3})(?!\w))re"},
            {Category::identifier, "reference", planReference,
             uR"re((?<!\w)(?i:account|reference|claim|shipment|booking|contract|personnel|ticket|tracking|auftrag|konto|vertrag|sendung|buchung|vorgang|referenz)(?i:snr\.?|snummer|nummer|\h+(?:number|ref|no\.?|id))?\h*[:=#-]?\h*([A-Z0-9-]{0,8}\d{3,18}[A-Z0-9/-]{0,12})(?!\w))re"},
            {Category::amount, "salary", planSalary,
             uR"re((?<!\w)(?i:salary|pay|compensation|gehalt|verg\u00fctung|honorar|brutto|netto)\h+(?:(?i:is|of|to|von|auf|betr\u00e4gt)\h+)?(\d{2,9}(?:[.,]\d{1,3}){0,2}[kK]?)(?![\w%]))re"},
        };
        std::vector<StrictPattern> compiled;
        for (const Source& source : sources) {
            auto expression = text::compileBuiltin(source.expression);
            const icu::RegexPattern* pattern = expression.get();
            compiled.push_back({source.category, std::move(expression), {source.name, pattern, source.plan}});
        }
        return compiled;
    }();
    return list;
}

std::optional<Category> categoryOf(NameKind kind)
{
    switch (kind) {
    case NameKind::person: return Category::person;
    case NameKind::organization: return Category::organization;
    case NameKind::place: return Category::address;
    }
    return std::nullopt;
}

} // namespace

std::vector<anchored::AnchoredPattern> patterns()
{
    std::vector<anchored::AnchoredPattern> out;
    for (const StrictPattern& p : strictPatterns()) out.push_back(p.expression);
    return out;
}

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled, const NameTagger& tagger,
                                     anchored::ScanMode mode)
{
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    const text::Graphemes g(text);
    auto keep = [&](TextRange r, Category category) {
        if (r.length >= 2 && r.location >= 0 && r.end() <= int32_t(text.size()) && g.isAligned(r))
            out.push_back(RedactionCandidate::automatic(r, category, Evidence::strict));
    };

    const anchored::ScanText scan(text);
    for (const StrictPattern& pattern : strictPatterns()) {
        if (!enabled.contains(pattern.category)) continue;
        anchored::forEachMatch(pattern.expression, scan, mode, [&](icu::RegexMatcher& m) {
            if (auto r = text::groupRange(m, 1)) keep(*r, pattern.category);
            return true;
        });
    }

    if (enabled.contains(Category::person) || enabled.contains(Category::address) ||
        enabled.contains(Category::organization)) {
        for (const NamedToken& token : tagger.tag(text)) {
            const auto category = categoryOf(token.kind);
            if (category && enabled.contains(*category)) keep(token.range, *category);
        }
    }
    return out;
}

} // namespace hushmark::StrictDetection
