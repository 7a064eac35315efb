/*
 * Decides whether a user's term is acceptable and finds its hits by setting the term between two
 * fixed pieces of a regular expression. matches() runs valid() first, so the pattern rests on the
 * rules of termValid(): a term free of backslashes is what keeps the quotation made by quoted()
 * intact. validSet() puts a whole list through the same check and also refuses duplicates.
 */
#include "core/engine/CustomFormat.h"

#include "core/engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <set>

namespace hushmark {

std::string_view CustomFormat::rawValue(Kind kind)
{
    return kind == Kind::prefix ? "prefix" : "field";
}

std::optional<CustomFormat::Kind> CustomFormat::kindFromRaw(std::string_view raw)
{
    if (raw == "prefix") return Kind::prefix;
    if (raw == "field") return Kind::field;
    return std::nullopt;
}

namespace {

constexpr int32_t kMinTermCharacters = 2;
constexpr int32_t kMaxTermCharacters = 40;

// Letters and numbers are judged by a character's first scalar, so a letter with
// combining accents still counts as a letter.
UChar32 firstScalar(std::u16string_view cluster)
{
    // U16_NEXT reads without a length check, so the cluster must not be empty.
    int32_t i = 0;
    UChar32 c;
    U16_NEXT(cluster.data(), i, int32_t(cluster.size()), c);
    return c;
}

bool isLetter(std::u16string_view cluster)
{
    return u_hasBinaryProperty(firstScalar(cluster), UCHAR_ALPHABETIC);
}

bool isNumber(std::u16string_view cluster)
{
    // Takes in more than decimal digits: a fraction sign or a Roman numeral character has a
    // numeric type too.
    return u_getIntPropertyValue(firstScalar(cluster), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Walks the term by grapheme cluster, so the length limits count characters and not UTF-16 units.
// "sk-" passes as a prefix; "sk" does not, as it lacks the final "-" or "_", though it passes as a
// field.
bool termValid(std::u16string_view term, CustomFormat::Kind kind)
{
    if (term.empty()) return false;
    const text::Graphemes graphemes(term);
    const int32_t n = int32_t(term.size());
    int32_t count = 0;
    std::u16string_view last;
    for (int32_t pos = 0; pos < n;) {
        const TextRange r = graphemes.clusterAt(pos);
        const std::u16string_view cluster = text::slice(term, r);
        if (count == 0 && !isLetter(cluster)) return false;
        const bool allowed = isLetter(cluster) || isNumber(cluster) || cluster == u"_" ||
                             cluster == u"-" || cluster == u"." ||
                             (kind == CustomFormat::Kind::field && cluster == u" ");
        if (!allowed) return false;
        if (++count > kMaxTermCharacters) return false;
        last = cluster;
        pos = r.end();
    }
    if (count < kMinTermCharacters) return false;
    // A blank at the front has already failed the letter test, so only the end is left to check.
    if (kind == CustomFormat::Kind::field) return last != u" ";
    return last == u"-" || last == u"_";
}

// Group 1 holds the prefix and its value.
constexpr std::u16string_view kPrefixStart = uR"re((?<![\p{L}\p{M}\p{N}_])()re";
constexpr std::u16string_view kPrefixTail = uR"re([^\s"'<>;,(){}\[\]]+))re";
// Group 1 holds the value only, quotes included when it is quoted.
constexpr std::u16string_view kFieldStart = uR"re((?<![\p{L}\p{M}\p{N}_]))re";
// The optional quote after the name lets "token": "a\"b" match, with "a\"b" as the value. The
// possessive loops never give characters back, and a quotation left open ends before the line
// break.
constexpr std::u16string_view kFieldTail =
    uR"re(["']?\h*[:=]\h*("(?:\\[^\r\n]|[^"\\\r\n])*+"?|'(?:\\[^\r\n]|[^'\\\r\n])*+'?|[^\s"',;<>}\]]+))re";

// Quotes the term so that each of its characters matches itself. A valid term has no
// backslash, so it can never close the quotation early.
std::u16string quoted(std::u16string_view term)
{
    std::u16string out = u"\\Q";
    out += term;
    out += u"\\E";
    return out;
}

} // namespace

bool CustomFormat::valid() const
{
    if (category != Category::identifier && category != Category::secret) return false;
    return termValid(term, kind);
}

bool CustomFormat::validSet(std::span<const CustomFormat> formats)
{
    if (formats.size() > maximumCount) return false;
    std::set<std::u16string> keys;
    for (const CustomFormat& format : formats) {
        if (!format.valid()) return false;
        // A valid term holds no slash, so the three parts cannot run into each other. "Abc-" and
        // "abc-" of one category and kind give the same key, as matches() ignores case.
        std::u16string key = rawValueU16(format.category);
        key += u'/';
        for (char c : rawValue(format.kind)) key += char16_t(c);
        key += u'/';
        key += text::lower(format.term);
        if (!keys.insert(std::move(key)).second) return false;
    }
    return true;
}

std::vector<RedactionCandidate> CustomFormat::matches(std::u16string_view text) const
{
    std::vector<RedactionCandidate> out;
    if (!valid()) return out;

    std::u16string source(kind == Kind::prefix ? kPrefixStart : kFieldStart);
    source += quoted(term);
    source += kind == Kind::prefix ? kPrefixTail : kFieldTail;

    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        icu::UnicodeString(source.data(), int32_t(source.size())), UREGEX_CASE_INSENSITIVE,
        parseError, status));
    if (U_FAILURE(status) || !pattern) return out;  // a user's format never stops the program

    const text::Graphemes graphemes(text);
    const bool dropFullStop = kind == Kind::prefix && category == Category::identifier;
    text::forEachMatch(*pattern, text, [&](icu::RegexMatcher& m) {
        auto r = text::groupRange(m, 1);
        if (!r || r->length == 0) return true;
        // In "KD-123." the stop is taken to end the sentence and the hit is "KD-123"; a secret
        // keeps it. Only one stop goes, and the prefix in the group keeps the range from becoming
        // empty.
        if (dropFullStop && text[size_t(r->end() - 1)] == u'.') --r->length;
        out.push_back(RedactionCandidate::automatic(graphemes.widen(*r), category,
                                                    RedactionCandidate::Evidence::custom));
        return true;
    });
    return out;
}

} // namespace hushmark
