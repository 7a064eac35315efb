/*
 * Filters the attributes of a source element down to those a rebuilt Word document may carry, then
 * judges whether the element can stand with what is left. attributes() puts each attribute to
 * accepted(), which walks an ordered rule table that draws on the constant lists above it.
 * complete() takes that result as its kept list and compares it with the source element, so
 * attributes() has to run first. The border and toggle lists serve both steps.
 */
#include "core/documents/WordExportStyle.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <span>
#include <vector>

namespace hushmark::WordExportStyle {

namespace {

using Names = std::initializer_list<std::string_view>;

bool oneOf(std::string_view value, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), value) != names.end();
}

bool oneOf(std::string_view value, Names names)
{
    return oneOf(value, std::span(names.begin(), names.size()));
}

constexpr std::string_view widthUnits[] = {"auto", "dxa", "pct", "nil"};
// These names mean a border or a cell margin depending on the parent, which the rules never see.
// So the rules accept the attributes of both kinds, and complete() tells them apart.
constexpr std::string_view borders[] = {"top", "left", "bottom", "right", "between", "bar", "insideH", "insideV"};
// A name added here gains the on/off rule for its val and also the check in complete() that drops
// the element when its val was refused.
constexpr std::string_view toggles[] = {"keepNext", "keepLines", "pageBreakBefore", "widowControl", "contextualSpacing", "bidi",
                           "b", "bCs", "i", "iCs", "strike", "dstrike", "caps", "smallCaps", "rtl", "cantSplit",
                           "tblHeader", "noWrap"};

struct AttributesOf {
    std::string_view element;
    std::vector<std::string_view> attributes;
};
// Only the first row naming an element is read, so all numeric attributes of one element belong in
// one row.
const AttributesOf numericAttributes[] = {
    {"spacing", {"before", "after", "line", "val"}},
    {"ind", {"left", "right", "start", "end", "firstLine", "hanging"}},
    {"sz", {"val"}},
    {"szCs", {"val"}},
    {"outlineLvl", {"val"}},
    {"pgSz", {"w", "h"}},
    {"pgMar", {"top", "left", "bottom", "right", "header", "footer", "gutter"}},
    {"cols", {"num", "space"}},
    {"tblW", {"w"}},
    {"tblInd", {"w"}},
    {"gridCol", {"w"}},
    {"trHeight", {"val"}},
    {"tcW", {"w"}},
    {"gridSpan", {"val"}},
};

// Elements and the attributes they cannot do without.
const AttributesOf requiredAttributes[] = {
    {"jc", {"val"}},        {"vertAlign", {"val"}}, {"vAlign", {"val"}},     {"color", {"val"}},
    {"sz", {"val"}},        {"szCs", {"val"}},      {"highlight", {"val"}},  {"shd", {"val"}},
    {"outlineLvl", {"val"}}, {"gridSpan", {"val"}},
    {"pgMar", {"top", "right", "bottom", "left", "header", "footer", "gutter"}},
};
// Parents whose side elements are borders, which need a val; under a cell margin the same
// names are widths, which need nothing.
constexpr std::string_view borderParents[] = {"pBdr", "tblBorders", "tcBorders"};
// Elements whose missing val stands for a value of its own, as a toggle's stands for on.
constexpr std::string_view valDecides[] = {"u", "vMerge"};

// The six digits stand without a leading sign and in either case: "1F4e79" passes, while "#1F4E79"
// has seven characters and "FFF" three, so both fail.
bool isColor(std::string_view value)
{
    if (value == "auto") return true;
    return value.size() == 6 && std::all_of(value.begin(), value.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
           });
}

// Accepts a whole decimal number from -50000 to 100000, both ends included. "-720" passes;
// "100001" is out of range, and "12pt", "+5" and "1.5" hold characters outside the set, so units
// and fractions never get through.
bool number(std::string_view value)
{
    // Seven characters leave room for both limits and keep the parsed value, at most 9999999,
    // within even a 32-bit long.
    if (value.size() > 7) return false;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
        return false;
    long parsed = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed, 10);
    // An empty value passes the character check above and is refused here, since from_chars finds
    // no digits. "12-3" is refused because parsing stops at the minus.
    if (error != std::errc() || end != value.data() + value.size()) return false;
    return parsed >= -50'000 && parsed <= 100'000;
}

bool isNumericAttribute(std::string_view element, std::string_view attribute)
{
    for (const AttributesOf& row : numericAttributes)
        if (row.element == element) return oneOf(attribute, std::span(row.attributes));
    return false;
}

// One rule: applies when its element and attribute match, and then decides alone.
struct Rule {
    bool (*applies)(std::string_view element, std::string_view attribute);
    bool (*accepts)(std::string_view value);
};

// The rules in their order; the first that applies decides.
const Rule rules[] = {
    {[](auto e, auto a) { return e == "jc" && a == "val"; },
     [](auto v) { return oneOf(v, {"left", "center", "right", "both", "start", "end", "distribute"}); }},
    {[](auto e, auto a) { return e == "vertAlign" && a == "val"; },
     [](auto v) { return oneOf(v, {"baseline", "superscript", "subscript"}); }},
    {[](auto e, auto a) { return e == "vAlign" && a == "val"; },
     [](auto v) { return oneOf(v, {"top", "center", "bottom", "both"}); }},
    {[](auto e, auto a) { return e == "vMerge" && a == "val"; },
     [](auto v) { return oneOf(v, {"continue", "restart"}); }},
    {[](auto e, auto a) { return e == "tblLayout" && a == "type"; },
     [](auto v) { return oneOf(v, {"fixed", "autofit"}); }},
    {[](auto e, auto a) { return e == "trHeight" && a == "hRule"; },
     [](auto v) { return oneOf(v, {"auto", "atLeast", "exact"}); }},
    {[](auto e, auto a) { return e == "spacing" && a == "lineRule"; },
     [](auto v) { return oneOf(v, {"auto", "atLeast", "exact"}); }},
    {[](auto e, auto a) { return e == "br" && a == "type"; },
     [](auto v) { return oneOf(v, {"page", "column", "textWrapping"}); }},
    {[](auto e, auto a) { return e == "pgSz" && a == "orient"; },
     [](auto v) { return oneOf(v, {"portrait", "landscape"}); }},
    {[](auto e, auto a) { return e == "highlight" && a == "val"; },
     [](auto v) {
         return oneOf(v, {"black", "blue", "cyan", "green", "magenta", "red", "yellow", "white", "darkBlue",
                          "darkCyan", "darkGreen", "darkMagenta", "darkRed", "darkYellow", "darkGray", "lightGray",
                          "none"});
     }},
    {[](auto e, auto a) { return e == "u" && a == "val"; },
     [](auto v) { return oneOf(v, {"none", "single", "words", "double", "thick", "dotted", "dash", "wave"}); }},
    {[](auto e, auto a) { return e == "shd" && a == "val"; },
     [](auto v) { return oneOf(v, {"nil", "clear", "solid", "pct5", "pct10", "pct20", "pct25", "pct50", "pct75"}); }},
    {[](auto e, auto a) { return e == "color" && a == "val"; }, isColor},
    {[](auto e, auto a) { return e == "shd" && a == "fill"; }, isColor},
    {[](auto e, auto a) { return e == "shd" && a == "color"; }, isColor},
    {[](auto e, auto a) { return e == "u" && a == "color"; }, isColor},
    {[](auto e, auto a) { return oneOf(e, borders) && a == "val"; },
     [](auto v) { return oneOf(v, {"nil", "none", "single", "thick", "double", "dotted", "dashed", "wave"}); }},
    {[](auto e, auto a) { return oneOf(e, borders) && a == "color"; }, isColor},
    {[](auto e, auto a) { return oneOf(e, borders) && a == "type"; }, [](auto v) { return oneOf(v, widthUnits); }},
    {[](auto e, auto a) { return oneOf(e, borders) && oneOf(a, {"w", "sz", "space"}); }, number},
    // A border side keeps nothing else, whatever a later rule would say.
    {[](auto e, auto) { return oneOf(e, borders); }, [](auto) { return false; }},
    {[](auto e, auto a) { return isNumericAttribute(e, a); }, number},
    {[](auto e, auto a) { return oneOf(e, {"tblW", "tblInd", "tcW"}) && a == "type"; },
     [](auto v) { return oneOf(v, widthUnits); }},
    {[](auto e, auto a) { return oneOf(e, toggles) && a == "val"; },
     [](auto v) { return oneOf(v, {"1", "0", "true", "false", "on", "off"}); }},
};

} // namespace

// All three parameters are string views, so swapped arguments compile silently. For "240", "line",
// "spacing" the lineRule rule does not match, the numeric rule does, and number() accepts 240. For
// the attribute "themeColor" on "top" the catch-all for border sides refuses.
bool accepted(std::string_view value, std::string_view attribute, std::string_view element)
{
    for (const Rule& rule : rules)
        if (rule.applies(element, attribute)) return rule.accepts(value);
    return false;
}

// Refuses in steps: a deciding val that was lost, a border side or run spacing without val, then a
// missing required attribute. An element that none of these concern stands even with an empty kept
// list.
bool complete(const XmlTree::Node& element, std::string_view name, std::string_view parent, const Attributes& kept)
{
    const auto keeps = [&](std::string_view attribute) {
        return std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.first == attribute; });
    };
    if (oneOf(name, toggles) || oneOf(name, valDecides)) {
        // Asks the source, not the kept list: a toggle written without val stands, while one with
        // val="maybe" lost it in attributes() and would read as on if it were kept.
        const bool hadVal = std::any_of(element.attributes.begin(), element.attributes.end(),
                                        [](const XmlTree::Attribute& a) { return a.localName == "val"; });
        if (hadVal && !keeps("val")) return false;
    }
    if (oneOf(name, borders) && oneOf(parent, borderParents) && !keeps("val")) return false;
    // A run's spacing is one value; a paragraph's is several, each optional.
    if (name == "spacing" && parent == "rPr" && !keeps("val")) return false;
    // The first row for the element settles the answer. For shd only val is demanded, so a lost
    // fill does not remove it; for pgMar one refused side removes the whole element.
    for (const AttributesOf& row : requiredAttributes)
        if (row.element == name) return std::all_of(row.attributes.begin(), row.attributes.end(), keeps);
    return true;
}

Attributes attributes(const XmlTree::Node& element, std::string_view name)
{
    Attributes kept;
    for (const XmlTree::Attribute& attribute : element.attributes) {
        if (attribute.localName.empty() || !accepted(attribute.value, attribute.localName, name)) continue;
        // The tree drops prefixes, so two attributes can arrive with one local name. A refused one
        // never gets this far: on jc, a val of "center" followed by one with an unknown value
        // leaves "center".
        const auto same = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == attribute.localName; });
        if (same != kept.end())
            same->second = attribute.value;
        else
            kept.emplace_back(attribute.localName, attribute.value);
    }
    // Local names are unique by now, so the result is the same whatever order the source used.
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return kept;
}

} // namespace hushmark::WordExportStyle
