// A name tagger with fixed answers, so that tests of the detectors that use the tagger
// decide exactly which ranges it reports. It records the hints it was given.
#pragma once

#include "core/engine/NameTagger.h"

#include <vector>

namespace hushmark::testing {

class FakeNameTagger final : public NameTagger {
public:
    explicit FakeNameTagger(std::vector<NamedToken> tokens = {}) : tokens_(std::move(tokens)) {}

    std::vector<NamedToken> tag(std::u16string_view, std::span<const LanguageHint> hints) const override
    {
        ++calls;
        lastHints.assign(hints.begin(), hints.end());
        return tokens_;
    }

    mutable int calls = 0;
    mutable std::vector<LanguageHint> lastHints;

private:
    std::vector<NamedToken> tokens_;
};

} // namespace hushmark::testing
