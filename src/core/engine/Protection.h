// The result of protecting one text, and the operations on it: restoring a reply and
// applying review decisions.
#pragma once

#include "core/engine/Finding.h"
#include "core/engine/ReviewDecision.h"
#include "core/engine/TextRange.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

// The only warning of Protection::modelFailure(); batch export tests for its prefix.
inline constexpr std::u16string_view kModelUnavailableWarning =
    u"Model unavailable. Choose Standard in Settings or reinstall the model.";
inline constexpr std::u16string_view kModelUnavailablePrefix = u"Model unavailable";

struct Protection {
    std::u16string text;
    int32_t count = 0;
    std::map<std::u16string, std::u16string, std::less<>> mapping;  // restorable token -> value
    std::vector<TextRange> ranges;        // tokens in text
    std::vector<TextRange> sourceRanges;  // matches in the input
    std::vector<Finding> findings;
    std::vector<std::u16string> warnings;

    // The empty protection returned when the chosen local model is unavailable.
    static const Protection& modelFailure();

    // The reply with every restorable token put back. Never fails.
    std::u16string restore(std::u16string_view reply) const;

    // Whether match i may be re-tagged, masked or revealed.
    bool permitsChange(int32_t index) const;

    // This protection (as the scan produced it) with every decision applied. `source`
    // must be the exact text it was built from; the result is always rebuilt from the
    // scan's protection, so taking a decision back restores the scan's token.
    Protection reviewed(std::u16string_view source, const ReviewDecisions& decisions) const;

    friend bool operator==(const Protection&, const Protection&) = default;
};

// The function from a text to its protection that the session builds from the current
// preferences and detector choice; batch, visual and Word export protect through it.
using Protector = std::function<Protection(std::u16string_view)>;

} // namespace hushmark
