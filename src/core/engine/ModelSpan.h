// One span reported by a local model; the engine checks it before use.
#pragma once

#include "core/engine/Category.h"
#include "core/engine/TextRange.h"

namespace hushmark {

struct ModelSpan {
    TextRange range;
    Category category = Category::person;

    friend bool operator==(const ModelSpan&, const ModelSpan&) = default;
};

} // namespace hushmark
