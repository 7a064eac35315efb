// Feeds arbitrary UTF-16 text (lone surrogates included) to the name, sign-off,
// organization and strict detectors and the built-in name tagger, and checks the
// invariants their callers rely on: ranges inside the text, on whole characters, and
// the tagger's ranges ordered, disjoint and free of line breaks; and the same candidates
// as whole-text scans of their expressions.
#include "core/engine/NameTagger.h"
#include "core/engine/RedactionBusiness.h"
#include "core/engine/RedactionNames.h"
#include "core/engine/StrictDetection.h"
#include "core/engine/Text.h"
#include "core/engine/TextLines.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace hushmark;

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

void checkCandidates(const std::u16string& text, const text::Graphemes& g,
                     const std::vector<RedactionCandidate>& candidates)
{
    for (const auto& c : candidates) {
        check(c.range.location >= 0 && c.range.length > 0 && c.range.end() <= int32_t(text.size()));
        check(g.isAligned(c.range));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 8192) return 0;
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    const text::Graphemes g(text);

    int32_t previousEnd = 0;
    for (const NamedToken& t : NameTagger::builtIn().tag(text, LanguageRecognition::lineHints(text))) {
        check(t.range.location >= previousEnd && t.range.length > 0 && t.range.end() <= int32_t(text.size()));
        check(g.isAligned(t.range));
        for (char16_t c : text::slice(text, t.range)) check(!TextLines::isLineTerminator(c));
        previousEnd = t.range.end();
    }
    const TextRange whole{0, int32_t(text.size())};
    const auto names = RedactionNames::find(text, NameTagger::builtIn());
    const auto signoffs = RedactionBusiness::signoffNames(text, whole);
    const auto organizations = RedactionBusiness::organizations(text, whole);
    const auto strict = StrictDetection::find(text, CategorySet::all(), NameTagger::builtIn());
    checkCandidates(text, g, names);
    checkCandidates(text, g, signoffs);
    checkCandidates(text, g, organizations);
    checkCandidates(text, g, strict);
    // Run where their plans say, the detectors find what whole-text scans find.
    constexpr auto wholeText = scan::ScanMode::wholeText;
    check(names == RedactionNames::find(text, NameTagger::builtIn(), wholeText));
    check(signoffs == RedactionBusiness::signoffNames(text, whole, wholeText));
    check(organizations == RedactionBusiness::organizations(text, whole, wholeText));
    check(strict == StrictDetection::find(text, CategorySet::all(), NameTagger::builtIn(), wholeText));
    return 0;
}
