// The user's choice for one match, held by the session per match index.
#pragma once

#include "core/engine/Category.h"

#include <cstdint>
#include <map>

namespace hushmark {

struct ReviewDecision {
    enum class Kind { tag, approve, visible, mask };

    Kind kind = Kind::approve;
    Category category = Category::person;  // only meaningful for tag

    static ReviewDecision tagAs(Category c) { return {Kind::tag, c}; }
    static ReviewDecision approve() { return {Kind::approve, Category::person}; }
    static ReviewDecision visible() { return {Kind::visible, Category::person}; }
    static ReviewDecision mask() { return {Kind::mask, Category::person}; }

    friend bool operator==(const ReviewDecision& a, const ReviewDecision& b)
    {
        return a.kind == b.kind && (a.kind != Kind::tag || a.category == b.category);
    }
};

using ReviewDecisions = std::map<int32_t, ReviewDecision>;

} // namespace hushmark
