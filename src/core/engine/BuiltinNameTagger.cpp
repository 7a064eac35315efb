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
#include "core/engine/ReadAhead.h"
#include "core/engine/Text.h"
#include "core/engine/TextLines.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <functional>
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
        // Recognition gives them in line order already.
        const auto byLine = [](const LanguageHint& a, const LanguageHint& b) { return a.line.location < b.line.location; };
        if (!std::is_sorted(hints_.begin(), hints_.end(), byLine)) std::stable_sort(hints_.begin(), hints_.end(), byLine);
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

// The words of a run of whole lines, read before the languages of the lines are known:
// reading a line depends on nothing else, so the runs are read side by side.
struct ReadLines {
    std::vector<TextRange> lines;
    std::vector<uint32_t> ends;  // per line, the end of its words in tokens
    std::vector<NameTokens::Token> tokens;
};

// The tagger's one pass over the lines in text order: the names seen on earlier lines
// decide on later ones.
class Pass {
public:
    Pass(std::u16string_view text, std::span<const LanguageHint> hints) : languages_(hints) { line_.text = text; }

    // Waits for each run to be read, and lets go of it once it is tagged.
    template <typename Await>
    std::vector<NamedToken> run(std::span<ReadLines> runs, const Await& await)
    {
        bool closed = false;  // the last line with words ended in a closing phrase
        for (size_t k = 0; k < runs.size(); ++k) {
            await(k);
            ReadLines& run = runs[k];
            const std::span<const NameTokens::Token> tokens = run.tokens;
            uint32_t from = 0;
            for (size_t l = 0; l < run.lines.size(); ++l) {
                line_.tokens = tokens.subspan(from, run.ends[l] - from);
                from = run.ends[l];
                line_.lang = languages_.of(run.lines[l]);
                line_.afterClosing = closed;
                tagLine();
                if (!line_.tokens.empty()) closed = line_.tokens.back().has(lex::closing);
            }
            run = {};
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

    LineLanguages languages_;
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

// Units of text per run of lines read at once: small enough that the threads that help
// finish together, large enough that taking a run costs nothing beside reading it.
constexpr int32_t kRunUnits = 8192;
// Runs read ahead of the pass at most, so that the words held at once stay bounded
// however long the text (about 30 KB a run). Enough that on a text of some 250,000
// units the helpers read every run without waiting for the pass: a helper that waits
// holds a thread the other detectors' jobs could use.
constexpr size_t kRunsAhead = 32;

// The built-in tagger's work on one text: runs of lines read by whichever threads help,
// then the pass over them in order.
class BuiltinWork final : public NameTagger::Work {
public:
    explicit BuiltinWork(std::u16string_view text)
        : text_(text), starts_(runStarts(text)), runs_(starts_.size() - 1), reading_(runs_.size(), kRunsAhead)
    {
    }

    // A thread reads its runs with one tokenizer, which remembers the words it looked up.
    void help(bool stay) override
    {
        NameTokens::Tokenizer tokenizer(text_);
        reading_.help([&](size_t k) { read(k, tokenizer); }, stay);
    }

    std::vector<NamedToken> finish(const std::function<std::vector<LanguageHint>()>& hints) override
    {
        // Helpers that stay wait for room from here on, so the pass ends whatever happens.
        reading_.begin();
        const struct End {
            ReadAhead& reading;
            ~End() { reading.end(); }
        } end{reading_};
        NameTokens::Tokenizer tokenizer(text_);
        const auto read = [&](size_t k) { this->read(k, tokenizer); };
        reading_.help(read, false);  // before the hints are known
        std::vector<NamedToken> found = Pass(text_, hints()).run(runs_, [&](size_t k) { reading_.await(k, read); });
        // Keep whole characters and never let two names touch the same one.
        std::optional<text::Graphemes> g;
        std::vector<NamedToken> out;
        out.reserve(found.size());
        for (NamedToken token : found) {
            if (mayCutCharacter(text_, token.range)) {
                if (!g) g.emplace(text_);
                token.range = g->widen(token.range);
            }
            if (!out.empty() && out.back().range.end() > token.range.location) continue;
            out.push_back(token);
        }
        return out;
    }

private:
    // Where each run starts, and the text's end: at the first line start kRunUnits or
    // more after the start before, so that a text of few line breaks is looked through
    // once.
    static std::vector<int32_t> runStarts(std::u16string_view text)
    {
        std::vector<int32_t> starts{0};
        const int32_t n = int32_t(text.size());
        for (int64_t p = kRunUnits; p < n;) {
            const int32_t start = TextLines::lineStartFrom(text, int32_t(p));
            if (start >= n) break;
            starts.push_back(start);
            p = int64_t(start) + kRunUnits;
        }
        starts.push_back(n);
        return starts;
    }

    void read(size_t k, NameTokens::Tokenizer& tokenizer)
    {
        const int32_t begin = starts_[k];
        ReadLines& run = runs_[k];
        run.lines = TextLines::split(text_.substr(size_t(begin), size_t(starts_[k + 1] - begin)));
        run.ends.reserve(run.lines.size());
        // Texts hold about one word in six units: room for all but the densest runs at once.
        run.tokens.reserve(size_t(starts_[k + 1] - begin) / 4);
        for (TextRange& line : run.lines) {
            line.location += begin;
            tokenizer.read(line, run.tokens);
            run.ends.push_back(uint32_t(run.tokens.size()));
        }
        run.tokens.shrink_to_fit();  // held until the pass comes to it: without the room it grew into
    }

    std::u16string_view text_;
    std::vector<int32_t> starts_;
    std::vector<ReadLines> runs_;
    ReadAhead reading_;
};

// A tagger that reads nothing ahead.
class WorkOfTag final : public NameTagger::Work {
public:
    WorkOfTag(const NameTagger& tagger, std::u16string_view text) : tagger_(tagger), text_(text) {}
    std::vector<NamedToken> finish(const std::function<std::vector<LanguageHint>()>& hints) override
    {
        return tagger_.tag(text_, hints());
    }

private:
    const NameTagger& tagger_;
    std::u16string_view text_;
};

class BuiltinNameTagger final : public NameTagger {
public:
    std::vector<NamedToken> tag(std::u16string_view text, std::span<const LanguageHint> hints) const override
    {
        return BuiltinWork(text).finish([&] { return std::vector<LanguageHint>(hints.begin(), hints.end()); });
    }
    std::unique_ptr<Work> start(std::u16string_view text) const override
    {
        return std::make_unique<BuiltinWork>(text);
    }
};

} // namespace

std::unique_ptr<NameTagger::Work> NameTagger::start(std::u16string_view text) const
{
    return std::make_unique<WorkOfTag>(*this, text);
}

const NameTagger& NameTagger::builtIn()
{
    static const BuiltinNameTagger tagger;
    return tagger;
}

} // namespace hushmark
