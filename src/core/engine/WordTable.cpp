/*
 * Derives an escaped alternation, a sorted list of folded keys and a longest phrase length from a
 * word table. All three depend on phrases using single blanks: a blank is replaced, ends the first
 * word, or is counted.
 */
#include "core/engine/WordTable.h"

#include "core/engine/Unicode.h"

#include <algorithm>

namespace hushmark::scan {

std::u16string alternation(std::span<const TableWord> words, std::u16string_view blank)
{
    std::u16string out;
    for (const TableWord& w : words) {
        if (!out.empty()) out += u'|';
        for (char16_t c : w.text) {
            if (c == u' ') {
                out += blank;
                continue;
            }
            if (std::u16string_view(u"\\^$.|?*+()[]{}#-").find(c) != std::u16string_view::npos) out += u'\\';
            out += c;
        }
        switch (w.stop) {
        case FullStop::none: break;
        case FullStop::optional: out += u"\\.?"; break;
        case FullStop::required: out += u"\\."; break;
        }
    }
    return out;
}

std::vector<std::u16string> foldedWords(std::span<const TableWord> words)
{
    std::vector<std::u16string> keys;
    // Without a blank, find returns npos and substr keeps the whole word.
    for (const TableWord& w : words) keys.push_back(text::foldCase(w.text.substr(0, w.text.find(u' '))));
    std::sort(keys.begin(), keys.end());
    // unique drops only neighbouring repeats, so the sort must come first.
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

int longestPhrase(std::span<const TableWord> words)
{
    // An empty table gives 0, a table of single words 1.
    int longest = 0;
    for (const TableWord& w : words)
        longest = std::max(longest, int(std::count(w.text.begin(), w.text.end(), u' ')) + 1);
    return longest;
}

} // namespace hushmark::scan
