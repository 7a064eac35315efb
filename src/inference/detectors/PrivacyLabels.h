// The pure parts of the PrivacyFilter classifier: 33 BIOES labels over eight entity
// types, a constrained Viterbi search that always yields well-formed entities, and the
// mapping of each entity back onto the text without its surrounding white space.
#pragma once

#include "core/engine/Category.h"
#include "core/engine/ModelSpan.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hushmark::privacy {

inline constexpr int kLabels = 33;
inline constexpr size_t kWindow = 512;
inline constexpr size_t kStep = 384;
// Label 0 is outside; type t has begin 1 + 4t, inside 2 + 4t, end 3 + 4t, single 4 + 4t.
enum class Tag : uint8_t { outside, begin, inside, end, single };
inline constexpr std::array<Category, 8> kTypeCategories = {Category::identifier, Category::address, Category::date,
                                                            Category::email,      Category::person,  Category::phone,
                                                            Category::url,        Category::secret};

inline constexpr Tag tagOf(int label) { return label == 0 ? Tag::outside : Tag(1 + (label - 1) % 4); }
inline constexpr int typeOf(int label) { return (label - 1) / 4; }
inline constexpr int labelOf(int type, Tag tag) { return 1 + 4 * type + int(tag) - 1; }

// One label per token: scores holds kLabels per token, summed without normalisation
// along the best path that opens every entity with B or S, continues it only with I or
// E of its type and ends closed. Equal scores go to the lower label.
std::vector<int> decode(const float* scores, size_t count);

// Entities of one window: labels of the window's tokens and the tokens' text ranges.
// Each spans its first to its last token, trimmed of white space; an entity of only
// white space yields nothing.
std::vector<ModelSpan> entities(std::u16string_view text, const std::vector<int>& labels,
                                const std::vector<TextRange>& ranges);

} // namespace hushmark::privacy
