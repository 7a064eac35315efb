/*
 * Turns a parsed Word body into a small tree of permitted nodes and writes such a tree back as
 * XML. Cleaning goes down the source recursively and judges each element by its name and that of
 * its nearest kept ancestor; children are cleaned before their parent, so a parent can still be
 * repaired or dropped according to what is left of them. Between cleaning and rendering, the
 * exporter changes text in place or marks break-like nodes as omitted, and rendering honours those
 * marks.
 */
#include "core/documents/WordExportNode.h"

#include "core/documents/WordExport.h"
#include "core/documents/WordXml.h"
#include "core/engine/Unicode.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace hushmark {

namespace {

using NameSet = std::unordered_set<std::string_view>;

[[noreturn]] void unsafe()
{
    throw WordExport::Failure(WordExport::Failure::Kind::unsafeXML);
}

bool oneOf(std::string_view value, std::span<const std::string_view> names)
{
    return std::find(names.begin(), names.end(), value) != names.end();
}

// Containers that leave no node of their own: their children are judged as children of
// the container's parent.
constexpr std::string_view wrappers[] = {"hyperlink", "ins", "moveTo", "fldSimple", "sdt", "sdtContent"};

constexpr std::string_view hiddenRunProperties[] = {"vanish", "webHidden", "specVanish"};
constexpr std::string_view switchedOff[] = {"false", "0", "off"};

// Parent local name to the local names of the children that survive under it; under
// any other parent nothing survives.
const std::unordered_map<std::string_view, NameSet>& allowedChildren()
{
    // Built once on first use; keys and names are views of string literals, which live as long as
    // the program. What is missing is dropped with its whole content: "del" is not listed under
    // "p", so deleted text goes, and "pPr" does not list "sectPr", so section settings inside a
    // paragraph go too.
    static const std::unordered_map<std::string_view, NameSet> table = {
        {"document", {"body"}},
        {"body", {"p", "tbl", "sectPr"}},
        {"p", {"pPr", "r"}},
        {"r", {"rPr", "t", "br", "cr", "tab", "noBreakHyphen", "softHyphen"}},
        {"pPr", {"keepNext", "keepLines", "pageBreakBefore", "widowControl", "spacing", "ind", "jc",
                 "contextualSpacing", "bidi", "shd", "outlineLvl", "pBdr"}},
        {"pBdr", {"top", "left", "bottom", "right", "between", "bar"}},
        {"rPr", {"b", "bCs", "i", "iCs", "strike", "dstrike", "caps", "smallCaps", "color", "sz", "szCs", "highlight",
                 "u", "vertAlign", "rtl", "shd", "spacing"}},
        {"tbl", {"tblPr", "tblGrid", "tr"}},
        {"tblPr", {"tblW", "jc", "tblInd", "tblBorders", "shd", "tblLayout", "tblCellMar"}},
        {"tblGrid", {"gridCol"}},
        {"tr", {"trPr", "tc"}},
        {"trPr", {"cantSplit", "trHeight", "tblHeader"}},
        {"tc", {"tcPr", "p", "tbl"}},
        {"tcPr", {"tcW", "gridSpan", "vMerge", "tcBorders", "shd", "tcMar", "vAlign", "noWrap"}},
        {"tblBorders", {"top", "left", "bottom", "right", "insideH", "insideV"}},
        {"tcBorders", {"top", "left", "bottom", "right", "insideH", "insideV"}},
        {"tblCellMar", {"top", "left", "bottom", "right"}},
        {"tcMar", {"top", "left", "bottom", "right"}},
        {"sectPr", {"pgSz", "pgMar", "cols"}},
    };
    return table;
}

bool allowed(std::string_view parent, std::string_view child)
{
    const auto& table = allowedChildren();
    const auto row = table.find(parent);
    return row != table.end() && row->second.contains(child);
}

// A run is hidden when its first properties element switches on vanish, webHidden or
// specVanish: a property without a value is on.
bool hidden(const XmlTree& tree, const std::vector<XmlTree::Index>& runChildren)
{
    const auto properties = std::find_if(runChildren.begin(), runChildren.end(),
                                         [&](XmlTree::Index i) { return tree.node(i).localName == "rPr"; });
    if (properties == runChildren.end()) return false;
    for (const XmlTree::Index i : WordExportNode::elements(tree, *properties)) {
        const XmlTree::Node& property = tree.node(i);
        if (!oneOf(property.localName, hiddenRunProperties)) continue;
        const auto& attributes = property.attributes;
        const auto val = std::find_if(attributes.begin(), attributes.end(),
                                      [](const XmlTree::Attribute& a) { return a.localName == "val"; });
        // The comparison is exact, so a value outside the list, such as "FALSE", leaves the
        // property on and hides the run. In doubt, text is left out of the copy.
        if (!oneOf(val == attributes.end() ? std::string_view() : std::string_view(val->value), switchedOff))
            return true;
    }
    return false;
}

// The text of a "t" element: only character data may be inside it.
std::u16string plainText(const XmlTree& tree, XmlTree::Index element)
{
    std::string text;
    tree.forEachChild(element, [&](XmlTree::Index i) {
        const XmlTree::Node& child = tree.node(i);
        // An element or other node in here stops the export instead of being skipped, so text is
        // not lost unnoticed.
        if (child.kind != XmlTree::Kind::text) unsafe();
        text += child.text;
    });
    return text::fromUtf8(text);
}

// The characters XML 1.0 permits: tab, line feed, carriage return and everything from U+0020 up,
// except surrogates, U+FFFE and U+FFFF.
bool isXmlCharacter(UChar32 c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void renderText(std::u16string_view text, std::string& out)
{
    // A text node emptied by a replacement writes nothing at all, not even an empty element.
    if (text.empty()) return;
    std::string escaped;
    escaped.reserve(text.size() + 16);
    for (int32_t i = 0; i < int32_t(text.size());) {
        UChar32 c;
        // The macro advances i itself, by two units for a surrogate pair, which is why the loop
        // header has no increment.
        U16_NEXT(text.data(), i, int32_t(text.size()), c);
        // A lone surrogate comes out as itself and is no XML character either.
        if (!isXmlCharacter(c) || U_IS_SURROGATE(c)) unsafe();
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: {
            char bytes[U8_MAX_LENGTH];
            int32_t length = 0;
            // This macro does not check its input; the test above has already limited c to valid
            // code points.
            U8_APPEND_UNSAFE(bytes, length, c);
            escaped.append(bytes, std::size_t(length));
        }
        }
    }
    // Without the attribute, a reader may strip spaces at the ends of the text, and words divided
    // between runs would merge.
    out += "<w:t xml:space=\"preserve\">";
    out += escaped;
    out += "</w:t>";
}

// Attribute values pass a closed grammar that admits none of these; escaping them anyway
// keeps the output well-formed should a grammar ever widen.
void renderAttributeValue(std::string_view value, std::string& out)
{
    for (const char c : value) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        default: out += c;
        }
    }
}

} // namespace

// Text nodes and elements of other namespaces are passed over, and since callers descend through
// this list, everything below such elements is passed over as well.
std::vector<XmlTree::Index> WordExportNode::elements(const XmlTree& tree, XmlTree::Index element)
{
    std::vector<XmlTree::Index> result;
    tree.forEachChild(element, [&](XmlTree::Index i) {
        const XmlTree::Node& child = tree.node(i);
        if (child.kind == XmlTree::Kind::element && WordXml::isWordNamespace(child.namespaceName)) result.push_back(i);
    });
    return result;
}

std::vector<WordExportNode> WordExportNode::clean(const XmlTree& tree, XmlTree::Index element, std::string_view parent,
                                                  int depth)
{
    std::vector<WordExportNode> out;
    cleanInto(tree, element, parent, depth, out);
    return out;
}

// clean() appending to `out`, so a wrapper's children join their new parent's list
// without a list of their own.
void WordExportNode::cleanInto(const XmlTree& tree, XmlTree::Index element, std::string_view parent, int depth,
                               std::vector<WordExportNode>& out)
{
    // Wrappers add a level too, so the limit bounds the recursion even for containers that leave
    // no node. Depth 128 passes and 129 throws, before it is known whether the element would be
    // kept.
    if (depth > maximumDepth) unsafe();
    const XmlTree::Node& source = tree.node(element);
    const std::string_view name = source.localName;
    if (name.empty()) return;
    const std::vector<XmlTree::Index> kids = elements(tree, element);

    // The parent's name is handed on unchanged: a run inside a hyperlink inside a paragraph is
    // judged as a child of "p" and kept. The wrapper's own attributes, such as a link target, are
    // lost.
    if (oneOf(name, wrappers)) {
        for (const XmlTree::Index child : kids) cleanInto(tree, child, parent, depth + 1, out);
        return;
    }
    if (!allowed(parent, name)) return;

    WordExportNode node;
    node.name = name;
    // Returns before the attribute step, because rendering writes the start tag of a text node
    // itself.
    if (name == "t") {
        node.text = plainText(tree, element);
        out.push_back(std::move(node));
        return;
    }
    // Tested before the children are cleaned, so hidden text enters neither the tree nor the
    // string given to the protector.
    if (name == "r" && hidden(tree, kids)) return;

    std::vector<WordExportNode>& cleaned = node.children;
    for (const XmlTree::Index child : kids) cleanInto(tree, child, name, depth + 1, cleaned);
    // Word expects every cell to end with a paragraph and may report the file as damaged
    // otherwise. A cell that lost all its content, or that ends with a nested table, gets an empty
    // one.
    if (name == "tc" && (cleaned.empty() || cleaned.back().name != "p")) {
        WordExportNode paragraph;
        paragraph.name = "p";
        cleaned.push_back(std::move(paragraph));
    }
    auto holds = [&](std::string_view childName) {
        return std::any_of(cleaned.begin(), cleaned.end(), [&](const WordExportNode& n) { return n.name == childName; });
    };
    // Because children are cleaned first, the removal travels upwards: a row without cells is
    // dropped, and a table whose rows were all dropped follows it.
    if (name == "tr" && !holds("tc")) return;
    if (name == "tbl" && !holds("tr")) return;

    node.attributes = WordExportStyle::attributes(source, name);
    // An element rejected here disappears together with the children already cleaned for it.
    if (!WordExportStyle::complete(source, name, parent, node.attributes)) return;
    out.push_back(std::move(node));
}

// The omitted mark is tested first so that a replaced tab or break comes out as text, or as
// nothing when it has no replacement, instead of as its own element.
void WordExportNode::render(std::string& out) const
{
    if (omitted) {
        if (replacement) renderText(*replacement, out);
        return;
    }
    if (text) {
        renderText(*text, out);
        return;
    }
    out += "<w:";
    out += name;
    for (const auto& [attribute, value] : attributes) {
        out += " w:";
        out += attribute;
        out += "=\"";
        renderAttributeValue(value, out);
        out += '"';
    }
    // Tests the node list and not what the children write, so a run whose texts were all emptied
    // still gets a start and an end tag.
    if (children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const WordExportNode& child : children) child.render(out);
    out += "</w:";
    out += name;
    out += '>';
}

// Each result is exactly one UTF-16 unit long, so a match covers such a node entirely or not at
// all. The exporter depends on this when it omits the whole node. A "br" counts as a line feed
// whatever its attributes say.
std::optional<std::u16string_view> WordExportNode::breakText() const
{
    if (name == "tab") return u"\t";
    if (name == "br" || name == "cr") return u"\n";
    if (name == "noBreakHyphen") return u"\u2011";
    if (name == "softHyphen") return u"\u00AD";
    return std::nullopt;
}

} // namespace hushmark
