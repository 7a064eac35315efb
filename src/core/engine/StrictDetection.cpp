#include "engine/StrictDetection.h"

#include "engine/Text.h"

#include <optional>
#include <string>
#include <utility>

namespace hushmark::StrictDetection {

namespace {

using Evidence = RedactionCandidate::Evidence;

struct StrictPattern {
    Category category;
    std::unique_ptr<icu::RegexPattern> expression;  // group 1 is the reported text
};

// A company word, and a name word (an initial, or a capitalised word that may hold
// marks, apostrophes and hyphens).
const std::u16string kCompanyWord = uR"re([\p{Lu}\d][\p{L}\p{N}&.+-]{1,39})re";
const std::u16string kNameWord = uR"re((?:\p{Lu}\.|\p{Lu}[\p{Ll}\p{M}][\p{L}\p{M}\u2019'-]{0,40}))re";

const std::vector<StrictPattern>& patterns()
{
    static const std::vector<StrictPattern> list = [] {
        const std::pair<Category, std::u16string> sources[] = {
            {Category::organization,
             uR"re((?<!\w)(?i:employer|customer|vendor|company|carrier|auftraggeber|firma|kunde|lieferant|spedition|arbeitgeber)\h*[:=]\h*()re" +
                 kCompanyWord + uR"re((?:\h+(?:&\h+)?)re" + kCompanyWord + u"){0,4})"},
            {Category::organization, uR"re((?<!\w)([\p{Lu}][\p{Ll}]{1,18}\p{Lu}[\p{L}\p{N}]{1,32})(?!\w))re"},
            {Category::person,
             uR"re((?<![\w@])((?:\p{Lu}\.|\p{Lu}[\p{Ll}\p{M}][\p{L}\p{M}\u2019'-]{0,40})(?:(?:\h+(?:(?:da|de|del|der|di|la|van|von|zu)\h+){0,3})(?:\p{Lu}\.|\p{Lu}[\p{Ll}\p{M}][\p{L}\p{M}\u2019'-]{0,40})){1,4})(?![\w@]))re"},
            {Category::person,
             uR"re((?<!\w)(?i:hello|hi|dear|hallo|liebe[rn]?|moin|ask|contact|notify|frag|informiere|ansprechpartnerin|recipient|empf\u00e4ngerin?)\h*[:,]?\h+()re" +
                 kNameWord + uR"re()(?!\w))re"},
            {Category::person,
             uR"re((?im:(?:thanks|regards|cheers|danke|gru\u00df|gr\u00fc\u00dfe|lg|vg)[,!]?\h*\R\h*)()re" + kNameWord +
                 uR"re()(?=[,\h|!]|$|\R))re"},
            {Category::address,
             uR"re((?<!\w)(\d{1,5}[a-z]?\h+(?:)re" + kNameWord +
                 uR"re(\h+){1,4}(?i:road|rd|street|st|lane|ln|avenue|ave|drive|dr|way|court|close|square|boulevard)\b(?:,?\h+)re" +
                 kNameWord + u"){0,2})"},
            {Category::address,
             uR"re((?<!\w)((?:)re" + kNameWord +
                 uR"re(\h+){0,2}\p{Lu}[\p{L}-]{1,42}(?i:stra\u00dfe|strasse|str\.|weg|allee|gasse|platz|ring|damm|ufer)\h+\d{1,5}[a-z]?(?:,?\h+\d{4,5}\h+)re" +
                 kNameWord + u")?)"},
            {Category::identifier,
             uR"re((?<![\w@])([A-Z]{2,10}[-/][A-Z0-9]{0,6}\d{2,12}(?:[-/][A-Z0-9]{1,10}){0,3})(?!\w))re"},
            {Category::identifier,
             uR"re((?<!\w)(?i:account|reference|claim|shipment|booking|contract|personnel|ticket|tracking|auftrag|konto|vertrag|sendung|buchung|vorgang|referenz)(?i:snr\.?|snummer|nummer|\h+(?:number|ref|no\.?|id))?\h*[:=#-]?\h*([A-Z0-9-]{0,8}\d{3,18}[A-Z0-9/-]{0,12})(?!\w))re"},
            {Category::amount,
             uR"re((?<!\w)(?i:salary|pay|compensation|gehalt|verg\u00fctung|honorar|brutto|netto)\h+(?:(?i:is|of|to|von|auf|betr\u00e4gt)\h+)?(\d{2,9}(?:[.,]\d{1,3}){0,2}[kK]?)(?![\w%]))re"},
        };
        std::vector<StrictPattern> compiled;
        for (const auto& [category, source] : sources)
            compiled.push_back({category, text::compileBuiltin(source)});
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

std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled, const NameTagger& tagger)
{
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    const text::Graphemes g(text);
    auto keep = [&](TextRange r, Category category) {
        if (r.length >= 2 && r.location >= 0 && r.end() <= int32_t(text.size()) && g.isAligned(r))
            out.push_back(RedactionCandidate::automatic(r, category, Evidence::strict));
    };

    for (const StrictPattern& pattern : patterns()) {
        if (!enabled.contains(pattern.category)) continue;
        text::forEachMatch(*pattern.expression, text, [&](icu::RegexMatcher& m) {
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
