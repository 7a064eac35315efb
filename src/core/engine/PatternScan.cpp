/*
 * Runs ICU expressions over a text, either throughout or only in the windows or at the starts a
 * plan names, and hands each match to a callback. The plan builders turn the words, runs and line
 * breaks of a text index into such plans, so the expression is tried at few places. A plan must
 * therefore cover each place where a match can begin, or that match is lost. MatchFinder asks the
 * same question one match at a time from a moving position, FirstMatch reuses one matcher over
 * many short strings, and ClusterAligner widens ranges to grapheme boundaries.
 */
#include "core/engine/PatternScan.h"

#include <unicode/utf16.h>

#include <algorithm>
#include <memory>

namespace hushmark::scan {

Plan Plan::at(std::vector<int32_t> starts)
{
    // The scan walks the starts once, forwards, and drops those behind the last match, so they
    // must ascend: {9, 4, 9} becomes {4, 9}.
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return {Kind::starts, {}, std::move(starts)};
}

void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text, const Plan& plan,
                  TextRange bounds, const std::function<void(icu::RegexMatcher&)>& fn)
{
    const int32_t n = int32_t(text.size());
    const int32_t lo = std::clamp(bounds.location, 0, n);
    // The lower limit is lo, so bounds that lie past the text or end before they begin give an
    // empty range.
    const int32_t hi = std::clamp(bounds.end(), lo, n);
    if (plan.kind == Plan::Kind::windows && plan.windows.empty()) return;
    if (plan.kind == Plan::Kind::starts && plan.starts.empty()) return;

    const icu::UnicodeString view = text::alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    if (U_FAILURE(status) || !m) return;
    // The look-behinds and look-aheads must see the text around a region.
    m->useTransparentBounds(true);
    // With anchoring bounds, ^ and $ would match at the edges of a region as if the text began and
    // ended there.
    m->useAnchoringBounds(false);

    // No later attempt begins before this, which keeps the reported matches from overlapping.
    int32_t lastEnd = lo;
    auto report = [&]() {
        const int32_t end = m->end(status);
        if (U_FAILURE(status)) return false;
        fn(*m);
        lastEnd = end;
        return true;
    };
    // False means that ICU failed and the scan must stop; an empty range counts as success.
    auto findIn = [&](int32_t from, int32_t to) {
        if (from >= to) return true;
        m->region(from, to, status);
        while (U_SUCCESS(status) && m->find(status)) {
            if (U_FAILURE(status) || !report()) return false;
        }
        return bool(U_SUCCESS(status));
    };

    switch (plan.kind) {
    case Plan::Kind::wholeText: findIn(lo, hi); break;
    case Plan::Kind::windows:
        // A match cannot run past its window's end. Windows may overlap: after a match ending at
        // 10 in the window 0 to 10, the window 8 to 18 is searched from 10.
        for (const TextRange& w : plan.windows)
            if (!findIn(std::max({w.location, lastEnd, lo}), std::min(w.end(), hi))) return;
        break;
    case Plan::Kind::starts:
        for (int32_t start : plan.starts) {
            // After a match from 4 to 12, a start at 9 is passed over, as a search through the
            // whole text would do.
            if (start < lastEnd || start >= hi) continue;
            // Anchored at the region's start: the attempt that a search would make there.
            m->region(start, hi, status);
            const bool matched = U_SUCCESS(status) && m->lookingAt(status);
            if (U_FAILURE(status)) return;
            if (matched && !report()) return;
        }
        break;
    }
}

const icu::RegexPattern& LazyPattern::get() const
{
    // Compiles at the first call; threads that arrive meanwhile wait for that one result.
    std::call_once(once_, [this] { compiled_ = text::compileBuiltin(source_); });
    return *compiled_;
}

Plan runsWith(const TextIndex& index, uint32_t runFlag)
{
    std::vector<TextRange> windows;
    for (const TextIndex::Run& r : index.flaggedRuns())
        if (r.flags & runFlag) windows.push_back({r.start, r.end - r.start});
    return Plan::inWindows(std::move(windows));
}

Plan wordsIn(const TextIndex& index, const Vocabulary& vocabulary)
{
    std::vector<int32_t> starts;
    for (const TextIndex::Word& w : index.words())
        if (vocabulary.contains(index, w)) starts.push_back(w.start);
    return Plan::at(std::move(starts));
}

Plan wordsBeginningWith(const TextIndex& index, const Vocabulary& vocabulary)
{
    std::vector<int32_t> starts;
    for (const TextIndex::Word& w : index.words())
        if (vocabulary.prefixOf(index.key(w))) starts.push_back(w.start);
    return Plan::at(std::move(starts));
}

std::vector<int32_t> lineStarts(const TextIndex& index)
{
    std::vector<int32_t> starts;
    if (index.length() > 0) starts.push_back(0);
    // A break in the last unit opens no line: with length 6 and breaks at 2 and 5, the starts are
    // 0 and 3.
    for (int32_t b : index.lineBreaks())
        if (b + 1 < index.length()) starts.push_back(b + 1);
    return starts;
}

Plan linesBeginningWith(const TextIndex& index, const Vocabulary& vocabulary)
{
    std::vector<int32_t> starts;
    for (int32_t line : lineStarts(index)) {
        int32_t p = line;
        while (isHorizontalSpace(index.at(p))) ++p;
        const TextIndex::Word* w = index.wordStartingAt(p);
        // The start is the line's, not the word's, so the expression itself must match the blanks
        // before the word.
        if (w && vocabulary.prefixOf(index.key(*w))) starts.push_back(line);
    }
    return Plan::at(std::move(starts));
}

Plan labelsBefore(const TextIndex& index, const Vocabulary& vocabulary, int words,
                  std::u16string_view signs)
{
    std::vector<int32_t> starts;
    for (const TextIndex::Word& w : index.words()) {
        if (!vocabulary.contains(index, w)) continue;
        int32_t p = w.end;
        // Only the first word has to be in the vocabulary; up to words - 1 others may stand before
        // the sign. With words at 2 and ":" among the signs, "Account no.:" passes if "account" is
        // known; with words at 1 the walk stops at "no".
        for (int taken = 1;; ++taken) {
            while (isHorizontalSpace(index.at(p)) || index.at(p) == u'.') ++p;
            if (index.at(p) != 0 && signs.find(index.at(p)) != std::u16string_view::npos) {
                starts.push_back(w.start);
                break;
            }
            const TextIndex::Word* next = taken < words ? index.wordStartingAt(p) : nullptr;
            if (!next) break;
            p = next->end;
        }
    }
    return Plan::at(std::move(starts));
}

void forEachMatch(const PlannedPattern& pattern, const TextIndex& index, ScanMode mode,
                  const std::function<void(icu::RegexMatcher&)>& fn)
{
    const Plan plan = mode == ScanMode::planned ? pattern.plan(index) : Plan::whole();
    // Returns before the expression is asked for, so an empty plan costs no matcher.
    if (plan.none()) return;
    forEachMatch(pattern.expression(), index.text(), plan, {0, index.length()}, fn);
}

// The starts must come in ascending order, since find walks them without sorting. The matcher
// reads the text through view_, so the text must outlive the finder.
MatchFinder::MatchFinder(const icu::RegexPattern& pattern, std::u16string_view text, std::vector<int32_t> starts)
    : text_(text), view_(text::alias(text)), starts_(std::move(starts))
{
    if (starts_.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    matcher_.reset(pattern.matcher(view_, status));
    if (U_FAILURE(status)) {
        matcher_.reset();
        return;
    }
    // An attempt at a region's start with transparent, non-anchoring bounds is the
    // attempt a whole-text search makes at that position.
    matcher_->useTransparentBounds(true);
    matcher_->useAnchoringBounds(false);
}

icu::RegexMatcher* MatchFinder::find(int32_t from)
{
    if (!matcher_) return nullptr;
    const int32_t n = int32_t(text_.size());
    // With starts {3, 10, 20} and next_ at 20, a search from 8 begins again, because 10 is once
    // more a candidate.
    if (next_ > 0 && starts_[next_ - 1] >= from) next_ = 0;  // a search back: start over
    while (next_ < starts_.size() && starts_[next_] < from) ++next_;
    for (; next_ < starts_.size(); ++next_) {
        const int32_t start = starts_[next_];
        if (start > n) break;
        // Past its first position a search steps by code points, never into a pair.
        if (start > from && start < n && U16_IS_TRAIL(text_[size_t(start)]) && U16_IS_LEAD(text_[size_t(start - 1)]))
            continue;
        UErrorCode status = U_ZERO_ERROR;
        matcher_->region(start, n, status);
        const bool matched = U_SUCCESS(status) && matcher_->lookingAt(status);
        if (U_FAILURE(status)) {
            // Dropping the matcher makes every later call return null at once.
            matcher_.reset();
            return nullptr;
        }
        // next_ stays on this start, so the same search repeated finds the same match. The matcher
        // remains the finder's, and the next call may move it.
        if (matched) return matcher_.get();
    }
    return nullptr;
}

std::optional<TextRange> FirstMatch::in(std::u16string_view s)
{
    view_.setTo(false, s.data(), int32_t(s.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The reset points the kept matcher at the new string and spares building another for each
    // call.
    if (matcher_) matcher_->reset(view_);
    else matcher_.reset(pattern_.matcher(view_, status));
    if (U_FAILURE(status) || !matcher_) {
        matcher_.reset();
        return std::nullopt;
    }
    if (!matcher_->find(status) || U_FAILURE(status)) return std::nullopt;
    return text::groupRange(*matcher_);
}

// False means only that the cheap test cannot tell, as between "e" and a combining accent.
bool ClusterAligner::surelyBoundary(int32_t pos) const
{
    const int32_t n = int32_t(text_.size());
    if (pos <= 0 || pos >= n) return true;
    const char16_t before = text_[size_t(pos - 1)];
    const char16_t after = text_[size_t(pos)];
    // Between two ASCII characters only CR LF stays together.
    return before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n');
}

TextRange ClusterAligner::operator()(TextRange range)
{
    if (surelyBoundary(range.location) && surelyBoundary(range.end())) return range;
    // Built for the first range that needs it and kept for later ones; ranges with two sure ends
    // never pay for it.
    if (!graphemes_) graphemes_.emplace(text_);
    return graphemes_->widen(range);
}

} // namespace hushmark::scan
