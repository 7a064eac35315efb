/*
 * Finds names, companies, addresses, identifiers and amounts in a text by pairing regular
 * expressions with planners, and adds what a name tagger reports. A planner walks the TextIndex
 * and lists the places where its expression could start; scan::forEachMatch then takes the
 * expression, its planner and the index, and group 1 of a match becomes a candidate. Planners may
 * list too many starts but must not miss one, so an expression and its planner have to change
 * together. The compiled table is built on the first call and shared by later ones. Patterns and
 * tagger tokens pass through the same range check before they are reported.
 */
#include "core/engine/StrictDetection.h"

#include "core/engine/FoldedKeywords.h"
#include "core/engine/PatternScan.h"
#include "core/engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

namespace hushmark::StrictDetection {

namespace {

using Evidence = RedactionCandidate::Evidence;

// One row of the compiled table: the category decides whether find() runs the expression at all.
struct StrictPattern {
    Category category;
    // Owns the pattern that `expression` refers to by raw pointer. Moving a row, as when the
    // vector grows, moves the unique_ptr but not the pattern, so that pointer stays valid.
    std::unique_ptr<icu::RegexPattern> compiled;
    scan::PlannedPattern expression;  // group 1 is the reported text
};

// Two to forty characters, the first a capital or a digit. The fragment has no group of its own,
// so splicing it into an expression leaves the number of group 1 unchanged.
const std::u16string kCompanyWord = uR"re([\p{Lu}\d][\p{L}\p{N}&.+-]{1,39})re";
const std::u16string kNameWord = uR"re((?:\p{Lu}\.|\p{Lu}[\p{Ll}\p{M}][\p{L}\p{M}\u2019'-]{0,40}))re";

// ---- Where the expressions can match ----
// Each planner lists a superset of the positions where its expression can start.

using scan::Plan;
using scan::TextIndex;
using scan::Vocabulary;

// Needs pos inside the text. If pos falls on the second half of a surrogate pair, U16_GET still
// gives the whole character.
UChar32 codePointAt(std::u16string_view text, int32_t pos)
{
    UChar32 c;
    U16_GET(text.data(), 0, pos, int32_t(text.size()), c);
    return c;
}

// The mask may join several U_GC_*_MASK bits; one category in common is enough.
bool isGeneralCategory(UChar32 c, uint32_t mask)
{
    return (U_GET_GC_MASK(c) & mask) != 0;
}

// Takes positions outside the text and answers false, so planners can pass the index at which a
// loop ran off the end. Title case letters do not count, just as \p{Lu} leaves them out.
bool isCapital(std::u16string_view text, int32_t pos)
{
    return pos >= 0 && pos < int32_t(text.size()) && isGeneralCategory(codePointAt(text, pos), U_GC_LU_MASK);
}

// No letter, mark, decimal digit or "_" before pos: what every \w look-behind needs.
bool mayFollow(std::u16string_view text, int32_t pos)
{
    if (pos == 0) return true;
    UChar32 c;
    // Reads the whole character before pos, so a letter outside the BMP is judged as a letter and
    // not as a lone surrogate.
    U16_PREV(text.data(), 0, pos, c);
    // ICU's \w takes in more, such as other connector punctuation. Passing those places is
    // harmless, since the expression's own look-behind refuses them.
    return !(isGeneralCategory(c, U_GC_L_MASK | U_GC_M_MASK | U_GC_ND_MASK) || c == u'_');
}

// Starts of runs of decimal digits (\d: any script).
std::vector<int32_t> digitRunStarts(std::u16string_view text)
{
    std::vector<int32_t> starts;
    bool afterDigit = false;
    for (const text::CodePoint p : text::codePoints(text)) {
        const UChar32 c = p.value;
        const bool digit = c < 0x80 ? (c >= u'0' && c <= u'9') : u_charType(c) == U_DECIMAL_DIGIT_NUMBER;
        // Only the first digit of a run counts: "a12 b3" gives 1 and 5. Digits of different
        // scripts side by side form one run.
        if (digit && !afterDigit) starts.push_back(p.start);
        afterDigit = digit;
    }
    return starts;
}

// Every keyword is followed in its expression by blanks or a sign, so it is a word's key.
Plan planEmployer(const TextIndex& index)
{
    // These words mirror the alternatives in the "employer" expression. A label added there must
    // be added here too, or its matches may never be tried.
    static const Vocabulary labels{u"employer", u"customer", u"vendor",    u"company",   u"carrier",   u"auftraggeber",
                                   u"firma",    u"kunde",    u"lieferant", u"spedition", u"arbeitgeber"};
    return scan::labelsBefore(index, labels, 1, u":=");
}

// A capital, one to eighteen small letters, then a capital.
Plan planCamelCase(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    const int32_t n = index.length();
    std::vector<int32_t> starts;
    for (const TextIndex::Word& w : index.words()) {
        if (!isCapital(text, w.start)) continue;
        int32_t i = w.start;
        U16_FWD_1(text.data(), i, n);
        int small = 0;
        // Counts all the small letters, even past eighteen. The expression needs a capital right
        // after them, so a longer run cannot match by giving letters back.
        while (i < n && isGeneralCategory(codePointAt(text, i), U_GC_LL_MASK)) {
            U16_FWD_1(text.data(), i, n);
            ++small;
        }
        // "McDonald" passes with one small letter before the "D"; "Donald" fails because no
        // capital follows. What comes after the second capital is left to the expression.
        if (small >= 1 && small <= 18 && isCapital(text, i)) starts.push_back(w.start);
    }
    return Plan::at(std::move(starts));
}

// The same characters as the repeated class at the end of kNameWord; if this set were narrower,
// planNameSequence would stop inside a name and miss it.
bool isNameWordUnit(UChar32 c)
{
    return isGeneralCategory(c, U_GC_L_MASK | U_GC_M_MASK) || c == u'\u2019' || c == u'\'' || c == u'-';
}

// A name word (an initial, or a capital, a small letter or mark and more name
// characters), blanks, then a capital or a particle.
Plan planNameSequence(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    const int32_t n = index.length();
    std::vector<int32_t> starts;
    for (const TextIndex::Word& w : index.words()) {
        if (!isCapital(text, w.start)) continue;
        int32_t i = w.start;
        U16_FWD_1(text.data(), i, n);
        // A capital that ends the text can open no sequence, and codePointAt below needs a
        // position inside the text.
        if (i >= n) continue;
        if (text[size_t(i)] == u'.') {
            ++i;
        } else {
            // The second character must be a small letter or mark, as in kNameWord, so words in
            // full capitals are passed over.
            if (!isGeneralCategory(codePointAt(text, i), U_GC_LL_MASK | U_GC_M_MASK)) continue;
            while (i < n && isNameWordUnit(codePointAt(text, i))) U16_FWD_1(text.data(), i, n);
        }
        if (!scan::isHorizontalSpace(index.at(i))) continue;
        while (scan::isHorizontalSpace(index.at(i))) ++i;
        const char16_t u = index.at(i);
        // The four small letters are the first letters of the particles the expression allows (da,
        // de, la, van, zu and so on). "Anna van Dyk" passes on the "v"; so does "Anna liest" on
        // the "l", which the expression then rejects.
        if (u == u'd' || u == u'l' || u == u'v' || u == u'z' || isCapital(text, i)) starts.push_back(w.start);
    }
    return Plan::at(std::move(starts));
}

Plan planGreeting(const TextIndex& index)
{
    // Word beginnings, not whole words: "liebe" also covers "lieber" and "lieben", and "empf"
    // leaves the umlaut and the ending to the expression.
    static const Vocabulary words{u"hello", u"hi",         u"dear",  u"hallo",  u"liebe",
                                  u"moin",  u"ask",        u"contact", u"notify", u"frag",
                                  u"informiere", u"ansprechpartnerin", u"recipient", u"empf"};
    return scan::wordsBeginningWith(index, words);
}

// The closing word ends, perhaps after "," or "!" and blanks, before a line break. The
// expression has no look-behind: the word may close a longer one.
Plan planClosingLine(const TextIndex& index)
{
    // Compared after case folding, which turns "ß" into "ss": "gruss" stands for the expression's
    // "gruß".
    static const scan::Keywords words{u"thanks", u"regards", u"cheers", u"danke", u"gruss", u"gr\u00fcsse", u"lg", u"vg"};
    constexpr int32_t kLongestWord = 16;  // in UTF-16 units, with room for folding
    const std::u16string_view text = index.text();
    std::vector<int32_t> starts;
    // Adds each start from which a closing word runs exactly up to `end`. The search goes forward
    // from every position in the window, as a folded word's length can differ from its length in
    // the text: "gruß" has four units, "gruss" five.
    auto endingAt = [&](int32_t end) {
        if (!words.mayEndBefore(text, end)) return;
        for (int32_t p = std::max(0, end - kLongestWord); p < end; ++p)
            words.forEachEnd(text, p, [&](int32_t e) {
                if (e == end) starts.push_back(p);
            });
    };
    for (int32_t j : index.lineBreaks()) {
        // Blanks before the break are skipped, as the expression allows \h* there. The loop relies
        // on index.at() giving a non-blank before the start of the text.
        int32_t end = j;
        while (scan::isHorizontalSpace(index.at(end - 1))) --end;
        endingAt(end);
        // For "Thanks," before a break at 7, the first try ends at the comma and finds no word;
        // this one ends at 6 and finds "Thanks" at 0.
        if (index.at(end - 1) == u',' || index.at(end - 1) == u'!') endingAt(end - 1);
    }
    return Plan::at(std::move(starts));
}

// One to five digits, perhaps a small letter, blanks and a capital.
Plan planHouseNumber(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    const int32_t n = index.length();
    std::vector<int32_t> starts;
    for (int32_t p : digitRunStarts(text)) {
        // A run after a letter or "_" is refused by the look-behind, and so is a start further
        // inside a run.
        if (!mayFollow(text, p)) continue;
        int32_t i = p;
        int digits = 0;
        while (i < n && u_charType(codePointAt(text, i)) == U_DECIMAL_DIGIT_NUMBER) {
            U16_FWD_1(text.data(), i, n);
            ++digits;
        }
        // With six digits or more no match can begin at the run's start, since a blank or one
        // small letter must follow at most five.
        if (digits > 5) continue;
        if (index.at(i) >= u'a' && index.at(i) <= u'z') ++i;
        if (!scan::isHorizontalSpace(index.at(i))) continue;
        while (scan::isHorizontalSpace(index.at(i))) ++i;
        // In "12a Baker Street" the two digits, the "a" and the blank lead to "B", so 0 is kept.
        // The street type at the end is not looked for here.
        if (isCapital(text, i)) starts.push_back(p);
    }
    return Plan::at(std::move(starts));
}

// The street word ends in one of the street words right before the blanks before the
// house number; the match starts at a capital in that word's run or in one of the two
// runs before it.
Plan planStreet(const TextIndex& index)
{
    // Folded like the closing words, so "strasse" also stands for "straße".
    static const scan::Keywords streets{u"strasse", u"str.", u"weg",   u"allee", u"gasse",
                                        u"platz",   u"ring", u"damm", u"ufer"};
    constexpr int32_t kLongestWord = 16;  // in UTF-16 units, with room for folding
    constexpr int kRuns = 3;
    const std::u16string_view text = index.text();
    auto blankBefore = [&](int32_t pos) { return scan::isHorizontalSpace(index.at(pos - 1)); };
    std::vector<int32_t> starts;
    for (int32_t digit : digitRunStarts(text)) {
        int32_t end = digit;
        while (blankBefore(end)) --end;
        // Without a blank before the digits, as in "B12", there is no street word to look for.
        if (end == digit || !streets.mayEndBefore(text, end)) continue;
        for (int32_t p = std::max(0, end - kLongestWord); p < end; ++p) {
            bool found = false;
            // A keyword starting at p counts only if it ends right at the blanks; one that stops
            // earlier is followed by more of the word.
            streets.forEachEnd(text, p, [&](int32_t e) { found = found || e == end; });
            if (!found || p == 0) continue;
            int32_t before = p;
            UChar32 c;
            U16_PREV(text.data(), 0, before, c);
            // The street word must close a longer word: "Hauptstr. 5" goes on, while "Am Ring 5"
            // stops here because a blank stands before "Ring".
            if (!(isGeneralCategory(c, U_GC_L_MASK) || c == u'-')) continue;
            int32_t runEnd = p;
            // For "Alte Neue Hauptstr. 12" the runs [10, 15), [5, 9) and [0, 4) give the starts
            // 10, 5 and 0. Starts thus come in descending order, and nearby house numbers can add
            // the same one twice.
            for (int run = 0; run < kRuns && runEnd > 0; ++run) {
                int32_t start = runEnd;
                while (start > 0 && !blankBefore(start) && !scan::isLineBreak(text[size_t(start - 1)])) --start;
                for (const text::CodePoint c : text::codePoints(text.substr(size_t(start), size_t(runEnd - start)))) {
                    const int32_t i = start + c.start;
                    // Capitals inside a run count too, as a run may open with punctuation:
                    // "(Hauptstr. 5" starts at the "H".
                    if (isCapital(text, i) && mayFollow(text, i)) starts.push_back(i);
                }
                // The run began at the text's start or after a line break, which the expression's
                // \h+ cannot cross.
                if (!blankBefore(start)) break;
                runEnd = start;
                while (blankBefore(runEnd)) --runEnd;
            }
        }
    }
    return Plan::at(std::move(starts));
}

bool isAsciiCapital(char16_t u)
{
    return u >= u'A' && u <= u'Z';
}

// Two to ten capitals, then "-" or "/".
Plan planCodeIdentifier(const TextIndex& index)
{
    const std::u16string_view text = index.text();
    std::vector<int32_t> starts;
    // Begins at 2 because two capitals must come before the sign.
    for (int32_t j = 2; j < index.length(); ++j) {
        if (text[size_t(j)] != u'-' && text[size_t(j)] != u'/') continue;
        int32_t start = j;
        while (start > 0 && isAsciiCapital(text[size_t(start - 1)])) --start;
        // In "AB-CD-12" both 0 and 3 are kept: the expression fails at "AB", as no digits follow
        // "CD" directly, and matches "CD-12" from 3. The "@" its look-behind also refuses is not
        // tested here.
        if (j - start >= 2 && j - start <= 10 && mayFollow(text, start)) starts.push_back(start);
    }
    return Plan::at(std::move(starts));
}

// The label may run on into "nummer" or "snr" within its word.
Plan planReference(const TextIndex& index)
{
    static const Vocabulary labels{u"account", u"reference", u"claim",   u"shipment", u"booking", u"contract",
                                   u"personnel", u"ticket",  u"tracking", u"auftrag", u"konto",   u"vertrag",
                                   u"sendung", u"buchung",   u"vorgang", u"referenz"};
    return scan::wordsBeginningWith(index, labels);
}

Plan planSalary(const TextIndex& index)
{
    static const Vocabulary labels{u"salary",  u"pay",    u"compensation", u"gehalt",
                                   u"verg\u00fctung", u"honorar", u"brutto", u"netto"};
    // The expression wants blanks right after the label, so unlike in planReference the label
    // cannot run on into a longer word.
    return scan::wordsIn(index, labels);
}

const std::vector<StrictPattern>& strictPatterns()
{
    // Built once, on the first call, and kept until the program ends, so the references and
    // pattern pointers handed out stay valid meanwhile.
    static const std::vector<StrictPattern> list = [] {
        struct Source {
            Category category;
            const char* name;
            scan::Planner plan;
            std::u16string expression;
        };
        // Group 1 is what gets reported, so words that merely introduce a match stay outside it:
        // "Customer: Acme & Sons" yields "Acme & Sons". Where a fragment is spliced in, the group
        // often opens in one literal and closes in a later one. Row order is also the order in
        // which find() adds candidates.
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
            // Taken before the unique_ptr is moved into the row, after which `expression` is null.
            const icu::RegexPattern* pattern = expression.get();
            compiled.push_back({source.category, std::move(expression), {source.name, pattern, source.plan}});
        }
        return compiled;
    }();
    return list;
}

// Must cover the same categories as the test before the tagger call in find(). A kind outside the
// three cases gives no category, and its token is dropped.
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

// Candidates come pattern by pattern, then from the tagger. They are neither sorted nor merged, so
// the same text can appear more than once, for example from an expression and from the tagger.
std::vector<RedactionCandidate> find(const scan::TextIndex& index, CategorySet enabled, const NameTagger& tagger,
                                     scan::ScanMode mode)
{
    const std::u16string_view text = index.text();
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    const text::Graphemes g(text);
    // The bounds are tested before isAligned, so the graphemes are not asked about a range outside
    // the text. Single units and ranges that would cut a user-visible character are dropped.
    auto keep = [&](TextRange r, Category category) {
        if (r.length >= 2 && r.location >= 0 && r.end() <= int32_t(text.size()) && g.isAligned(r))
            out.push_back(RedactionCandidate::automatic(r, category, Evidence::strict));
    };

    for (const StrictPattern& pattern : strictPatterns()) {
        if (!enabled.contains(pattern.category)) continue;
        scan::forEachMatch(pattern.expression, index, mode, [&](icu::RegexMatcher& m) {
            // For "Dear Anna" this keeps the range at 5 of length 4, not the whole match.
            if (auto r = text::groupRange(m, 1)) keep(*r, pattern.category);
        });
    }

    // The tagger is run only if a category that categoryOf can return is enabled; a new mapping
    // there needs its category here.
    if (enabled.contains(Category::person) || enabled.contains(Category::address) ||
        enabled.contains(Category::organization)) {
        for (const NamedToken& token : tagger.tag(text)) {
            const auto category = categoryOf(token.kind);
            // The tagger is not told which categories are enabled, so its tokens are filtered
            // again one by one.
            if (category && enabled.contains(*category)) keep(token.range, *category);
        }
    }
    return out;
}

// Builds an index for this one call; a caller that already has one can pass it to the other
// overload instead.
std::vector<RedactionCandidate> find(std::u16string_view text, CategorySet enabled, const NameTagger& tagger,
                                     scan::ScanMode mode)
{
    const scan::TextIndex index(text);
    return find(index, enabled, tagger, mode);
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    // The copies point to patterns owned by the static list, so they stay usable after this vector
    // is gone.
    std::vector<scan::PlannedPattern> out;
    for (const StrictPattern& p : strictPatterns()) out.push_back(p.expression);
    return out;
}

} // namespace hushmark::StrictDetection
