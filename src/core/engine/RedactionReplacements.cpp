#include "core/engine/RedactionReplacements.h"

#include "core/engine/Concurrency.h"
#include "core/engine/Text.h"
#include "core/engine/TextIndex.h"

#include <unicode/regex.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <optional>

namespace hushmark {

namespace {

constexpr std::u16string_view kEmptyCodeWarning = u"Glossary matches with an empty code name were masked.";

// Where the next `unit` stands at or after `from`, or the text's size; sixteen units are
// compared at a time.
size_t nextUnit(std::u16string_view text, char16_t unit, size_t from)
{
    const char16_t* const s = text.data();
    size_t i = from;
    for (; i + 2 * scan::kUnitsAtOnce <= text.size(); i += 2 * scan::kUnitsAtOnce) {
        const scan::EightUnits low(scan::loadEight(s + i) == scan::eight(unit));
        const scan::EightUnits high(scan::loadEight(s + i + scan::kUnitsAtOnce) == scan::eight(unit));
        if (!scan::anyLane(low | high)) continue;
        const int32_t lane = scan::firstLane(low);
        return i + size_t(lane < scan::kUnitsAtOnce ? lane : scan::kUnitsAtOnce + scan::firstLane(high));
    }
    for (; i < text.size(); ++i)
        if (s[i] == unit) return i;
    return text.size();
}

// Where `word` (not empty) next stands at or after `from`, as text.find gives it, or the
// text's size.
size_t nextOccurrence(std::u16string_view text, std::u16string_view word, size_t from)
{
    for (size_t at = nextUnit(text, word.front(), from); at + word.size() <= text.size();
         at = nextUnit(text, word.front(), at + 1)) {
        if (text.substr(at, word.size()) == word) return at;
    }
    return text.size();
}

} // namespace

bool RedactionReplacements::CodeOrder::operator()(const std::u16string& a, const std::u16string& b) const
{
    return text::codePointLess(a, b);
}

RedactionReplacements::RedactionReplacements(std::u16string_view source, const std::vector<GlossaryRule>& rules)
{
    for (TextRange r : tagShapedRanges(source)) reserved_.insert(std::u16string(text::slice(source, r)));
    for (const GlossaryRule& rule : rules)
        if (rule.mode == ReplacementMode::code) reserved_.insert(std::u16string(text::trim(rule.replacement)));
}

std::vector<TextRange> RedactionReplacements::tagShapedRanges(std::u16string_view text)
{
    // A tag opens with '[': the pattern is tried only where one stands, as a search from
    // the start would try it there, and the search goes on after each match.
    std::vector<TextRange> out;
    const icu::UnicodeString view = text::alias(text);
    std::unique_ptr<icu::RegexMatcher> m;  // made at the first '['
    for (size_t at = nextUnit(text, u'[', 0); at < text.size(); at = nextUnit(text, u'[', at)) {
        UErrorCode status = U_ZERO_ERROR;
        if (!m) m.reset(text::numberedTagPattern().matcher(view, status));
        if (U_FAILURE(status) || !m) return out;
        const bool found = m->lookingAt(int64_t(at), status);
        if (U_FAILURE(status)) return out;
        const auto r = found ? text::groupRange(*m) : std::nullopt;
        if (r) out.push_back(*r);
        at = r ? size_t(r->end()) : at + 1;
    }
    return out;
}

std::u16string RedactionReplacements::label(Category category)
{
    if (category == Category::identifier) return u"ID";
    std::u16string out = rawValueU16(category);
    for (char16_t& c : out) c = text::asciiUpper(c);  // raw values are ASCII
    return out;
}

std::u16string_view RedactionReplacements::token(const RedactionCandidate& candidate, std::u16string_view original,
                                                 int32_t outputPosition)
{
    if (const GlossaryRule* rule = candidate.rule()) {
        switch (rule->mode) {
        case ReplacementMode::code: return rememberCode(*rule, original, outputPosition);
        case ReplacementMode::mask: return kRedactedMask;
        case ReplacementMode::tag: return tag(original, tokenTagLabel(rule->replacement));
        }
    }
    if (candidate.category() == Category::secret) return kSecretMask;
    // Made once per protection: every match of a category carries the same label.
    std::u16string& label = labels_[size_t(candidate.category())];
    if (label.empty()) label = RedactionReplacements::label(candidate.category());
    return tag(original, label);
}

std::u16string_view RedactionReplacements::Store::keep(std::u16string_view text)
{
    constexpr size_t kBlock = 4096;
    if (text.empty()) return {};
    if (text.size() > room_) {
        room_ = std::max(kBlock, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(room_));
        used_ = 0;
    }
    char16_t* const at = blocks_.back().get() + used_;
    std::copy(text.begin(), text.end(), at);
    used_ += text.size();
    room_ -= text.size();
    return {at, text.size()};
}

std::u16string_view RedactionReplacements::tag(std::u16string_view original, const std::u16string& label)
{
    key_.assign(label).push_back(u'\0');
    key_.append(original);
    const size_t hash = std::hash<std::u16string_view>{}(key_);
    if (2 * (tags_.size() + 1) > tagSlots_.size()) {
        tagSlots_.assign(std::max<size_t>(64, 2 * tagSlots_.size()), 0);
        for (size_t t = 0; t < tags_.size(); ++t) {
            size_t slot = tags_[t].hash & (tagSlots_.size() - 1);
            while (tagSlots_[slot] != 0) slot = (slot + 1) & (tagSlots_.size() - 1);
            tagSlots_[slot] = uint32_t(t + 1);
        }
    }
    size_t slot = hash & (tagSlots_.size() - 1);
    for (; tagSlots_[slot] != 0; slot = (slot + 1) & (tagSlots_.size() - 1)) {
        const Tag& made = tags_[tagSlots_[slot] - 1];
        if (made.hash == hash && made.key == key_) return made.text;
    }

    const auto next = nextNumber_.try_emplace(label, 1).first;
    int32_t n = next->second;
    auto form = [&](int32_t number) {  // "[", the label, "_", the number, "]"
        char digits[12];
        const auto count = size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
        formed_.resize(label.size() + count + 3);
        char16_t* at = formed_.data();
        *at++ = u'[';
        at = std::copy(label.begin(), label.end(), at);
        *at++ = u'_';
        *std::copy(digits, digits + count, at) = u']';
    };
    form(n);
    while (!reserved_.empty() && reserved_.contains(formed_)) form(++n);
    next->second = n + 1;

    tags_.push_back({store_.keep(key_), store_.keep(formed_), hash});
    tagSlots_[slot] = uint32_t(tags_.size());
    unmapped_.push_back(uint32_t(tags_.size() - 1));
    return tags_.back().text;
}

void RedactionReplacements::mapTags()
{
    if (unmapped_.empty()) return;
    // Put in in the order of the tags, which are compared by their first sixteen units,
    // packed four to a number (numbers order as their units do, an absent unit as the
    // least), and only on a tie by all their units.
    constexpr size_t kPacked = 4;
    struct Keyed {
        std::array<uint64_t, kPacked> prefix{};
        const Tag* tag = nullptr;
    };
    std::vector<Keyed> keyed(unmapped_.size());
    for (size_t i = 0; i < unmapped_.size(); ++i) {
        const Tag& tag = tags_[unmapped_[i]];
        keyed[i].tag = &tag;
        for (size_t u = 0; u < std::min(tag.text.size(), 4 * kPacked); ++u)
            keyed[i].prefix[u / 4] |= uint64_t(tag.text[u]) << (48 - 16 * (u % 4));
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        for (size_t w = 0; w < kPacked; ++w)
            if (a.prefix[w] != b.prefix[w]) return a.prefix[w] < b.prefix[w];
        return a.tag->text < b.tag->text;
    });
    for (const Keyed& k : keyed) {
        const std::u16string_view key = k.tag->key;
        mapping_.emplace_hint(mapping_.end(), k.tag->text, key.substr(key.find(u'\0') + 1));
    }
    unmapped_.clear();
}

std::map<std::u16string, std::u16string, std::less<>>& RedactionReplacements::mapping()
{
    mapTags();
    return mapping_;
}

std::u16string_view RedactionReplacements::rememberCode(const GlossaryRule& rule, std::u16string_view original,
                                                        int32_t outputPosition)
{
    const std::u16string code(text::trim(rule.replacement));
    if (code.empty()) {
        if (std::find(warnings_.begin(), warnings_.end(), kEmptyCodeWarning) == warnings_.end())
            warnings_.emplace_back(kEmptyCodeWarning);
        return kRedactedMask;
    }
    if (code == kRedactedMask || code == kSecretMask) return kRedactedMask;

    const auto entry = codes_.try_emplace(code).first;
    CodeUse& use = entry->second;
    if (use.hasOriginal) {
        if (use.original != original) use.hasDifferentOriginals = true;
    } else {
        use.original = std::u16string(original);
        use.hasOriginal = true;
    }
    use.outputRanges.insert(TextRange{outputPosition, int32_t(code.size())});
    return entry->first;
}

std::vector<TextRange> RedactionReplacements::codeOccurrences(std::u16string_view output, std::u16string_view code,
                                                              size_t units)
{
    const bool tagShaped = text::isTagShaped(code);
    constexpr size_t kPieces = 8;
    const size_t pieces = concurrency::threadsFor(kPieces, units) > 1 ? kPieces : 1;
    if (pieces == 1 || code.empty()) {
        const text::Graphemes g(output);
        return text::literalOccurrences(output, g, code, [&](TextRange r) {
            return tagShaped || text::standsAsWord(output, g, r);
        });
    }
    // Every occurrence, judged in pieces by where it starts; then, in order, those the
    // search would pass over are dropped: the ones starting inside an accepted one, or
    // in the first cluster of a rejected one. A rejected one whose cluster is one unit
    // passes over none, so it is not kept.
    struct Occurrence {
        TextRange range;
        bool accepted;
        int32_t resume;  // where the search goes on after it
    };
    std::vector<std::vector<Occurrence>> found(pieces);
    concurrency::forEach(pieces, concurrency::threadsFor(pieces, units), [&](size_t k) {
        const text::Graphemes g(output);  // looked up lazily: one per piece
        const size_t end = output.size() * (k + 1) / pieces;
        for (size_t at = nextOccurrence(output, code, output.size() * k / pieces); at < end;
             at = nextOccurrence(output, code, at + 1)) {
            const TextRange r{int32_t(at), int32_t(code.size())};
            const bool accepted = tagShaped || text::standsAsWord(output, g, r);
            const int32_t resume = accepted ? r.end() : g.clusterAt(r.location).end();
            if (accepted || resume > r.location + 1) found[k].push_back({r, accepted, resume});
        }
    });
    std::vector<TextRange> out;
    int32_t from = 0;
    for (const auto& piece : found) {
        for (const Occurrence& o : piece) {
            if (o.range.location < from) continue;
            if (o.accepted) out.push_back(o.range);
            from = o.resume;
        }
    }
    return out;
}

void RedactionReplacements::checkCodes(std::u16string_view output, size_t units)
{
    mapTags();  // a code name's entry replaces a tag's of the same text
    if (codes_.empty()) return;
    for (const auto& [code, use] : codes_) {
        const auto found = codeOccurrences(output, code, units);
        const std::set<TextRange> counted(found.begin(), found.end());
        if (!use.hasDifferentOriginals && use.hasOriginal && counted == use.outputRanges) {
            mapping_[code] = use.original;
        } else {
            warnings_.push_back(u"\u201C" + code +
                                u"\u201D was left out of the restore map because it could refer to more than one text value.");
        }
    }
}

} // namespace hushmark
