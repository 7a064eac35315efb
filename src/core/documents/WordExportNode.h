// One element of a rebuilt Word body. clean() walks a parsed source body and keeps only
// what a parent-to-children whitelist allows, with only the attributes WordExportStyle
// accepts; it unwraps a few containers, drops hidden runs, repairs tables and refuses
// text that is not plain character data. render() writes the kept tree back as
// WordprocessingML with the "w" prefix.
#pragma once

#include "core/documents/WordExportStyle.h"
#include "core/documents/XmlTree.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

class WordExportNode final {
public:
    // Kept content may lie at most this many levels below the body element.
    static constexpr int maximumDepth = 128;

    std::string name;                       // local name, e.g. "p" or "tbl"
    WordExportStyle::Attributes attributes;  // sorted by name
    std::vector<WordExportNode> children;
    std::optional<std::u16string> text;  // "t" nodes only
    bool omitted = false;                // the node's own text was replaced or removed
    std::optional<std::u16string> replacement;  // what an omitted node renders instead

    // The nodes that stand for the source element `element` whose parent's local name
    // is `parent`, at `depth` below the body: none when it is dropped, one, or a
    // wrapper's cleaned children. Throws WordExport::Failure unsafeXML.
    static std::vector<WordExportNode> clean(const XmlTree& tree, XmlTree::Index element, std::string_view parent,
                                             int depth);

    // The children of a source element that are elements in a Word namespace, in order.
    static std::vector<XmlTree::Index> elements(const XmlTree& tree, XmlTree::Index element);

    // Appends the node as XML. Throws WordExport::Failure unsafeXML for text that XML
    // cannot hold.
    void render(std::string& out) const;

    // What a break-like node stands for in the body text; none for other nodes.
    std::optional<std::u16string_view> breakText() const;

private:
    static void cleanInto(const XmlTree& tree, XmlTree::Index element, std::string_view parent, int depth,
                          std::vector<WordExportNode>& out);
};

} // namespace hushmark
