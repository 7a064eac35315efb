// A whole XML document parsed into memory for Word export, held as one flat list of
// nodes linked to their first child and next sibling by index: building, walking and
// destroying it never recurse, so an element nested a hundred thousand levels deep
// costs no stack, and a node's children cost no list of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace hushmark {

class XmlTree final {
public:
    using Index = std::uint32_t;
    static constexpr Index none = ~Index(0);
    enum class Kind : std::uint8_t {
        element,
        text,   // character data and CDATA sections, adjacent ones merged
        other,  // a comment or a processing instruction, kept only as a marker
    };
    struct Attribute {
        std::string localName;
        std::string value;  // as delivered by the parser: references expanded
    };
    struct Node {
        Kind kind = Kind::element;
        std::string_view namespaceName;  // elements only; empty when there is none
        std::string localName;      // elements only
        std::string text;           // text nodes only, UTF-8
        std::vector<Attribute> attributes;
        Index firstChild = none;
        Index lastChild = none;
        Index nextSibling = none;
    };

    // Parses UTF-8 XML (whatever its declaration says) with namespaces processed. No
    // external entity is ever loaded and no entity may be declared. None when the text
    // is not a well-formed document, an unbound prefix included.
    static std::optional<XmlTree> parse(std::string_view utf8);

    XmlTree(XmlTree&&) = default;
    XmlTree& operator=(XmlTree&&) = default;
    XmlTree(const XmlTree&) = delete;  // nodes view the namespace names of their own tree
    XmlTree& operator=(const XmlTree&) = delete;

    const Node& node(Index index) const { return nodes_[index]; }
    Index root() const { return 0; }

    // Calls visit(index) for every child of the node, in document order.
    template <typename Visit>
    void forEachChild(Index parent, Visit&& visit) const
    {
        for (Index child = nodes_[parent].firstChild; child != none; child = nodes_[child].nextSibling) visit(child);
    }

private:
    XmlTree() = default;

    std::vector<Node> nodes_;
    // Every namespace name once; the nodes view them (a set's elements never move).
    std::unordered_set<std::string> namespaces_;
};

} // namespace hushmark
