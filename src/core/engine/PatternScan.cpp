#include "engine/PatternScan.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <memory>

namespace hushmark::scan {

namespace {

std::unique_ptr<icu::RegexMatcher> boundedMatcher(const icu::RegexPattern& pattern,
                                                  const icu::UnicodeString& view)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(pattern.matcher(view, status));
    if (U_FAILURE(status) || !m) return nullptr;
    // The look-behinds and look-aheads must see the text around a window.
    m->useTransparentBounds(true);
    m->useAnchoringBounds(false);
    return m;
}

// Separates the runs of runsContaining: white space that every notion of \s in the
// patterns excludes (so a run never splits a match).
bool separatesRuns(char16_t c)
{
    return c != 0x0B && c != 0x85 && u_isUWhiteSpace(c);
}

bool equalsIgnoringAsciiCase(std::u16string_view text, size_t at, std::u16string_view lowerNeedle)
{
    if (at + lowerNeedle.size() > text.size()) return false;
    for (size_t k = 0; k < lowerNeedle.size(); ++k) {
        char16_t c = text[at + k];
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != lowerNeedle[k]) return false;
    }
    return true;
}

} // namespace

void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text,
                  std::span<const Window> windows,
                  const std::function<void(icu::RegexMatcher&)>& fn)
{
    if (windows.empty()) return;
    const icu::UnicodeString view = text::alias(text);
    auto m = boundedMatcher(pattern, view);
    if (!m) return;
    int32_t lastEnd = 0;
    for (const Window& w : windows) {
        const int32_t from = std::max(w.from, lastEnd);
        if (from >= w.to) continue;
        UErrorCode status = U_ZERO_ERROR;
        m->region(from, w.limit, status);
        if (U_FAILURE(status)) return;
        while (true) {
            if (!m->find(status) || U_FAILURE(status)) {
                if (U_FAILURE(status)) return;
                break;
            }
            const int32_t start = m->start(status);
            const int32_t end = m->end(status);
            if (U_FAILURE(status) || start >= w.to) break;
            fn(*m);
            lastEnd = end;
        }
    }
}

void forEachMatch(const icu::RegexPattern& pattern, std::u16string_view text, TextRange range,
                  const std::function<void(icu::RegexMatcher&)>& fn)
{
    const Window w{range.location, range.end(), range.end()};
    forEachMatch(pattern, text, std::span<const Window>(&w, 1), fn);
}

std::vector<Window> runsContaining(std::u16string_view text,
                                   std::initializer_list<std::u16string_view> needles)
{
    std::vector<Window> out;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        while (i < n && separatesRuns(text[i])) ++i;
        const size_t start = i;
        bool wanted = false;
        while (i < n && !separatesRuns(text[i])) {
            if (!wanted)
                for (std::u16string_view needle : needles)
                    if (equalsIgnoringAsciiCase(text, i, needle)) {
                        wanted = true;
                        break;
                    }
            ++i;
        }
        if (wanted) out.push_back({int32_t(start), int32_t(i), int32_t(i)});
    }
    return out;
}

bool isLineBreak(char16_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<Window> linesAround(std::u16string_view text, std::span<const int32_t> anchors,
                                int extraLines)
{
    const int32_t n = int32_t(text.size());
    auto lineStart = [&](int32_t p) {
        while (p > 0 && !isLineBreak(text[size_t(p - 1)])) --p;
        return p;
    };
    auto lineEnd = [&](int32_t p) {
        while (p < n && !isLineBreak(text[size_t(p)])) ++p;
        return p;
    };
    auto afterBreak = [&](int32_t p) {  // p is at a break or at the end
        if (p >= n) return n;
        if (text[size_t(p)] == u'\r' && p + 1 < n && text[size_t(p + 1)] == u'\n') return p + 2;
        return p + 1;
    };
    std::vector<Window> out;
    for (int32_t a : anchors) {
        if (!out.empty() && a < out.back().to) continue;  // same line as the previous anchor
        Window w;
        w.from = lineStart(a);
        w.to = lineEnd(a);
        int32_t limit = w.to;
        for (int k = 0; k < extraLines && limit < n; ++k) limit = lineEnd(afterBreak(limit));
        w.limit = limit;
        out.push_back(w);
    }
    return out;
}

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
    if (!graphemes_) graphemes_.emplace(text_);
    return graphemes_->widen(range);
}

} // namespace hushmark::scan
