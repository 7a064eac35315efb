#include "engine/RedactionNames.h"

#include "engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <optional>
#include <string>
#include <unordered_set>

namespace hushmark::RedactionNames {

namespace {

using Evidence = RedactionCandidate::Evidence;

const std::u16string kTitle =
    uR"re((?i:(?:frau|herrn?|mr\.?|mrs\.?|ms\.?|miss|dr\.?|prof\.?|professor)\h+))re";

const std::u16string kNameWord =
    uR"re((?=\p{Lu}[\p{L}\p{M}'\u2019.])(?:\p{Lu}\.|\p{Lu}[\p{L}\p{M}]*(?:[-'\u2019]\p{L}[\p{L}\p{M}]*)*))re";
const std::u16string kParticle = uR"re((?:von|van|de|da|del|den|der|di|du|la|le|zu|zur|zum))re";

// One to four words, up to two lower-case particles between words.
const std::u16string kNameOneToFour =
    kNameWord + u"(?:(?:\\h+" + kParticle + u"){0,2}\\h+" + kNameWord + u"){0,3}";
// Two to four words: the second word is mandatory.
const std::u16string kNameTwoToFour = kNameWord + u"(?:\\h+" + kParticle + u"){0,2}\\h+" + kNameWord +
                                      u"(?:(?:\\h+" + kParticle + u"){0,2}\\h+" + kNameWord + u"){0,2}";

const std::u16string kRoleWords =
    uR"re((?i:employee|candidate|applicant|customer|client|tenant|bewerber(?:in)?|mitarbeiter(?:in)?|kandidat(?:in)?))re";

// The context expressions, in the order find() runs them; group 1 is the name.
const std::vector<std::unique_ptr<icu::RegexPattern>>& contextPatterns()
{
    static const std::vector<std::unique_ptr<icu::RegexPattern>> patterns = [] {
        const std::u16string sources[] = {
            // labeled
            uR"re((?<![\p{L}\p{M}\p{N}_])(?i:(?:full\h+|first\h+|last\h+|employee\h+|customer\h+|patient\h+)?name|employee|customer|client|candidate|patient|attn\.?|contact(?:\h+person)?|(?:vollst\u00e4ndiger\h+|voller\h+)?name|vorname|nachname|mitarbeiter(?:in)?|kunde|kundin|patient(?:in)?|ansprechpartner(?:in)?|kontakt|z\.\h*hd\.)\h*[:=]\h*(?:(?i:(?:frau|herrn?|mr\.?|mrs\.?|ms\.?|miss|dr\.?|prof\.?|professor)\h+)){0,3}()re" +
                kNameOneToFour + u")",
            // titled
            uR"re((?<![\p{L}\p{M}\p{N}_])(?:)re" + kTitle + u"){1,3}(" + kNameOneToFour + u")",
            // mentioned
            uR"re((?<![\p{L}\p{M}\p{N}_])(?i:(?:(?:spoke|talked|met)\h+(?:with|to)\h+|(?:met|called|emailed|contacted)\h+|(?:habe|hat|haben)\h+(?:gestern\h+)?mit\h+))()re" +
                kNameTwoToFour + u")",
            // roleAndName
            uR"re((?<![\p{L}\p{M}\p{N}_]))re" + kRoleWords + uR"re(\h+(?:)re" + kTitle + u"){0,3}(" +
                kNameTwoToFour + u")",
            // greeting: the name must end the line or be followed by a comma
            uR"re((?m)^\h*(?i:dear|hello|hi|hallo|guten\h+tag)\h+(?:)re" + kTitle + u"){0,3}(" +
                kNameTwoToFour + uR"re()(?=,|\h*$))re",
            // contactSentence
            uR"re((?<![\p{L}\p{M}\p{N}_])(?i:(?:(?:your|our|the)\h+)?contact(?:\h+at(?:\h+[a-z][a-z-]{0,20}){1,5})?\h+is|(?:ihr\h+|unser\h+)?ansprechpartner(?:in)?\h+ist)\h+(?:)re" +
                kTitle + u"){0,3}(" + kNameTwoToFour + u")",
            // assignedPerson
            uR"re((?m)(?:^|[.!?])\h*()re" + kNameTwoToFour +
                uR"re()(?=\h+(?i:will\h+(?:sign|collect|deliver|attend)|can\h+start|wird\h+(?:unterschreiben|abholen|liefern))))re",
        };
        std::vector<std::unique_ptr<icu::RegexPattern>> compiled;
        for (const auto& source : sources) compiled.push_back(text::compileBuiltin(source));
        return compiled;
    }();
    return patterns;
}

const icu::RegexPattern& signOffPattern()
{
    static const auto pattern = text::compileBuiltin(
        uR"re((?i)^(?:(?:viele|beste|liebe|freundliche|herzliche)\h+gr(?:\u00fc|ue)(?:\u00df|ss)e|(?:best|kind|warm)\h+regards)\b)re");
    return *pattern;
}

const icu::RegexPattern& titlePrefixPattern()
{
    static const auto pattern = text::compileBuiltin(u"^(?:(?:" + kRoleWords +
                                                     uR"re(|(?i:dear|hello|hi|hallo))\h+)?(?:)re" + kTitle +
                                                     u"){0,3}");
    return *pattern;
}

// Words that cannot belong to a name: a name is cut before the first of them.
const std::unordered_set<std::u16string>& nonNames()
{
    static const std::unordered_set<std::u16string> words = {
        u"and", u"bic", u"company", u"corporation", u"date", u"dob", u"dr", u"email", u"employee", u"fax",
        u"firstname", u"frau", u"herr", u"herrn", u"ich", u"ihr", u"ihre", u"ihrer", u"ihren", u"miss",
        u"mr", u"mrs", u"ms", u"prof", u"professor", u"gmbh", u"iban", u"id", u"inc", u"lastname",
        u"limited", u"ltd", u"name", u"phone", u"she", u"sie", u"street", u"tel", u"you", u"your",
        u"address", u"adresse", u"anschrift", u"danke", u"datum", u"e-mail", u"geburtstag",
        u"gesch\u00e4ftsf\u00fchrer", u"telefon", u"kundennummer", u"personalnummer", u"rechnung",
        u"invoice", u"stra\u00dfe", u"strasse", u"unbekannt", u"unknown"};
    return words;
}

bool isPunctuation(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0;
}

// The word trimmed of punctuation scalars at both ends.
std::u16string_view trimPunctuation(std::u16string_view word)
{
    int32_t start = 0;
    int32_t end = int32_t(word.size());
    while (start < end) {
        int32_t i = start;
        UChar32 c;
        U16_NEXT(word.data(), i, end, c);
        if (!isPunctuation(c)) break;
        start = i;
    }
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U16_PREV(word.data(), start, i, c);
        if (!isPunctuation(c)) break;
        end = i;
    }
    return word.substr(size_t(start), size_t(end - start));
}

// A character counts as white space when its first scalar does.
bool clusterIsWhiteSpace(std::u16string_view text, TextRange cluster)
{
    UChar32 c;
    U16_GET(text.data(), 0, cluster.location, int32_t(text.size()), c);
    return text::isWhiteSpace(c);
}

// The first length of the pattern's match at the start of s, if it matches there.
std::optional<int32_t> prefixMatch(const icu::RegexPattern& pattern, std::u16string_view s)
{
    std::optional<int32_t> length;
    text::forEachMatch(pattern, s, [&](icu::RegexMatcher& m) {
        auto r = text::groupRange(m);
        if (r && r->location == 0) length = r->length;
        return false;
    });
    return length;
}

// Cleans a raw name hit: rejects sign-off phrases, strips leading titles and role or
// greeting words, and cuts the name before the first word that cannot be a name.
std::optional<TextRange> refined(TextRange range, std::u16string_view text, const text::Graphemes& g)
{
    const int32_t n = int32_t(text.size());
    const int32_t windowLength = std::min(40, n - range.location);
    if (prefixMatch(signOffPattern(), text.substr(size_t(range.location), size_t(windowLength))))
        return std::nullopt;

    const int32_t p = prefixMatch(titlePrefixPattern(), text::slice(text, range)).value_or(0);
    const int32_t restStart = range.location + p;
    const int32_t restEnd = range.end();

    // Walk the words of the rest (split at white-space characters), stopping at the
    // first one that cannot belong to a name.
    int32_t keptEnd = -1;
    int32_t pos = restStart;
    while (pos < restEnd) {
        TextRange cluster = g.clusterAt(pos);
        if (clusterIsWhiteSpace(text, cluster)) {
            pos = cluster.end();
            continue;
        }
        const int32_t wordStart = pos;
        while (pos < restEnd) {
            cluster = g.clusterAt(pos);
            if (clusterIsWhiteSpace(text, cluster)) break;
            pos = std::min(cluster.end(), restEnd);
        }
        const std::u16string word = text::lower(text.substr(size_t(wordStart), size_t(pos - wordStart)));
        if (nonNames().count(std::u16string(trimPunctuation(word)))) break;
        keptEnd = pos;
    }
    if (keptEnd < 0) return std::nullopt;
    return TextRange{restStart, keptEnd - restStart};
}

// Tagged personal names, with a language hint for every English or German line.
std::vector<TextRange> recognized(std::u16string_view text, const NameTagger& tagger, const text::Graphemes& g)
{
    std::vector<TextRange> out;
    const std::vector<LanguageHint> hints = LanguageRecognition::lineHints(text);
    for (const NamedToken& token : tagger.tag(text, hints)) {
        if (token.kind != NameKind::person) continue;
        if (token.range.location < 0 || token.range.length < 1 || token.range.end() > int32_t(text.size()))
            continue;
        if (auto r = refined(token.range, text, g)) out.push_back(*r);
    }
    return out;
}

} // namespace

std::vector<RedactionCandidate> find(std::u16string_view text, const NameTagger& tagger)
{
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    const text::Graphemes g(text);
    auto add = [&](TextRange r, Evidence evidence) {
        // A name that ends before a joiner or a modifier keeps the whole character.
        out.push_back(RedactionCandidate::automatic(g.widen(r), Category::person, evidence));
    };
    for (const auto& pattern : contextPatterns()) {
        text::forEachMatch(*pattern, text, [&](icu::RegexMatcher& m) {
            if (auto group = text::groupRange(m, 1))
                if (auto r = refined(*group, text, g)) add(*r, Evidence::contextual);
            return true;
        });
    }
    for (TextRange r : recognized(text, tagger, g)) add(r, Evidence::linguistic);
    return out;
}

} // namespace hushmark::RedactionNames
