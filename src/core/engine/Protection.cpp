/*
 * Puts the originals back into a reply and rebuilds a protection after decisions on single
 * findings. Both rest on mapping, which leads from a replacement to its original. findings, ranges
 * and sourceRanges run in parallel: one index names a finding, its place in the protected text and
 * its place in the source. reviewed() asks permitsChange() before it changes a finding, and drops
 * code names that restore() would replace in the wrong places.
 */
#include "core/engine/Protection.h"

#include "core/engine/RedactionReplacements.h"
#include "core/engine/Text.h"

#include <algorithm>
#include <set>

namespace hushmark {

const Protection& Protection::modelFailure()
{
    static const Protection failure = [] {
        Protection p;
        p.warnings.emplace_back(kModelUnavailableWarning);
        return p;
    }();
    return failure;
}

std::u16string Protection::restore(std::u16string_view reply) const
{
    if (mapping.empty()) return std::u16string(reply);

    struct Hit {
        TextRange range;
        const std::u16string* value;
    };
    std::vector<Hit> hits;
    text::forEachMatch(text::numberedTagPattern(), reply, [&](icu::RegexMatcher& m) {
        if (auto r = text::groupRange(m)) {
            // A tag without an entry in the mapping stays in the reply as it is.
            if (auto found = mapping.find(text::slice(reply, *r)); found != mapping.end())
                hits.push_back({*r, &found->second});
        }
        return true;
    });

    const text::Graphemes g(reply);
    for (const auto& [key, value] : mapping) {
        if (text::isTagShaped(key)) continue;  // found by the tag pattern above
        for (TextRange r : text::literalOccurrences(reply, g, key,
                                                    [&](TextRange r) { return text::standsAsWord(reply, g, r); }))
            hits.push_back({r, &value});
    }

    // At the same start the longer hit comes first and wins: of hits at 4 with lengths 3 and 8,
    // the second moves previousEnd to 12 and the other is skipped.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.range.location != b.range.location) return a.range.location < b.range.location;
        return a.range.length > b.range.length;
    });

    std::u16string out;
    int32_t previousEnd = 0;
    for (const Hit& hit : hits) {
        if (hit.range.location < previousEnd) continue;
        out.append(reply.substr(size_t(previousEnd), size_t(hit.range.location - previousEnd)));
        // Values go straight into out and are not searched again, so an original that looks like a
        // tag stays untouched.
        out += *hit.value;
        previousEnd = hit.range.end();
    }
    out.append(reply.substr(size_t(previousEnd)));
    return out;
}

bool Protection::permitsChange(int32_t index) const
{
    if (index < 0 || size_t(index) >= findings.size()) return false;
    if (findings[size_t(index)].category == u"secret") return false;
    if (size_t(index) >= ranges.size()) return false;
    const TextRange r = ranges[size_t(index)];
    if (r.location < 0 || r.end() > int32_t(text.size())) return false;
    const std::u16string_view token = text::slice(text, r);
    // A finding that already shows a mask keeps it, whatever its category.
    return token != kRedactedMask && token != kSecretMask;
}

Protection Protection::reviewed(std::u16string_view source, const ReviewDecisions& decisions) const
{
    if (decisions.empty() || findings.empty()) return *this;
    // One range that does not fit the source leaves the whole protection unchanged. The sum is
    // taken in 64 bits because two large int32_t values could overflow.
    for (const TextRange& r : sourceRanges)
        if (r.location < 0 || int64_t(r.location) + r.length > int64_t(source.size())) return *this;

    std::u16string combined(source);
    // The line break keeps the end of the source and the start of the protected text from running
    // together into one word.
    combined.push_back(u'\n');
    combined += text;
    RedactionReplacements fresh(combined, {});

    Protection out;
    int32_t visibleCount = 0;
    int32_t previousEnd = 0;
    std::vector<bool> isVisible(findings.size(), false);
    for (size_t i = 0; i < findings.size(); ++i) {
        const TextRange current = ranges[i];
        // Copying from previousEnd up to the next range needs the ranges in ascending order and
        // without overlap.
        out.text.append(std::u16string_view(text).substr(size_t(previousEnd), size_t(current.location - previousEnd)));
        const int32_t position = int32_t(out.text.size());
        std::u16string token(text::slice(text, current));

        const auto decision = decisions.find(int32_t(i));
        if (permitsChange(int32_t(i)) && decision != decisions.end() &&
            decision->second.kind != ReviewDecision::Kind::approve) {
            const std::u16string_view original = text::slice(source, sourceRanges[i]);
            switch (decision->second.kind) {
            case ReviewDecision::Kind::mask: token = std::u16string(kRedactedMask); break;
            case ReviewDecision::Kind::visible:
                token = std::u16string(original);
                ++visibleCount;
                isVisible[i] = true;
                break;
            case ReviewDecision::Kind::tag:
                token = fresh.token(RedactionCandidate::automatic(sourceRanges[i], decision->second.category,
                                                                  RedactionCandidate::Evidence::structured),
                                    original, position);
                break;
            case ReviewDecision::Kind::approve: break;
            }
        } else if (auto kept = mapping.find(token); kept != mapping.end()) {
            // Only a token left as it was carries its entry over; a replaced one leaves its old
            // key behind unless another finding still uses it.
            out.mapping.insert(*kept);
        }
        // Positions are measured in the new text: when a token of 8 characters becomes one of 5, a
        // later finding moves from 30 to 27.
        out.ranges.push_back({position, int32_t(token.size())});
        out.text += token;
        previousEnd = current.end();
    }
    out.text.append(std::u16string_view(text).substr(size_t(previousEnd)));
    for (const auto& entry : fresh.mapping()) out.mapping.insert(entry);  // existing keys stay

    out.warnings = warnings;
    // Text made visible again may contain a code name as an ordinary word, which restore() would
    // replace too.
    if (visibleCount > 0) {
        const text::Graphemes g(out.text);
        for (auto it = out.mapping.begin(); it != out.mapping.end();) {
            const std::u16string& key = it->first;
            if (text::isTagShaped(key)) {
                ++it;
                continue;
            }
            const auto found = text::literalOccurrences(out.text, g, key,
                                                        [&](TextRange r) { return text::standsAsWord(out.text, g, r); });
            std::set<TextRange> occurrences(found.begin(), found.end());
            std::set<TextRange> inserted;
            for (size_t i = 0; i < out.ranges.size(); ++i)
                if (!isVisible[i] && text::slice(out.text, out.ranges[i]) == key) inserted.insert(out.ranges[i]);
            // A key stays only when it is found exactly where a replacement put it: inserted at 0
            // but found at 0 and 20, it loses its entry and adds a warning.
            if (occurrences != inserted) {
                out.warnings.emplace_back(u"An ambiguous code name was excluded from restoration.");
                it = out.mapping.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Visible findings leave the count but stay in the lists, so the indexes keep their meaning.
    out.count = int32_t(findings.size()) - visibleCount;
    out.sourceRanges = sourceRanges;
    out.findings = findings;
    return out;
}

} // namespace hushmark
