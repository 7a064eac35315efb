// One detector hit before selection. Candidates live only inside one protect call:
// a glossary candidate points at the rule kept by that call.
#pragma once

#include "core/engine/Category.h"
#include "core/engine/Finding.h"
#include "core/engine/TextRange.h"

#include <variant>

namespace hushmark {

struct GlossaryRule;

struct RedactionCandidate {
    // Declared in this order; selection ranks them separately (see Redactor).
    enum class Evidence { strict, custom, structured, contextual, linguistic, model };
    using Source = std::variant<Category, const GlossaryRule*>;

    TextRange range;
    Source source;
    Evidence evidence = Evidence::structured;

    static RedactionCandidate automatic(TextRange range, Category category, Evidence evidence)
    {
        return RedactionCandidate{range, Source(category), evidence};
    }
    static RedactionCandidate glossary(TextRange range, const GlossaryRule* rule)
    {
        return RedactionCandidate{range, Source(rule), Evidence::structured};
    }

    bool isGlossary() const { return std::holds_alternative<const GlossaryRule*>(source); }
    const GlossaryRule* rule() const
    {
        auto p = std::get_if<const GlossaryRule*>(&source);
        return p ? *p : nullptr;
    }
    // The category of an automatic candidate; meaningless for glossary candidates.
    Category category() const
    {
        auto p = std::get_if<Category>(&source);
        return p ? *p : Category::person;
    }
    bool isAutomatic(Category c) const
    {
        auto p = std::get_if<Category>(&source);
        return p && *p == c;
    }

    Finding finding() const;

    friend bool operator==(const RedactionCandidate&, const RedactionCandidate&) = default;
};

} // namespace hushmark
