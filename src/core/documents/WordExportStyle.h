// The formatting a rebuilt Word document may carry: a closed list of WordprocessingML
// attributes, each with a closed grammar for its value. Every other attribute, and every
// value outside its grammar, is dropped without notice.
#pragma once

#include "core/documents/XmlTree.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hushmark::WordExportStyle {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The accepted attributes of a source element whose local name is `name`, as (local
// name, value) pairs sorted by local name. Only local names count, never prefixes or
// namespaces; of two attributes with one local name, a later accepted value replaces an
// earlier one. Values are kept exactly as read.
Attributes attributes(const XmlTree::Node& element, std::string_view name);

// Whether the attribute `attribute` with this value survives on an element `element`.
bool accepted(std::string_view value, std::string_view attribute, std::string_view element);

// Whether the source element `element` named `name` under a parent named `parent` can
// stand in the copy with the attributes it kept. A property whose val decides what it
// does is never kept bare after losing it: a bare toggle is on, a bare vMerge continues
// a merge. Elements that need an attribute to mean anything (jc, color, sz and the like
// without val, a border side without val, a page margin without one of its sides) are
// never kept without it. The copy leaves such an element out rather than show formatting
// the source did not have. `parent` tells a border side from a cell margin side.
bool complete(const XmlTree::Node& element, std::string_view name, std::string_view parent, const Attributes& kept);

} // namespace hushmark::WordExportStyle
