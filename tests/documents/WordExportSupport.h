// Helpers for the Word export tests: main document parts around a body, the body of a
// rebuilt part, and protectors that replace chosen texts with numbered tags.
#pragma once

#include "core/engine/Protection.h"
#include "core/engine/Unicode.h"
#include "core/files/Bytes.h"

#include <string>
#include <string_view>
#include <vector>

namespace hushmark::testing {

inline constexpr std::string_view wordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

inline std::string wordPart(std::string_view body, std::string_view ns = wordNamespace)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document xmlns:w=\"" + std::string(ns) +
           "\"><w:body>" + std::string(body) + "</w:body></w:document>";
}

inline Bytes partBytes(std::string_view body) { const std::string s = wordPart(body); return Bytes(s.begin(), s.end()); }

// What a rebuilt part holds inside its body element.
inline std::string bodyOf(const std::string& rebuilt)
{
    const std::size_t open = rebuilt.find("<w:body>");
    const std::size_t close = rebuilt.rfind("</w:body>");
    if (open == std::string::npos || close == std::string::npos) return "<no body> " + rebuilt;
    return rebuilt.substr(open + 8, close - open - 8);
}

// Leaves the text as it is.
inline Protection unchanged(std::u16string_view text)
{
    Protection p;
    p.text = text;
    return p;
}

// Replaces every occurrence of each needle (first needle first where two start at one
// place) with "[X_n]", numbering the matches in text order.
inline Protector replacing(std::vector<std::u16string> needles)
{
    return [needles](std::u16string_view text) {
        Protection p;
        std::size_t at = 0;
        while (at < text.size()) {
            std::size_t best = std::u16string_view::npos, length = 0;
            for (const std::u16string& n : needles) {
                const std::size_t found = text.find(n, at);
                if (found < best) best = found, length = n.size();
            }
            if (best == std::u16string_view::npos) break;
            p.text += text.substr(at, best - at);
            const std::u16string tag = u"[X_" + text::fromUtf8(std::to_string(p.count + 1)) + u"]";
            p.sourceRanges.push_back({int32_t(best), int32_t(length)});
            p.ranges.push_back({int32_t(p.text.size()), int32_t(tag.size())});
            p.text += tag;
            ++p.count;
            at = best + length;
        }
        p.text += text.substr(at);
        return p;
    };
}

} // namespace hushmark::testing
