// Fuzzes protect, restore and review: the first bytes choose glossary rules and model
// spans, the rest is the text (UTF-16, so lone surrogates are reached too).
#include "core/engine/Redactor.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace hushmark;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes 0 to 5 carry the choices, 6 and 7 are skipped and the text starts at byte 8, so
    // shorter input has no complete header.
    if (size < 8) return 0;
    const uint8_t flags = data[0];
    const uint8_t aliasLength = data[1] % 8;
    const uint8_t aliasStart = data[2];
    const uint16_t spanAt = uint16_t(data[3] | data[4] << 8);
    const uint8_t spanLength = data[5];
    data += 8;
    size -= 8;

    // The halved size drops an odd last byte. Copying avoids reading 16-bit units through a
    // pointer that may not be aligned for them.
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);
    if (text.size() > 4000) text.resize(4000);

    std::vector<GlossaryRule> rules;
    if (aliasLength > 0 && aliasStart < text.size()) {
        // substr clips at the end of the text, so the alias can be shorter than aliasLength, and
        // it can begin or end inside a surrogate pair.
        std::u16string alias = text.substr(aliasStart, aliasLength);
        const ReplacementMode mode = ReplacementMode(flags % 3);
        rules.push_back({Uuid::random(), {alias}, mode, flags & 8 ? u"BLUE" : u"", true});
    }
    // The span isn't clipped: it can start as far as 65535 in a text of at most 4000 units, or
    // have length 0.
    std::vector<ModelSpan> spans{{{int32_t(spanAt), int32_t(spanLength)}, kAllCategories[flags % 13]}};

    const Protection p = Redactor::protect(text, rules, CategorySet::all(), {u"x"}, spans, {}, flags & 16);
    (void)p.restore(p.text);
    ReviewDecisions decisions;
    for (size_t i = 0; i < p.findings.size(); ++i)
        decisions[int32_t(i)] = (i + flags) % 2 ? ReviewDecision::visible() : ReviewDecision::tagAs(Category::person);
    (void)p.reviewed(text, decisions);
    return 0;
}
