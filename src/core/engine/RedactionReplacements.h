// Decides the token that replaces each selected match while one text is protected
// (numbered tag, code name, "[REDACTED]", "[SECRET]") and keeps what makes it
// reversible: the restore map and the warnings about code names that are not.
#pragma once

#include "core/engine/GlossaryRule.h"
#include "core/engine/RedactionCandidate.h"

#include <array>
#include <map>
#include <memory>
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

    // A tag made for one label and original.
    struct Tag {
        std::u16string_view key;  // the label, a NUL (which no label holds) and the original
        std::u16string_view text;
        size_t hash = 0;  // of the key
    };
    // Keeps a text for as long as this object, where it never moves: the tags' keys and
    // texts, many to a block rather than one allocation each.
    class Store {
    public:
        std::u16string_view keep(std::u16string_view text);

    private:
        std::vector<std::unique_ptr<char16_t[]>> blocks_;
        size_t used_ = 0;  // of the last block
        size_t room_ = 0;  // in the last block
    };

    std::u16string_view tag(std::u16string_view original, const std::u16string& label);
    std::u16string_view rememberCode(const GlossaryRule& rule, std::u16string_view original,
                                     int32_t outputPosition);
    // Moves the tags made so far into the restore map.
    void mapTags();

    std::unordered_set<std::u16string> reserved_;
    std::unordered_map<std::u16string, int32_t> nextNumber_;
    Store store_;
    std::vector<Tag> tags_;
    // tags_ by their keys' hashes, by open addressing: an index into tags_ plus one, 0
    // where free; at most half full.
    std::vector<uint32_t> tagSlots_;
    std::u16string key_;     // a lookup key, reused
    std::u16string formed_;  // a tag being made, reused
    std::array<std::u16string, kAllCategories.size()> labels_;
    std::map<std::u16string, CodeUse, CodeOrder> codes_;
    std::map<std::u16string, std::u16string, std::less<>> mapping_;
    // The tags not yet in mapping_, as indices into tags_: put in all at once, in order,
    // rather than one by one in the order they are made.
    std::vector<uint32_t> unmapped_;
    std::vector<std::u16string> warnings_;
};

} // namespace hushmark
