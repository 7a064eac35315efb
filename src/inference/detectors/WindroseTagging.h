// The pure parts of the Windrose tagger: what one token becomes at the model's input
// (a hashed word id and 20 character ids) and how a window's 15 scores per token turn
// into spans (seven entity types, begin and inside labels, adjacent tokens merged).
#pragma once

#include "core/engine/Category.h"
#include "core/engine/ModelSpan.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hushmark::windrose {

inline constexpr std::u16string_view kTokenPattern = u"[\\p{L}\\p{N}_]+|[^\\p{L}\\p{N}_\\s]|\\n+";
inline constexpr int kLabels = 15;
inline constexpr int kCharacters = 20;
inline constexpr size_t kWindow = 320;
inline constexpr size_t kStep = 288;
inline constexpr int kWordIds = 29999;
// Label 0 is outside; type t begins with label 1 + 2t and continues with 2 + 2t.
inline constexpr std::array<Category, 7> kTypeCategories = {Category::person, Category::organization,
                                                            Category::address, Category::address,
                                                            Category::address, Category::email, Category::phone};

// A run of line feeds stands for one line feed at the model's input.
bool isLineBreak(std::u16string_view token);
// CRC-32 of the lower-cased token's UTF-8, folded into 1 … 29999.
int64_t wordId(std::u16string_view token);
// The first 20 scalars of the token (case kept): 1 … 255 as themselves, any other
// scalar as 256 + (value mod 64); the remaining slots stay 0. Writes kCharacters ids.
void characterIds(std::u16string_view token, int64_t* out);

// Spans of one window: scores holds kLabels per token, ranges the tokens' text ranges.
std::vector<ModelSpan> decodeWindow(const float* scores, const std::vector<TextRange>& ranges,
                                    const std::vector<bool>& lineBreaks);

} // namespace hushmark::windrose
