// A whole XML document parsed into memory for Word export, held as one flat list of
// nodes that refer to their children by index: building, walking and destroying it
// never recurse, so an element nested a hundred thousand levels deep costs no stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

class XmlTree final {
public:
    using Index = std::uint32_t;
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
        std::string namespaceName;  // elements only; empty when there is none
        std::string localName;      // elements only
        std::string text;           // text nodes only, UTF-8
        std::vector<Attribute> attributes;
        std::vector<Index> children;
    };

    // Parses UTF-8 XML (whatever its declaration says) with namespaces processed. No
    // external entity is ever loaded and no entity may be declared. None when the text
    // is not a well-formed document, an unbound prefix included.
    static std::optional<XmlTree> parse(std::string_view utf8);

    const Node& node(Index index) const { return nodes_[index]; }
    Index root() const { return 0; }

private:
    std::vector<Node> nodes_;
};

} // namespace hushmark
