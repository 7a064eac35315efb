#include "core/engine/Concurrency.h"
#include "core/engine/NameTagger.h"
#include "core/engine/Unicode.h"
#include "core/engine/TextLines.h"

#include <unordered_map>

#include <cstdio>  // the CLD2 header uses FILE without including it
#include <cld2/public/compact_lang_det.h>

namespace hushmark::LanguageRecognition {

std::optional<Language> dominant(std::u16string_view text)
{
    if (text.empty()) return std::nullopt;
    // Lone surrogates become U+FFFD, so CLD2 always sees valid UTF-8.
    const std::string utf8 = text::toUtf8(text);
    CLD2::Language top3[3];
    int percent3[3];
    int textBytes = 0;
    bool reliable = false;
    // The extended form answers UNKNOWN_LANGUAGE for text it cannot tell, where the
    // simple form would guess English.
    const CLD2::Language language = CLD2::ExtDetectLanguageSummary(
        utf8.data(), int(utf8.size()), /*is_plain_text*/ true, top3, percent3, &textBytes, &reliable);
    if (language == CLD2::ENGLISH) return Language::en;
    if (language == CLD2::GERMAN) return Language::de;
    return std::nullopt;
}

std::vector<LanguageHint> lineHints(std::u16string_view text)
{
    const std::vector<TextRange> lines = TextLines::split(text);
    // A long text's lines are recognised in a few pieces side by side.
    constexpr size_t kPieces = 4;
    const size_t pieces = concurrency::threadsFor(kPieces, text.size());
    std::vector<std::vector<LanguageHint>> found(pieces);
    concurrency::forEach(pieces, pieces, [&](size_t k) {
        // Mails and documents repeat lines (greetings, sign-offs, table rows, quoted
        // replies): each distinct line is recognised once per piece.
        std::unordered_map<std::u16string_view, std::optional<Language>> recognised;
        for (size_t i = lines.size() * k / pieces; i < lines.size() * (k + 1) / pieces; ++i) {
            const std::u16string_view content = text::slice(text, lines[i]);
            auto [known, added] = recognised.try_emplace(content);
            if (added) known->second = dominant(content);
            if (known->second) found[k].push_back({lines[i], *known->second});
        }
    });
    std::vector<LanguageHint> hints = std::move(found[0]);
    for (size_t k = 1; k < pieces; ++k) hints.insert(hints.end(), found[k].begin(), found[k].end());
    return hints;
}

} // namespace hushmark::LanguageRecognition
