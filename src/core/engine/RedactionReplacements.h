// Decides the token that replaces each selected match while one text is protected
// (numbered tag, code name, "[REDACTED]", "[SECRET]") and keeps what makes it
// reversible: the restore map and the warnings about code names that are not.
#pragma once

#include "core/engine/GlossaryRule.h"
#include "core/engine/RedactionCandidate.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace hushmark {

inline constexpr std::u16string_view kRedactedMask = u"[REDACTED]";
inline constexpr std::u16string_view kSecretMask = u"[SECRET]";

class RedactionReplacements {
public:
    // `source` is the text being protected; its tag-shaped texts and the code names of
    // code-mode rules are reserved.
    RedactionReplacements(std::u16string_view source, const std::vector<GlossaryRule>& rules);

    // The token for one selected match, whose text is `original`, inserted at
    // `outputPosition` in the output. It stays valid as long as this object.
    std::u16string_view token(const RedactionCandidate& candidate, std::u16string_view original,
                              int32_t outputPosition);

    // Moves each trustworthy code name into the restore map, warns about the others. The
    // output is searched as for a text of `units` units (see codeOccurrences).
    void checkCodes(std::u16string_view output, size_t units = 0);

    // Where a code name stands in the output: as text::literalOccurrences finds it, a
    // tag-shaped name anywhere, any other as a word. A long output is searched in pieces
    // side by side (for a text of `units` units), with the same result.
    static std::vector<TextRange> codeOccurrences(std::u16string_view output, std::u16string_view code, size_t units);

    // Where the text holds tag-shaped texts, as repeated searches with the numbered tag
    // pattern find them.
    static std::vector<TextRange> tagShapedRanges(std::u16string_view text);

    // The label of an automatic category: "ID" for identifier, else the raw value upper-cased.
    static std::u16string label(Category category);

    std::map<std::u16string, std::u16string, std::less<>>& mapping();
    std::vector<std::u16string>& warnings() { return warnings_; }

private:
    struct CodeUse {
        std::u16string original;
        bool hasOriginal = false;
        bool hasDifferentOriginals = false;
        std::set<TextRange> outputRanges;
    };
    struct CodeOrder {
        bool operator()(const std::u16string& a, const std::u16string& b) const;
    };

    std::u16string_view tag(std::u16string_view original, const std::u16string& label);
    std::u16string_view rememberCode(const GlossaryRule& rule, std::u16string_view original,
                                     int32_t outputPosition);
    // Moves the tags made so far into the restore map.
    void mapTags();

    std::unordered_set<std::u16string> reserved_;
    std::unordered_map<std::u16string, int32_t> nextNumber_;
    std::unordered_map<std::u16string, std::u16string> tags_;  // label NUL original -> tag
    std::u16string key_;                                        // tags_'s lookup key, reused
    std::array<std::u16string, kAllCategories.size()> labels_;
    std::map<std::u16string, CodeUse, CodeOrder> codes_;
    std::map<std::u16string, std::u16string, std::less<>> mapping_;
    // The tags not yet in mapping_, as entries of tags_: put in all at once, in order,
    // rather than one by one in the order they are made.
    std::vector<const std::pair<const std::u16string, std::u16string>*> unmapped_;
    std::vector<std::u16string> warnings_;
};

} // namespace hushmark
