#include "core/documents/XmlTree.h"

#include "core/documents/WordXml.h"
#include "core/files/XmlParser.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace hushmark {

namespace {

// Receives expat's events and appends nodes; the open elements are a stack of indices.
class TreeBuilder {
public:
    explicit TreeBuilder(XML_Parser parser) : parser_(parser) {}

    std::vector<XmlTree::Node> nodes;
    std::unordered_set<std::string> namespaces;
    bool refused = false;

    void start(const XML_Char* qualified, const XML_Char** attributes)
    {
        XmlTree::Node element;
        const WordXml::QualifiedName name = WordXml::split(qualified);
        if (!name.namespaceName.empty()) {
            // Nearly every element repeats the namespace of the one before.
            if (name.namespaceName != lastNamespace_) lastNamespace_ = *namespaces.emplace(name.namespaceName).first;
            element.namespaceName = lastNamespace_;
        }
        element.localName = name.localName;
        for (const XML_Char** a = attributes; a[0]; a += 2)
            element.attributes.push_back({std::string(WordXml::split(a[0]).localName), a[1]});
        if (!add(std::move(element))) return;
        open_.push_back(XmlTree::Index(nodes.size() - 1));
    }

    void end() { open_.pop_back(); }

    void characters(std::string_view chunk)
    {
        if (open_.empty()) return;
        const XmlTree::Index last = nodes[open_.back()].lastChild;
        if (last != XmlTree::none && nodes[last].kind == XmlTree::Kind::text) {
            nodes[last].text.append(chunk);
            return;
        }
        XmlTree::Node text;
        text.kind = XmlTree::Kind::text;
        text.text = chunk;
        add(std::move(text));
    }

    // Comments and processing instructions outside the root element belong to no node.
    void marker()
    {
        if (open_.empty()) return;
        XmlTree::Node other;
        other.kind = XmlTree::Kind::other;
        add(std::move(other));
    }

    void refuse()
    {
        refused = true;
        XML_StopParser(parser_, XML_FALSE);
    }

private:
    bool add(XmlTree::Node node)
    {
        if (nodes.size() >= XmlTree::none) {
            refuse();
            return false;
        }
        const auto index = XmlTree::Index(nodes.size());
        nodes.push_back(std::move(node));
        if (open_.empty()) return true;
        XmlTree::Node& parent = nodes[open_.back()];
        if (parent.lastChild == XmlTree::none)
            parent.firstChild = index;
        else
            nodes[parent.lastChild].nextSibling = index;
        parent.lastChild = index;
        return true;
    }

    XML_Parser parser_;
    std::vector<XmlTree::Index> open_;
    std::string_view lastNamespace_;
};

} // namespace

std::optional<XmlTree> XmlTree::parse(std::string_view utf8)
{
    if (utf8.size() > std::size_t(std::numeric_limits<int>::max())) return std::nullopt;
    const Xml::Parser parser = Xml::makeParser(WordXml::namespaceSeparator);
    if (!parser) return std::nullopt;
    XML_Parser p = parser.get();
    TreeBuilder builder(p);
    // Every node but text starts with "<", and text lies between them: reserving for
    // both spares the copies of a growing list (untouched capacity costs no memory).
    builder.nodes.reserve(2 * std::size_t(std::count(utf8.begin(), utf8.end(), '<')) + 1);
    // No external-entity handler and no default handler (which would keep the predefined
    // entities from expanding); a declared entity stops the parse.
    Xml::attach(p, builder, Xml::DocumentType::allowed);
    XML_SetElementHandler(
        p,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            static_cast<TreeBuilder*>(data)->start(name, attributes);
        },
        [](void* data, const XML_Char*) { static_cast<TreeBuilder*>(data)->end(); });
    XML_SetCharacterDataHandler(p, [](void* data, const XML_Char* s, int length) {
        static_cast<TreeBuilder*>(data)->characters(std::string_view(s, std::size_t(length)));
    });
    XML_SetCommentHandler(p, [](void* data, const XML_Char*) { static_cast<TreeBuilder*>(data)->marker(); });
    XML_SetProcessingInstructionHandler(
        p, [](void* data, const XML_Char*, const XML_Char*) { static_cast<TreeBuilder*>(data)->marker(); });

    const XML_Status status = XML_Parse(p, utf8.data(), int(utf8.size()), XML_TRUE);
    if (status != XML_STATUS_OK || builder.refused || builder.nodes.empty()) return std::nullopt;
    XmlTree tree;
    tree.nodes_ = std::move(builder.nodes);
    tree.namespaces_ = std::move(builder.namespaces);
    return tree;
}

} // namespace hushmark
