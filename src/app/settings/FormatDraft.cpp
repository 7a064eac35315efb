/*
 * Works out what the format editor shows from the kind, the category and the typed input, afresh
 * at each call, with no stored results to go stale. The validity check, the hint and the preview
 * all start from candidate(), so they judge the same trimmed term that would be added.
 */
#include "app/settings/FormatDraft.h"

#include <algorithm>

namespace hushmark {
namespace {

using Kind = CustomFormat::Kind;

// What follows the term in the example of a match, before the replacement.
constexpr std::u16string_view kExampleValue = u"7842  →  ";

// The begin < end tests stop both loops on text made only of blanks, which gives an empty result.
// For " ab\t", begin becomes 1 and end 3, leaving "ab".
std::u16string trimmedOfBlanks(const std::u16string& s)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && blank(s[begin])) ++begin;
    while (end > begin && blank(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

} // namespace

CustomFormat FormatDraft::candidate() const
{
    return CustomFormat{kind, category, trimmedOfBlanks(input)};
}

// Appends to a copy and validates the list as a whole, since a term can be valid alone and still
// clash with a saved one.
bool FormatDraft::canAdd(const std::vector<CustomFormat>& formats) const
{
    std::vector<CustomFormat> next = formats;
    next.push_back(candidate());
    return CustomFormat::validSet(next);
}

// Expects the full list of both categories, because the limit is shared. The order matters: once
// the limit is ruled out, a valid candidate that cannot be added is reported as a duplicate.
std::u16string FormatDraft::hint(const std::vector<CustomFormat>& formats) const
{
    if (formats.size() >= CustomFormat::maximumCount) return u"The limit is 64 custom formats across both categories.";
    const bool valid = candidate().valid();
    if (valid && !canAdd(formats)) return u"This format is already saved.";
    // Tests the raw input, not the trimmed term: an untouched field gets the neutral sentence for
    // its kind, while one holding only spaces gets the error.
    if (!input.empty() && !valid) {
        std::u16string text = u"Start with a letter. Use 2–40 characters including letters, digits, dots, hyphens or underscores.";
        text += kind == Kind::field ? u" Spaces are allowed." : u" End with - or _.";
        return text;
    }
    if (kind == Kind::field) return u"The value after : or = is replaced. Use quotes for values with spaces.";
    return u"End with - or _. The whole token is replaced.";
}

// With nothing typed for an identifier, a prefix shows "CASE-7842  →  [ID_1]" and a field shows
// "Staff ID = 7842  →  Staff ID = [ID_1]". A field keeps its name in the result; a prefix is
// replaced along with the value.
std::u16string FormatDraft::preview() const
{
    const CustomFormat c = candidate();
    const std::u16string term = c.valid() ? c.term : example();
    const std::u16string tag = category == Category::secret ? u"[SECRET]" : u"[ID_1]";
    if (kind == Kind::prefix) return term + std::u16string(kExampleValue) + tag;
    return term + u" = " + std::u16string(kExampleValue) + term + u" = " + tag;
}

std::u16string FormatDraft::example() const
{
    const bool secret = category == Category::secret;
    if (kind == Kind::prefix) return secret ? u"demo_key_" : u"CASE-";
    return secret ? u"Vault code" : u"Staff ID";
}

std::vector<CustomFormat> FormatDraft::entries(const std::vector<CustomFormat>& formats, Category category)
{
    std::vector<CustomFormat> out;
    std::copy_if(formats.begin(), formats.end(), std::back_inserter(out),
                 [category](const CustomFormat& f) { return f.category == category; });
    return out;
}

std::vector<CustomFormat> FormatDraft::removing(const std::vector<CustomFormat>& formats, const CustomFormat& format)
{
    std::vector<CustomFormat> out;
    std::copy_if(formats.begin(), formats.end(), std::back_inserter(out),
                 [&format](const CustomFormat& f) { return !(f == format); });
    return out;
}

} // namespace hushmark
