/*
 * Decides whether a typed text may join a list of exceptions, and takes exceptions out of such a
 * list. Both directions compare NFC forms, while the caller's list is left untouched and a new
 * value is returned.
 */
#include "app/settings/AllowlistDraft.h"

#include "core/engine/Unicode.h"

#include <algorithm>

namespace hushmark::AllowlistDraft {
namespace {

bool isLineBreak(int32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool holdsLineBreak(std::u16string_view s)
{
    for (const text::CodePoint c : text::codePoints(s))
        if (isLineBreak(c.value)) return true;
    return false;
}

// Stops counting past the limit: a huge paste costs no more than a short one.
bool withinCharacterLimit(std::u16string_view s)
{
    // A grapheme cluster takes at least one UTF-16 unit, so a text of up to 256 units cannot
    // exceed 256 clusters and needs no count.
    if (s.size() <= size_t(maximumCharacters)) return true;
    return text::graphemeCount(s, size_t(maximumCharacters)) <= size_t(maximumCharacters);
}

} // namespace

std::optional<std::u16string> entry(std::u16string_view draft, const std::vector<std::u16string>& entries)
{
    const std::u16string_view trimmed = text::trim(draft);
    if (trimmed.empty() || holdsLineBreak(trimmed) || !withinCharacterLimit(trimmed)) return std::nullopt;
    const std::u16string key = text::nfc(trimmed);
    // A stored "é" as one code point equals a typed "e" plus U+0301, so the second is refused. An
    // accepted entry keeps its typed form, only trimmed.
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
