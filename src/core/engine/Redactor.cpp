#include "core/engine/Redactor.h"
#include "core/engine/RedactorSelection.h"

#include "core/engine/Concurrency.h"
#include "core/engine/ContactPatterns.h"
#include "core/engine/DetectionJobs.h"
#include "core/engine/FoldedKeywords.h"
#include "core/engine/HeapReuse.h"
#include "core/engine/PatternScan.h"
#include "core/engine/RedactionDetectors.h"
#include "core/engine/RedactionReplacements.h"
#include "core/engine/RepeatedValues.h"
#include "core/engine/SecretDetector.h"
#include "core/engine/StrictDetection.h"
#include "core/engine/Text.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace hushmark::Redactor {

namespace {

using Evidence = RedactionCandidate::Evidence;

int priority(const RedactionCandidate& c)
{
    if (c.isGlossary()) return 90;
    switch (c.category()) {
    case Category::secret: return 120;
    case Category::url: return 105;
    case Category::email: return 100;
    case Category::ip: return 95;
    case Category::address: return 85;
    case Category::iban: return 80;
    case Category::card: return 75;
    case Category::identifier: return 70;
    case Category::date: return 65;
    case Category::phone: return 60;
    case Category::amount: return 55;
    case Category::organization: return 20;
    case Category::person: return 10;
    }
    return 0;
}

int evidenceRank(Evidence e)
{
    switch (e) {
    case Evidence::custom: return 4;
    case Evidence::structured: return 3;
    case Evidence::contextual: return 2;
    case Evidence::linguistic: return 1;
    case Evidence::model: return 0;
    case Evidence::strict: return -1;
    }
    return -1;
}

bool isSecret(const RedactionCandidate& c)
{
    return c.isAutomatic(Category::secret);
}

// Fillers only take text that no other match took.
bool isFiller(const RedactionCandidate& c)
{
    if (c.evidence == Evidence::strict) return true;
    if (c.evidence == Evidence::custom || c.evidence == Evidence::model) return !isSecret(c);
    return false;
}

// Where each alias can start, found for all aliases in one pass: at its case folding's
// first units (ICU compares case-insensitive literals by full case folding).
std::vector<std::vector<int32_t>> aliasStarts(std::u16string_view text, const std::vector<std::u16string_view>& aliases)
{
    constexpr size_t kCompared = 8;
    // Aliases often share their first units ("Fictionex", "Fictionex Holdings"): each
    // prefix is looked for once.
    std::vector<std::u16string> prefixes;
    std::vector<size_t> prefixOf;
    std::unordered_map<std::u16string, size_t> indexOf;  // thousands of aliases are not compared pairwise
    indexOf.reserve(aliases.size());
    for (std::u16string_view alias : aliases) {
        std::u16string prefix = text::foldCase(alias).substr(0, kCompared);
        const auto [at, added] = indexOf.try_emplace(prefix, prefixes.size());
        if (added) prefixes.push_back(std::move(prefix));
        prefixOf.push_back(at->second);
    }
    const std::vector<std::vector<int32_t>> starts = scan::startsOfEach(text, scan::Keywords(prefixes));
    std::vector<std::vector<int32_t>> out;
    for (size_t p : prefixOf) out.push_back(starts[p]);
    return out;
}

std::vector<RedactionCandidate> glossaryMatches(std::u16string_view text, const std::vector<GlossaryRule>& rules,
                                                const text::Graphemes& g, scan::ScanMode mode)
{
    std::vector<RedactionCandidate> out;
    if (text.empty()) return out;
    const icu::UnicodeString view = text::alias(text);
    const int32_t n = int32_t(text.size());
    // Aliases compare in composed form: the text is composed too (see below), so an alias
    // finds its canonically equivalent spellings.
    std::vector<std::u16string> composed;
    for (const GlossaryRule& rule : rules)
        for (const std::u16string& alias : rule.aliases) composed.push_back(text::nfc(text::trim(alias)));
    std::vector<std::u16string_view> aliases(composed.begin(), composed.end());
    std::vector<std::vector<int32_t>> starts;
    if (mode == scan::ScanMode::planned) starts = aliasStarts(text, aliases);
    size_t index = 0;
    for (const GlossaryRule& rule : rules) {
        for (size_t a = 0; a < rule.aliases.size(); ++a, ++index) {
            const std::u16string_view trimmed = aliases[index];
            if (trimmed.empty()) continue;
            // Aliases come from rule files: matched as literals so they can never act as patterns.
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
                icu::UnicodeString(trimmed.data(), int32_t(trimmed.size())),
                UREGEX_LITERAL | UREGEX_CASE_INSENSITIVE, parseError, status));
            if (U_FAILURE(status) || !pattern) continue;
            std::unique_ptr<icu::RegexMatcher> whole;
            std::optional<scan::MatchFinder> finder;
            if (mode == scan::ScanMode::wholeText) {
                whole.reset(pattern->matcher(view, status));
                if (U_FAILURE(status) || !whole) continue;
            } else {
                finder.emplace(*pattern, text, std::move(starts[index]));
            }
            // The first match at or after from, as the matcher's find(from) gives it.
            auto next = [&](int32_t from) -> icu::RegexMatcher* {
                if (finder) return finder->find(from);
                UErrorCode findStatus = U_ZERO_ERROR;
                if (!whole->find(from, findStatus) || U_FAILURE(findStatus)) return nullptr;
                return whole.get();
            };
            int32_t from = 0;
            while (from < n) {
                icu::RegexMatcher* m = next(from);
                if (!m) break;
                const auto found = text::groupRange(*m);
                if (!found || found->length < 1) break;
                if (text::standsAsWord(text, g, *found)) {
                    out.push_back(RedactionCandidate::glossary(*found, &rule));
                    from = found->end();
                } else {
                    from = g.clusterAt(found->location).end();
                }
            }
        }
    }
    return out;
}

std::vector<RedactionCandidate> modelCandidates(const std::vector<ModelSpan>& spans, std::u16string_view text,
                                                CategorySet enabled, const text::Graphemes& g)
{
    std::vector<RedactionCandidate> out;
    const int32_t n = int32_t(text.size());
    for (const ModelSpan& span : spans) {
        const TextRange r = span.range;
        if (!enabled.contains(span.category)) continue;
        if (r.location < 0 || r.length < 1 || int64_t(r.location) + r.length > n) continue;
        if (!g.isAligned(r)) continue;
        out.push_back(RedactionCandidate::automatic(r, span.category, Evidence::model));
    }
    return out;
}

// The candidates in ascending order of location, those at one location in the order
// given, as keys that carry each candidate's index (plain numbers sort much faster than
// candidates).
//
// A cluster is a run of these candidates in which each starts before the furthest end
// of those before it. No candidate overlaps one of another cluster, so each cluster is
// merged and selected on its own, as among all the others. On a long text the
// candidates are dealt by location into pieces that end between clusters; each piece is
// sorted and used on its own, the pieces side by side.
class LocationOrder {
public:
    LocationOrder(const std::vector<RedactionCandidate>& candidates, size_t units) : candidates_(candidates)
    {
        const bool inPieces = concurrency::threadsFor(kPieces, units) > 1;
        const size_t bins = inPieces ? kBins : 1;
        uint32_t last = 0;
        for (const RedactionCandidate& c : candidates) last = std::max(last, uint32_t(c.range.location));
        // Evenly by location, in fixed point: (last * scale) >> 32 stays below the bins.
        const uint64_t scale = (uint64_t(bins) << 32) / (uint64_t(last) + 1);
        const auto binOf = [&](const RedactionCandidate& c) {
            return size_t((uint64_t(uint32_t(c.range.location)) * scale) >> 32);
        };
        std::array<size_t, kBins> count{};
        std::array<int32_t, kBins> furthest;  // end
        std::array<int32_t, kBins> least;     // location
        furthest.fill(INT32_MIN);
        least.fill(INT32_MAX);
        for (const RedactionCandidate& c : candidates) {
            const size_t bin = binOf(c);
            ++count[bin];
            furthest[bin] = std::max(furthest[bin], c.range.end());
            least[bin] = std::min(least[bin], c.range.location);
        }
        // A piece ends after a bin when no candidate before the cut reaches past the first
        // after it, and once it holds its share of the candidates.
        std::array<int32_t, kBins> leastAfter;
        leastAfter[bins - 1] = INT32_MAX;
        for (size_t b = bins - 1; b > 0; --b) leastAfter[b - 1] = std::min(leastAfter[b], least[b]);
        std::array<uint8_t, kBins> pieceOfBin;
        pieceStart_[0] = 0;
        size_t piece = 0;
        size_t held = 0;
        int32_t reach = INT32_MIN;
        for (size_t b = 0; b < bins; ++b) {
            pieceOfBin[b] = uint8_t(piece);
            held += count[b];
            reach = std::max(reach, furthest[b]);
            if (b + 1 < bins && piece + 1 < kPieces && held * kPieces >= candidates.size() * (piece + 1) &&
                reach <= leastAfter[b])
                pieceStart_[++piece] = held;
        }
        pieces_ = piece + 1;
        pieceStart_[pieces_] = candidates.size();
        keys_.resize(candidates.size());
        std::array<size_t, kPieces> fill;
        std::copy(pieceStart_.begin(), pieceStart_.begin() + ptrdiff_t(pieces_), fill.begin());
        for (size_t i = 0; i < candidates.size(); ++i)
            keys_[fill[pieceOfBin[binOf(candidates[i])]]++] = uint64_t(uint32_t(candidates[i].range.location)) << 32 | i;
    }

    size_t pieces() const { return pieces_; }

    // Calls fn(cluster) with the candidates of each cluster of piece k, in order.
    // `members` is scratch.
    template <typename Fn>
    void forEachCluster(size_t k, std::vector<RedactionCandidate>& members, Fn&& fn)
    {
        const auto first = keys_.begin() + ptrdiff_t(pieceStart_[k]);
        const auto last = keys_.begin() + ptrdiff_t(pieceStart_[k + 1]);
        // Each job's candidates come mostly in order: a piece holds a few runs.
        if (!std::is_sorted(first, last)) std::sort(first, last);
        for (size_t i = pieceStart_[k]; i < pieceStart_[k + 1];) {
            members.assign(1, at(i++));
            int32_t reach = members.front().range.end();
            for (; i < pieceStart_[k + 1] && at(i).range.location < reach; ++i) {
                members.push_back(at(i));
                reach = std::max(reach, at(i).range.end());
            }
            fn(std::span<const RedactionCandidate>(members));
        }
    }

private:
    static constexpr size_t kPieces = 16;
    static constexpr size_t kBins = 256;

    const RedactionCandidate& at(size_t i) const { return candidates_[size_t(uint32_t(keys_[i]))]; }

    const std::vector<RedactionCandidate>& candidates_;
    size_t pieces_ = 1;
    std::vector<uint64_t> keys_;
    std::array<size_t, kPieces + 1> pieceStart_;
};

// A cluster that holds a secret becomes one secret over all of it.
std::optional<RedactionCandidate> mergedSecret(std::span<const RedactionCandidate> cluster)
{
    if (std::none_of(cluster.begin(), cluster.end(), isSecret)) return std::nullopt;
    int32_t end = 0;
    for (const auto& c : cluster) end = std::max(end, c.range.end());
    const int32_t start = cluster.front().range.location;
    return RedactionCandidate::automatic({start, end - start}, Category::secret, Evidence::structured);
}

// The allowlist's entries: a match that equals one (in composed form) and stands as a
// word stays visible. Secrets are never allowlisted.
class Allowlist {
public:
    explicit Allowlist(const std::vector<std::u16string>& entries)
    {
        for (const std::u16string& entry : entries) exceptions_.insert(text::nfc(text::trim(entry)));
    }

    bool allows(std::u16string_view text, const text::Graphemes& g, const RedactionCandidate& c) const
    {
        if (exceptions_.empty() || isSecret(c)) return false;
        return exceptions_.contains(text::nfc(text::slice(text, c.range))) && text::standsAsWord(text, g, c.range);
    }

private:
    std::unordered_set<std::u16string> exceptions_;
};

} // namespace

// Anything overlapping a detected secret is absorbed into one secret mask.
std::vector<RedactionCandidate> mergingSecretSpans(std::vector<RedactionCandidate> candidates, size_t units)
{
    if (std::none_of(candidates.begin(), candidates.end(), isSecret)) return candidates;
    LocationOrder order(candidates, units);
    std::vector<RedactionCandidate> out;
    std::vector<RedactionCandidate> members;
    for (size_t k = 0; k < order.pieces(); ++k) {
        order.forEachCluster(k, members, [&](std::span<const RedactionCandidate> cluster) {
            if (const auto secret = mergedSecret(cluster)) out.push_back(*secret);
            else out.insert(out.end(), cluster.begin(), cluster.end());
        });
    }
    return out;
}

namespace {

// Chooses the candidates of one cluster that take text. Clusters share no text, so one
// is chosen as it would be among all the others. Reads the text's clusters lazily, so
// each thread needs its own.
class Selection {
public:
    Selection(std::u16string_view text, const Allowlist& allowlist) : text_(text), g_(text), allowlist_(allowlist) {}

    // Appends the accepted candidates, in ascending order of location; `cluster` is in
    // ascending order of location, those at one location in the order given.
    void select(std::span<const RedactionCandidate> cluster, std::vector<RedactionCandidate>& result)
    {
        if (cluster.size() == 1) {  // most are alone, and take their text unless allowlisted
            if (!isAllowed(cluster.front())) accept(cluster.front(), result);
            return;
        }
        const size_t first = result.size();
        base_ = cluster.front().range.location;
        int32_t reach = base_;
        for (const RedactionCandidate& c : cluster) reach = std::max(reach, c.range.end());
        covered_.assign(size_t(reach - base_), 0);
        for (const Rank& rank : ranked(cluster)) {
            const RedactionCandidate& c = cluster[rank.index()];
            if (isAllowed(c)) continue;
            if (isFree(c.range)) {
                take(c, result);
            } else if (isFiller(c)) {
                for (TextRange part : uncoveredParts(c.range)) {
                    auto content = text::contentRange(text_, part);
                    if (!content) continue;
                    RedactionCandidate piece{alignWithin(*content, part), c.source, c.evidence};
                    if (piece.range.length < 1 || isAllowed(piece)) continue;
                    take(piece, result);
                }
            }
        }
        // Accepted ranges never overlap, so no two share a location.
        std::sort(result.begin() + ptrdiff_t(first), result.end(),
                  [](const auto& a, const auto& b) { return a.range.location < b.range.location; });
    }

private:
    // The order in which candidates claim text: those that are no fillers first, then by
    // higher priority, longer range, earlier location, stronger evidence and, last, the
    // order given; packed into two numbers, which sort much faster than candidates.
    struct Rank {
        uint64_t high;  // filler, priority, length
        uint64_t low;   // location, evidence, index
        size_t index() const { return size_t(low & kIndexMask); }
        friend bool operator<(const Rank& a, const Rank& b)
        {
            return a.high != b.high ? a.high < b.high : a.low < b.low;
        }
        static constexpr uint64_t kIndexMask = (uint64_t(1) << 29) - 1;
    };

    const std::vector<Rank>& ranked(std::span<const RedactionCandidate> cluster)
    {
        assert(cluster.size() <= Rank::kIndexMask);
        ranks_.resize(cluster.size());
        for (size_t i = 0; i < cluster.size(); ++i) {
            const RedactionCandidate& c = cluster[i];
            const uint64_t priorityFirst = uint64_t(255 - priority(c));
            const uint64_t longerFirst = uint64_t(INT32_MAX - c.range.length);
            const uint64_t strongerFirst = uint64_t(4 - evidenceRank(c.evidence));  // ranks -1 to 4
            ranks_[i].high = uint64_t(isFiller(c)) << 39 | priorityFirst << 31 | longerFirst;
            ranks_[i].low = uint64_t(uint32_t(c.range.location)) << 32 | strongerFirst << 29 | i;
        }
        std::sort(ranks_.begin(), ranks_.end());
        return ranks_;
    }

    bool isAllowed(const RedactionCandidate& c) const { return allowlist_.allows(text_, g_, c); }

    bool isCovered(int32_t i) const { return covered_[size_t(i - base_)]; }

    bool isFree(TextRange r) const
    {
        for (int32_t i = r.location; i < r.end(); ++i)
            if (isCovered(i)) return false;
        return true;
    }

    void accept(const RedactionCandidate& c, std::vector<RedactionCandidate>& result)
    {
        assert(g_.isAligned(c.range));
        result.push_back(c);
    }

    // Accepts a candidate of a cluster of several, whose text it covers.
    void take(const RedactionCandidate& c, std::vector<RedactionCandidate>& result)
    {
        std::fill(covered_.begin() + (c.range.location - base_), covered_.begin() + (c.range.end() - base_), 1);
        accept(c, result);
    }

    std::vector<TextRange> uncoveredParts(TextRange r) const
    {
        std::vector<TextRange> parts;
        int32_t i = r.location;
        while (i < r.end()) {
            while (i < r.end() && isCovered(i)) ++i;
            const int32_t start = i;
            while (i < r.end() && !isCovered(i)) ++i;
            if (i > start) parts.push_back({start, i - start});
        }
        return parts;
    }

    // Trimming white space can stop inside a cluster (a space carrying a combining mark);
    // grow back to whole clusters, which never leaves the uncovered part.
    TextRange alignWithin(TextRange r, TextRange part) const
    {
        TextRange w = g_.widen(r);
        const int32_t start = std::max(w.location, part.location);
        const int32_t end = std::min(w.end(), part.end());
        return {start, std::max(0, end - start)};
    }

    std::u16string_view text_;
    const text::Graphemes g_;
    const Allowlist& allowlist_;
    std::vector<Rank> ranks_;
    std::vector<uint8_t> covered_;  // of the cluster's text, from base_
    int32_t base_ = 0;
};

// The candidates that take text, in ascending order of location, in pieces: each cluster
// is merged if it holds a secret, then selected; the pieces' clusters side by side on a
// long text.
std::vector<std::vector<RedactionCandidate>> chosen(std::u16string_view text,
                                                    const std::vector<RedactionCandidate>& candidates,
                                                    const Allowlist& allowlist, size_t units)
{
    LocationOrder order(candidates, units);
    std::vector<std::vector<RedactionCandidate>> pieces(order.pieces());
    concurrency::forEach(pieces.size(), concurrency::threadsFor(pieces.size(), units), [&](size_t k) {
        Selection selection(text, allowlist);
        std::vector<RedactionCandidate> members;
        order.forEachCluster(k, members, [&](std::span<const RedactionCandidate> cluster) {
            if (const auto secret = mergedSecret(cluster)) selection.select({&*secret, 1}, pieces[k]);
            else selection.select(cluster, pieces[k]);
        });
    });
    return pieces;
}

std::vector<RedactionCandidate> joined(const std::vector<std::vector<RedactionCandidate>>& pieces)
{
    size_t count = 0;
    for (const auto& piece : pieces) count += piece.size();
    std::vector<RedactionCandidate> out;
    out.reserve(count);
    for (const auto& piece : pieces) out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

// The characters of each piece's matches for the search of their repeats, read side by
// side in room made on this thread.
std::vector<MatchCharacters> characters(std::u16string_view text,
                                        const std::vector<std::vector<RedactionCandidate>>& pieces)
{
    std::vector<MatchCharacters> read(pieces.size());
    for (size_t k = 0; k < pieces.size(); ++k) read[k].reserve(pieces[k]);
    concurrency::forEach(pieces.size(), concurrency::threadsFor(pieces.size(), text.size()),
                         [&](size_t k) { read[k].read(text, pieces[k]); });
    return read;
}

} // namespace

std::vector<RedactionCandidate> glossaryMatches(std::u16string_view text, const std::vector<GlossaryRule>& rules,
                                                scan::ScanMode mode)
{
    const text::Graphemes g(text);
    if (rules.empty()) return {};
    // Text from PDFs and some file systems arrives decomposed ("Mu\u0308ller"): the search
    // runs on the composed text, and each match maps back to the text's own units.
    const text::Composed composed(text);
    if (!composed.changed()) return glossaryMatches(text, rules, g, mode);
    const text::Graphemes composedGraphemes(composed.text());
    std::vector<RedactionCandidate> out;
    for (RedactionCandidate c : glossaryMatches(composed.text(), rules, composedGraphemes, mode)) {
        const auto original = composed.originalRange(c.range);
        if (!original || !g.isAligned(*original) || !text::standsAsWord(text, g, *original)) continue;
        c.range = *original;
        out.push_back(c);
    }
    return out;
}

std::vector<RedactionCandidate> select(std::u16string_view text, std::vector<RedactionCandidate> candidates,
                                       const std::vector<std::u16string>& allowlist, SelectionScope scope,
                                       size_t units)
{
    const Allowlist allowed(allowlist);
    if (scope == SelectionScope::byCluster) return joined(chosen(text, candidates, allowed, units));
    // All at once, as one cluster: the reference the clusters are tested against.
    LocationOrder order(candidates, 0);
    std::vector<RedactionCandidate> sorted;
    std::vector<RedactionCandidate> members;
    order.forEachCluster(0, members, [&](std::span<const RedactionCandidate> cluster) {
        sorted.insert(sorted.end(), cluster.begin(), cluster.end());
    });
    std::vector<RedactionCandidate> out;
    if (!sorted.empty()) Selection(text, allowed).select(sorted, out);
    return out;
}

namespace {

// Every detector's job, in the fixed order of their candidates.
void addDetectorJobs(DetectionJobs& jobs, const scan::TextIndex& index, const std::vector<GlossaryRule>& rules,
                     CategorySet enabled, const std::vector<ModelSpan>& extra, const std::vector<CustomFormat>& formats,
                     bool strict, const NameTagger& tagger)
{
    const std::u16string_view text = index.text();
    // The index's words and its character pass are gathered once, by the first job that
    // asks, while the others that need them wait: on a long text two jobs of their own
    // start them before any detector.
    if (!enabled.empty() && concurrency::threadsFor(2, text.size()) > 1) {
        jobs.add([&index] { index.words(); return std::vector<RedactionCandidate>{}; }, DetectionJobs::Start::first);
        jobs.add([&index] { index.runs(); return std::vector<RedactionCandidate>{}; }, DetectionJobs::Start::first);
    }
    if (strict)
        jobs.add([&index, &tagger, enabled] { return StrictDetection::find(index, enabled, tagger); },
                 DetectionJobs::Start::first);
    for (const auto& f : formats)
        if (enabled.contains(f.category)) jobs.add([&f, text] { return f.matches(text); });
    RedactionDetectors::addJobs(jobs, index, enabled, tagger);
    jobs.add([&index, enabled] { return ContactPatterns::find(index, enabled); });
    // Among the longest jobs (the secrets' the longest after the names'): started first,
    // they end before the others rather than after them.
    if (enabled.contains(Category::secret))
        jobs.add([&index] { return SecretDetector::find(index); }, DetectionJobs::Start::first);
    // Clusters are looked up lazily, so each job that needs them has its own.
    jobs.add([&rules, text] { return Redactor::glossaryMatches(text, rules, scan::ScanMode::planned); },
             DetectionJobs::Start::first);
    if (!extra.empty())
        jobs.add([&extra, text, enabled] { return modelCandidates(extra, text, enabled, text::Graphemes(text)); });
}

// What each of the matches [begin, end) was found as, and where it stood. A finding
// follows from the match's kind alone (glossary, or category and evidence): each kind's
// is made once and copied.
void describe(const std::vector<RedactionCandidate>& selected, size_t begin, size_t end, Protection& p)
{
    constexpr size_t kEvidences = size_t(Evidence::model) + 1;
    std::array<std::optional<Finding>, kAllCategories.size() * kEvidences + 1> made;  // the last a glossary match's
    for (size_t i = begin; i < end; ++i) {
        const RedactionCandidate& c = selected[i];
        p.sourceRanges[i] = c.range;
        const size_t kind = c.isGlossary() ? made.size() - 1 : size_t(c.category()) * kEvidences + size_t(c.evidence);
        if (!made[kind]) made[kind] = c.finding();
        p.findings[i] = *made[kind];
    }
}

// Every match's token and where it stands in the output, which is sized for them. The
// tokens are made in order (each number follows the one before); where each stands
// follows from the lengths of those before, so no text needs writing yet. `values`
// holds, per match, the range its token is made from (an earlier spelling for a
// repeated value).
std::vector<std::u16string_view> makeTokens(std::u16string_view text, const std::vector<RedactionCandidate>& selected,
                                            const std::vector<TextRange>& values,
                                            RedactionReplacements& replacements, Protection& p)
{
    std::vector<std::u16string_view> tokens(selected.size());
    p.ranges.resize(selected.size());
    // The token made from each value range, by where it starts: matches made from one
    // range and of one source have one token, except code names, which note each place
    // they stand. Found by the start in open addressing, a table at most half full.
    struct Made {
        int32_t location;
        RedactionCandidate::Source source;
        std::u16string_view token;
    };
    std::vector<Made> made;
    size_t slots = 16;
    while (slots < 2 * selected.size()) slots *= 2;
    std::vector<int32_t> byValue(slots, -1);
    int64_t growth = 0;  // how much longer than the text the output is so far
    for (size_t i = 0; i < selected.size(); ++i) {
        const RedactionCandidate& c = selected[i];
        const int32_t position = int32_t(c.range.location + growth);
        if (const GlossaryRule* rule = c.rule(); rule && rule->mode == ReplacementMode::code) {
            tokens[i] = replacements.token(c, text::slice(text, values[i]), position);
        } else {
            const int32_t location = values[i].location;
            size_t slot = size_t((uint64_t(uint32_t(location)) * 0x9E3779B97F4A7C15u) >> 32) & (slots - 1);
            while (byValue[slot] >= 0 && made[size_t(byValue[slot])].location != location) slot = (slot + 1) & (slots - 1);
            if (byValue[slot] < 0) {
                byValue[slot] = int32_t(made.size());
                made.push_back({location, c.source, replacements.token(c, text::slice(text, values[i]), position)});
            } else if (Made& m = made[size_t(byValue[slot])]; m.source != c.source) {
                m = {location, c.source, replacements.token(c, text::slice(text, values[i]), position)};
            }
            tokens[i] = made[size_t(byValue[slot])].token;
        }
        p.ranges[i] = {position, int32_t(tokens[i].size())};
        growth += int64_t(tokens[i].size()) - c.range.length;
    }
    p.text.resize(size_t(int64_t(text.size()) + growth));
    return tokens;
}

// Writes the tokens of the matches [begin, end) into the output, each after the text
// that comes before it; `last` also writes the text after the last match.
void writeTokens(std::u16string_view text, const std::vector<RedactionCandidate>& selected,
                 const std::vector<std::u16string_view>& tokens, size_t begin, size_t end, bool last, Protection& p)
{
    auto copyText = [&](size_t i, int32_t to) {  // the text between match i - 1 and `to`
        const int32_t from = i == 0 ? 0 : selected[i - 1].range.end();
        const int32_t at = i == 0 ? 0 : p.ranges[i - 1].end();
        std::copy(text.begin() + from, text.begin() + to, p.text.begin() + at);
    };
    for (size_t i = begin; i < end; ++i) {
        copyText(i, selected[i].range.location);
        std::copy(tokens[i].begin(), tokens[i].end(), p.text.begin() + p.ranges[i].location);
    }
    if (last) copyText(selected.size(), int32_t(text.size()));
}

} // namespace

std::vector<RedactionCandidate> candidates(std::u16string_view text, const std::vector<GlossaryRule>& rules,
                                           CategorySet enabled, const std::vector<ModelSpan>& extra,
                                           const std::vector<CustomFormat>& formats, bool strict,
                                           const NameTagger& tagger, size_t units)
{
    const scan::TextIndex index(text);  // shared by the detectors
    DetectionJobs jobs;
    addDetectorJobs(jobs, index, rules, enabled, extra, formats, strict, tagger);
    return jobs.run(units);
}

Protection protect(std::u16string_view text, const std::vector<GlossaryRule>& rules, CategorySet enabled,
                   const std::vector<std::u16string>& allowlist, const std::vector<ModelSpan>& extra,
                   const std::vector<CustomFormat>& formats, bool strict, const NameTagger& tagger)
{
    HeapReuse::keepFreedMemory();
    std::vector<GlossaryRule> keptRules;
    for (const auto& r : rules)
        if (r.isEnabled) keptRules.push_back(r);

    const text::Graphemes g(text);
    std::optional<RedactionReplacements> replacements;
    std::vector<RedactionCandidate> candidates;
    {
        const scan::TextIndex index(text);  // shared by the detectors
        DetectionJobs jobs;
        addDetectorJobs(jobs, index, keptRules, enabled, extra, formats, strict, tagger);
        // The replacement state only reads the text: it is made beside the detectors
        // rather than after them.
        jobs.add([&] {
            replacements.emplace(text, keptRules);
            return std::vector<RedactionCandidate>{};
        });
        candidates = jobs.run(text.size());
    }
    const Allowlist allowed(allowlist);
    Repeated repeated;
    {
        std::vector<std::vector<RedactionCandidate>> pieces = chosen(text, candidates, allowed, text.size());
        candidates = {};  // let go before the matches are read, which keeps the peak of memory down
        std::vector<MatchCharacters> read = characters(text, pieces);
        repeated = withRepeats(text, g, joined(pieces), std::move(read),
                               [&](const RedactionCandidate& c) { return allowed.allows(text, g, c); });
    }
    const std::vector<RedactionCandidate>& selected = repeated.matches;

    Protection p;
    // Only making the tokens must go in order; the output and what each match was found
    // as are written in a few pieces side by side on a long text. Their lists are made
    // on this thread, in memory the steps before let go of.
    const std::vector<std::u16string_view> tokens = makeTokens(text, selected, repeated.values, *replacements, p);
    p.sourceRanges.resize(selected.size());
    p.findings.resize(selected.size());
    constexpr size_t kPieces = 8;
    concurrency::forEach(kPieces, concurrency::threadsFor(kPieces, text.size()), [&](size_t piece) {
        const size_t begin = selected.size() * piece / kPieces;
        const size_t end = selected.size() * (piece + 1) / kPieces;
        writeTokens(text, selected, tokens, begin, end, piece + 1 == kPieces, p);
        describe(selected, begin, end, p);
    });
    replacements->checkCodes(p.text, text.size());

    p.count = int32_t(p.ranges.size());
    p.mapping = std::move(replacements->mapping());
    p.warnings = std::move(replacements->warnings());
    return p;
}

void warmUp()
{
    // Something for every detector, strict ones included, so that each compiles what it
    // uses; a protection of this text is then as fast as any later one.
    static constexpr std::u16string_view kSample =
        u"Dear Mr. Jonathan Whitfield, I spoke with Anna Schneider of Northwind Traders GmbH on 14 March 2024.\n"
        u"Name: Petra Vogel, Customer ID: KD-2024-88731, card 4111 1111 1111 1111, SSN 123-45-6789.\n"
        u"Bitte \u00fcberweisen Sie 25.000 \u20ac auf DE89 3704 0044 0532 0130 00 bis 12.04.2024, Hauptstra\u00dfe 12, 10115 Berlin.\n"
        u"Call +49 30 12345678 or (555) 123-4567, phone: 030 1234567, write to anna@example.com or anna at example dot com.\n"
        u"See https://example.org/a?token=abc or www.example.de, server 192.168.10.24 and fe80::1ff:fe23:4567:890a.\n"
        u"Our contact is Klaus Hoffmann. Jane Doe will sign today. Team Falcon, employee Max Mustermann, Dr. Eva Klein.\n"
        u"Address: 221B Baker Street, London NW1 6XE. Salary: 85k. Invoice total $4,320.50.\n"
        u"api_key = \"sk_live_0000000000000000000000aa\" Authorization: Bearer abcdef123456 eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.c2ln\n"
        u"Server=db;Database=x;Password=y; -----BEGIN PRIVATE KEY-----\n"
        u"Viele Gr\u00fc\u00dfe\nJulia Becker\n";
    static std::once_flag once;
    std::call_once(once, [] {
        concurrency::prepare();
        for (bool strict : {false, true}) protect(kSample, {}, CategorySet::all(), {}, {}, {}, strict);
    });
}

} // namespace hushmark::Redactor
