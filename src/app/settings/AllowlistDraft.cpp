#include "app/settings/AllowlistDraft.h"

#include "core/engine/Text.h"

#include <unicode/utf16.h>

#include <algorithm>

namespace hushmark::AllowlistDraft {
namespace {

bool isLineBreak(UChar32 c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool holdsLineBreak(std::u16string_view s)
{
    for (int32_t i = 0; i < int32_t(s.size());) {
        UChar32 c;
        U16_NEXT(s.data(), i, int32_t(s.size()), c);
        if (isLineBreak(c)) return true;
    }
    return false;
}

// Stops counting past the limit: a huge paste costs no more than a short one.
bool withinCharacterLimit(std::u16string_view s)
{
    if (s.size() <= size_t(maximumCharacters)) return true;
    const text::Graphemes graphemes(s);
    int32_t pos = 0;
    for (int count = 0; pos < int32_t(s.size()); ++count) {
        if (count == maximumCharacters) return false;
        pos = graphemes.clusterAt(pos).end();
    }
    return true;
}

} // namespace

std::optional<std::u16string> entry(std::u16string_view draft, const std::vector<std::u16string>& entries)
{
    const std::u16string_view trimmed = text::trim(draft);
    if (trimmed.empty() || holdsLineBreak(trimmed) || !withinCharacterLimit(trimmed)) return std::nullopt;
    const std::u16string key = text::nfc(trimmed);
    for (const std::u16string& existing : entries)
        if (text::nfc(existing) == key) return std::nullopt;
    return std::u16string(trimmed);
}

std::vector<std::u16string> removing(const std::vector<std::u16string>& entries, std::u16string_view text)
{
    const std::u16string key = text::nfc(text);
    std::vector<std::u16string> out;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(out),
                 [&key](const std::u16string& e) { return text::nfc(e) != key; });
    return out;
}

} // namespace hushmark::AllowlistDraft
