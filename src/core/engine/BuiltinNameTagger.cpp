// The shipped name tagger: one pass over the words of each line with hash lookups in
// the name lexicon. Listed given names, titles, legal forms, company words and listed
// places start a name; capitalisation decides how far it runs, so a name is tagged whole.
// German capitalises every noun, so a capitalised word that is not listed never makes a
// name by itself, and on German lines it extends a person's name only as the surname
// right after a listed given name, never as a common noun. The words come from
// NameTokens, the person, place and organization rules from NameRules.
#include "core/engine/NameRules.h"
#include "core/engine/NameTagger.h"
#include "core/engine/NameTokens.h"
#include "core/engine/Text.h"
#include "core/engine/TextLines.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace hushmark {

namespace {

namespace lex = NameLexicon;
using NameTokens::Lang;
using NameTokens::Line;

// The language of each line, from the hints: short lines often go unrecognised and most
// likely share the language of the rest of the text.
class LineLanguages {
public:
    explicit LineLanguages(std::span<const LanguageHint> hints) : hints_(hints.begin(), hints.end())
    {
        std::stable_sort(hints_.begin(), hints_.end(),
                         [](const LanguageHint& a, const LanguageHint& b) { return a.line.location < b.line.location; });
        const auto german = std::count_if(hints_.begin(), hints_.end(),
                                          [](const LanguageHint& h) { return h.language == Language::de; });
        const auto english = std::ptrdiff_t(hints_.size()) - german;
        fallback_ = german > english ? Lang::de : english > german ? Lang::en : Lang::unknown;
    }

    // Lines must be asked for in text order.
    Lang of(TextRange line)
    {
        while (nextHint_ < hints_.size() && hints_[nextHint_].line.end() <= line.location &&
               hints_[nextHint_].line.location < line.location)
            ++nextHint_;
        for (size_t h = nextHint_; h < hints_.size() && hints_[h].line.location <= line.location; ++h) {
            const TextRange r = hints_[h].line;
            if (r.location <= line.location && (line.location < r.end() || r == line))
                return hints_[h].language == Language::de ? Lang::de : Lang::en;
        }
        return fallback_;
    }

private:
    std::vector<LanguageHint> hints_;
    size_t nextHint_ = 0;
    Lang fallback_ = Lang::unknown;
};

class Pass {
public:
    Pass(std::u16string_view text, std::span<const LanguageHint> hints)
        : text_(text), languages_(hints), tokenizer_(text)
    {
    }

    std::vector<NamedToken> run()
    {
        bool closed = false;  // the last line with words ended in a closing phrase
        for (const TextRange range : TextLines::split(text_)) {
            tokenizer_.read(range, line_);
            line_.lang = languages_.of(range);
            line_.afterClosing = closed;
            tagLine();
            if (!line_.tokens.empty()) closed = line_.tokens.back().has(lex::closing);
        }
        return std::move(out_);
    }

private:
    void emit(size_t first, size_t last, NameKind kind)
    {
        const auto& tokens = line_.tokens;
        out_.push_back({TextRange{tokens[first].start, tokens[last].nameEnd - tokens[first].start}, kind});
        free_ = last + 1;
    }

    // Returns the name's last token, which may lie after `last` ("Lehmann, Horst").
    size_t emitPerson(size_t first, size_t last)
    {
        std::tie(first, last) = person_.withCommaHalf(line_, first, last, free_);
        emit(first, last, NameKind::person);
        person_.remember(line_, first, last);
        return last;
    }

    // A title, or titles, before a name: an organization's or a person's.
    std::optional<size_t> afterTitles(size_t i)
    {
        const auto& tokens = line_.tokens;
        const size_t n = tokens.size();
        size_t j = i;
        while (j + 1 < n && line_.joinedInName(j + 1) && tokens[j + 1].capitalised && tokens[j + 1].has(lex::title))
            ++j;
        if (!(j + 1 < n && line_.joinedInName(j + 1) && Line::isNameWord(tokens[j + 1]))) return std::nullopt;
        const size_t k = j + 1;
        if (auto org = NameRules::matchOrganization(line_, k)) {
            emit(org->first, org->second, NameKind::organization);
            return org->second;
        }
        return emitPerson(k, person_.extend(line_, k, true));
    }

    void tagLine()
    {
        const auto& tokens = line_.tokens;
        const size_t n = tokens.size();
        size_t i = 0;
        free_ = 0;
        while (i < n) {
            const NameTokens::Token& t = tokens[i];
            if (!(t.capitalised || t.allCaps || t.initial)) {
                ++i;
                continue;
            }
            if (t.capitalised && t.has(lex::title)) {
                if (auto last = afterTitles(i)) {
                    i = *last + 1;
                    continue;
                }
            }
            if (auto org = NameRules::matchOrganization(line_, i)) {
                emit(org->first, org->second, NameKind::organization);
                i = org->second + 1;
                continue;
            }
            if (auto last = place_.match(line_, i, person_)) {
                emit(i, *last, NameKind::place);
                i = *last + 1;
                continue;
            }
            if (auto last = person_.match(line_, i)) {
                i = emitPerson(i, *last) + 1;
                continue;
            }
            ++i;
        }
    }

    std::u16string_view text_;
    LineLanguages languages_;
    NameTokens::Tokenizer tokenizer_;
    Line line_;
    NameRules::PersonRule person_;
    NameRules::PlaceRule place_;
    size_t free_ = 0;  // the first token of the line that no name holds
    std::vector<NamedToken> out_;
};

// Grapheme break classes that attach a character to the one before it.
bool extendsPrevious(UChar32 c)
{
    if (c < 0x300) return false;
    const int32_t gcb = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
    return gcb == U_GCB_EXTEND || gcb == U_GCB_ZWJ || gcb == U_GCB_SPACING_MARK;
}

// Whether the range may start or end inside a character; words end on letters, so only
// a joiner, a modifier or a prepended mark next to them can do that.
bool mayCutCharacter(std::u16string_view text, TextRange r)
{
    const int32_t n = int32_t(text.size());
    if (r.end() < n) {
        UChar32 next;
        U16_GET(text.data(), 0, r.end(), n, next);
        if (extendsPrevious(next)) return true;
    }
    if (r.location > 0) {
        UChar32 first;
        UChar32 previous;
        U16_GET(text.data(), 0, r.location, n, first);
        int32_t p = r.location;
        U16_BACK_1(text.data(), 0, p);
        U16_GET(text.data(), 0, p, n, previous);
        if (extendsPrevious(first) ||
            (previous >= 0x300 && u_getIntPropertyValue(previous, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND))
            return true;
    }
    return false;
}

class BuiltinNameTagger final : public NameTagger {
public:
    std::vector<NamedToken> tag(std::u16string_view text, std::span<const LanguageHint> hints) const override
    {
        std::vector<NamedToken> found = Pass(text, hints).run();
        // Keep whole characters and never let two names touch the same one.
        std::optional<text::Graphemes> g;
        std::vector<NamedToken> out;
        out.reserve(found.size());
        for (NamedToken token : found) {
            if (mayCutCharacter(text, token.range)) {
                if (!g) g.emplace(text);
                token.range = g->widen(token.range);
            }
            if (!out.empty() && out.back().range.end() > token.range.location) continue;
            out.push_back(token);
        }
        return out;
    }
};

} // namespace

const NameTagger& NameTagger::builtIn()
{
    static const BuiltinNameTagger tagger;
    return tagger;
}

} // namespace hushmark
