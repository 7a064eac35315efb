/*
 * Answers any text with no names and no dominant language.
 */
#include "engine/NameTagger.h"

namespace hushmark {

namespace {
class EmptyTagger final : public NameTagger {
public:
    std::vector<NamedToken> tag(std::u16string_view, std::span<const LanguageHint>) const override
    {
        return {};
    }
};
} // namespace

const NameTagger& NameTagger::builtIn()
{
    // Built on the first call, once even when threads race, so the returned reference stays valid
    // until static destruction.
    static const EmptyTagger tagger;
    return tagger;
}

namespace LanguageRecognition {
std::optional<Language> dominant(std::u16string_view)
{
    return std::nullopt;
}
} // namespace LanguageRecognition

} // namespace hushmark
