#include "core/engine/Text.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace hushmark::text {

namespace {

// Creating a character break iterator loads rule data; clone a shared prototype instead.
std::unique_ptr<icu::BreakIterator> newCharacterIterator()
{
    static const std::unique_ptr<icu::BreakIterator> prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it) fatal("cannot create the grapheme iterator");
        return it;
    }();
    static std::mutex cloneLock;  // clone() reads the prototype's state; keep it exclusive
    std::lock_guard lock(cloneLock);
    std::unique_ptr<icu::BreakIterator> it(prototype->clone());
    if (!it) fatal("cannot clone the grapheme iterator");
    return it;
}

} // namespace

Graphemes::Graphemes(std::u16string_view text) : text_(text) {}

icu::BreakIterator& Graphemes::iterator() const
{
    if (!it_) {
        it_ = newCharacterIterator();
        UErrorCode status = U_ZERO_ERROR;
        // The iterator keeps a shallow clone of the UText, which refers to the text.
        UText* ut = utext_openUChars(nullptr, text_.data(), int64_t(text_.size()), &status);
        it_->setText(ut, status);
        utext_close(ut);
        if (U_FAILURE(status)) fatal("cannot set the grapheme iterator's text");
    }
    return *it_;
}

namespace {

// Joins no neighbour under any cluster rule: a break lies on each side of it (GB4, GB5,
// GB999), since every rule that joins needs a CR, a Hangul jamo or syllable, an extender,
// a ZWJ, a spacing mark, a prepended mark or a regional indicator on one side.
bool standsAlone(UChar32 c)
{
    const auto kind = UGraphemeClusterBreak(u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK));
    return kind == U_GCB_OTHER || kind == U_GCB_CONTROL;
}

// Two ASCII characters are always in different clusters, except CR LF, and so are two
// characters that stand alone (most letters of most scripts); most positions of most
// texts are settled without the break iterator. 0 < pos < length.
bool surelyBoundary(std::u16string_view text, int32_t pos)
{
    const char16_t before = text[size_t(pos - 1)];
    const char16_t after = text[size_t(pos)];
    if (before < 0x80 && after < 0x80) return !(before == u'\r' && after == u'\n');
    if (U16_IS_LEAD(before) && U16_IS_TRAIL(after)) return false;  // inside a character
    const int32_t n = int32_t(text.size());
    UChar32 previous;
    UChar32 next;
    int32_t at = pos;
    U16_PREV(text.data(), 0, at, previous);
    at = pos;
    U16_NEXT(text.data(), at, n, next);
    return standsAlone(previous) && standsAlone(next);
}

} // namespace

TextRange Graphemes::clusterAt(int32_t pos) const
{
    const int32_t n = int32_t(text_.size());
    if (pos < 0 || pos >= n) return {pos, 0};
    // An ASCII character between ASCII characters is its own cluster unless CR LF joins it.
    if (const char16_t here = text_[size_t(pos)]; here < 0x80) {
        const char16_t before = pos > 0 ? text_[size_t(pos - 1)] : u'\0';
        const char16_t after = pos + 1 < n ? text_[size_t(pos + 1)] : u'\0';
        if (before < 0x80 && after < 0x80 && !(before == u'\r' && here == u'\n') && !(here == u'\r' && after == u'\n'))
            return {pos, 1};
    }
    // The character holding pos, which is its own cluster when breaks lie on both sides.
    int32_t start = pos;
    int32_t end = pos + 1;
    if (U16_IS_TRAIL(text_[size_t(pos)]) && pos > 0 && U16_IS_LEAD(text_[size_t(pos - 1)])) --start;
    else if (U16_IS_LEAD(text_[size_t(pos)]) && end < n && U16_IS_TRAIL(text_[size_t(end)])) ++end;
    if ((start == 0 || surelyBoundary(text_, start)) && (end == n || surelyBoundary(text_, end)))
        return {start, end - start};
    icu::BreakIterator& it = iterator();
    end = it.following(pos);
    if (end == icu::BreakIterator::DONE) end = n;
    start = it.preceding(end);
    if (start == icu::BreakIterator::DONE) start = 0;
    return {start, end - start};
}

bool Graphemes::isBoundary(int32_t pos) const
{
    const int32_t n = int32_t(text_.size());
    if (pos <= 0 || pos >= n) return pos == 0 || pos == n;
    return surelyBoundary(text_, pos) || iterator().isBoundary(pos);
}

TextRange Graphemes::widen(TextRange range) const
{
    const int32_t n = int32_t(text_.size());
    int32_t start = range.location;
    int32_t end = range.end();
    if (start > 0 && start < n && !isBoundary(start)) {
        int32_t s = iterator().preceding(start);
        start = s == icu::BreakIterator::DONE ? 0 : s;
    }
    if (end > 0 && end < n && !isBoundary(end)) {
        int32_t e = iterator().following(end);
        end = e == icu::BreakIterator::DONE ? n : e;
    }
    return {start, end - start};
}

bool touchesWord(std::u16string_view text, const Graphemes& g, int32_t pos)
{
    const TextRange cluster = g.clusterAt(pos);
    // Most clusters are one ASCII character: a letter, a digit or "_" touches a word.
    if (cluster.length == 1 && text[size_t(cluster.location)] < 0x80) {
        const char16_t c = text[size_t(cluster.location)];
        return c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    }
    for (const CodePoint c : codePoints(slice(text, cluster)))
        if (c.value == u'_' || isWordScalar(c.value)) return true;
    return false;
}

bool standsAsWord(std::u16string_view text, const Graphemes& g, TextRange range)
{
    const int32_t n = int32_t(text.size());
    if (range.location - 1 >= 0 && range.location - 1 < n && touchesWord(text, g, range.location - 1))
        return false;
    if (range.end() >= 0 && range.end() < n && touchesWord(text, g, range.end())) return false;
    return true;
}

Composed::Composed(std::u16string_view s)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || !n) fatal("cannot load NFC data");
    if (n->isNormalized(alias(s), status) && U_SUCCESS(status)) return;
    changed_ = true;
    composed_.reserve(s.size());
    const int32_t length = int32_t(s.size());
    // The character at pos has a normalization boundary before it.
    auto boundaryAt = [&](int32_t pos) {
        UChar32 c;
        U16_GET(s.data(), 0, pos, length, c);
        return n->hasBoundaryBefore(c);
    };
    int32_t pos = 0;
    while (pos < length) {
        // Text that is already composed is copied as it is, unit for unit.
        status = U_ZERO_ERROR;
        int32_t same = pos + n->spanQuickCheckYes(alias(s.substr(size_t(pos))), status);
        if (U_FAILURE(status)) same = pos;
        while (same > pos && same < length && !boundaryAt(same)) U16_BACK_1(s.data(), pos, same);
        if (same > pos) {
            pieces_.push_back({int32_t(composed_.size()), pos, true});
            composed_.append(s.substr(size_t(pos), size_t(same - pos)));
            pos = same;
            continue;
        }
        // The rest up to the next boundary is composed as one piece.
        int32_t end = pos;
        U16_FWD_1(s.data(), end, length);
        while (end < length && !boundaryAt(end)) U16_FWD_1(s.data(), end, length);
        status = U_ZERO_ERROR;
        const icu::UnicodeString piece = n->normalize(alias(s.substr(size_t(pos), size_t(end - pos))), status);
        pieces_.push_back({int32_t(composed_.size()), pos, false});
        if (U_SUCCESS(status)) composed_.append(piece.getBuffer(), size_t(piece.length()));
        else composed_.append(s.substr(size_t(pos), size_t(end - pos)));
        pos = end;
    }
    pieces_.push_back({int32_t(composed_.size()), length, false});
}

std::optional<int32_t> Composed::originalPosition(int32_t composedPosition) const
{
    // The last piece that starts at or before the position.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), composedPosition,
                               [](int32_t p, const Piece& piece) { return p < piece.composed; });
    if (it == pieces_.begin()) return std::nullopt;
    --it;
    if (it->composed == composedPosition) return it->original;
    if (it->verbatim) return it->original + (composedPosition - it->composed);
    return std::nullopt;  // inside a composed piece
}

std::optional<TextRange> Composed::originalRange(TextRange r) const
{
    const auto from = originalPosition(r.location);
    const auto to = originalPosition(r.end());
    if (!from || !to) return std::nullopt;
    return TextRange{*from, *to - *from};
}

std::unique_ptr<icu::RegexPattern> compileBuiltin(std::u16string_view pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern.data(), int32_t(pattern.size())), 0,
                                   parseError, status));
    if (U_FAILURE(status) || !compiled) {
        std::fprintf(stderr, "hushmark: built-in pattern failed to compile (%s) at offset %d: %s\n",
                     u_errorName(status), parseError.offset, toUtf8(pattern).c_str());
        fatal("built-in pattern failed to compile");
    }
    return compiled;
}

const icu::RegexPattern& numberedTagPattern()
{
    static const std::unique_ptr<icu::RegexPattern> pattern =
        compileBuiltin(uR"re(\[[\p{L}\p{M}\p{N}_]+_[0-9]+\])re");
    return *pattern;
}

bool isTagShaped(std::u16string_view s)
{
    bool whole = false;
    forEachMatch(numberedTagPattern(), s, [&](icu::RegexMatcher& m) {
        auto r = groupRange(m);
        whole = r && r->location == 0 && r->length == int32_t(s.size());
        return false;  // only the first match decides
    });
    return whole;
}

void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text,
                  const std::function<bool(icu::RegexMatcher&)>& fn)
{
    const icu::UnicodeString view = alias(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    if (U_FAILURE(status) || !m) return;
    while (true) {
        status = U_ZERO_ERROR;
        if (!m->find(status) || U_FAILURE(status)) return;
        if (!fn(*m)) return;
    }
}

std::optional<TextRange> groupRange(icu::RegexMatcher& m, int32_t g)
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = m.start(g, status);
    const int32_t end = m.end(g, status);
    if (U_FAILURE(status) || start < 0 || end < start) return std::nullopt;
    return TextRange{start, end - start};
}

namespace {

// The first occurrence of a needle at or after a position, found by Horspool's rule: on a
// mismatch the window moves by how far the unit under its last place stands from the
// needle's end. Units are told apart by their low byte only, which can only make the
// moves shorter.
class LiteralSearch {
public:
    explicit LiteralSearch(std::u16string_view needle) : needle_(needle)
    {
        const size_t m = needle.size();
        shift_.fill(m);
        for (size_t j = 0; j + 1 < m; ++j) shift_[needle[j] & 0xFF] = m - 1 - j;
    }

    size_t find(std::u16string_view text, size_t from) const
    {
        const size_t m = needle_.size();
        if (m < 2) return text.find(needle_, from);
        const char16_t last = needle_[m - 1];
        for (size_t at = from; at + m <= text.size();) {
            const char16_t unit = text[at + m - 1];
            if (unit == last && text.compare(at, m - 1, needle_.substr(0, m - 1)) == 0) return at;
            at += shift_[unit & 0xFF];
        }
        return std::u16string_view::npos;
    }

private:
    std::u16string_view needle_;
    std::array<size_t, 256> shift_;
};

} // namespace

std::vector<TextRange> literalOccurrences(std::u16string_view text, const Graphemes& g,
                                          std::u16string_view needle,
                                          const std::function<bool(TextRange)>& accept)
{
    std::vector<TextRange> out;
    if (needle.empty()) return out;
    const LiteralSearch search(needle);
    size_t from = 0;
    while (from < text.size()) {
        const size_t at = search.find(text, from);
        if (at == std::u16string_view::npos) break;
        const TextRange r{int32_t(at), int32_t(needle.size())};
        if (accept(r)) {
            out.push_back(r);
            from = size_t(r.end());
        } else {
            from = size_t(g.clusterAt(r.location).end());
        }
    }
    return out;
}

} // namespace hushmark::text
