// After selection: every further occurrence of a selected value in the same text is
// protected too, with the value's own token, so a value masked in one place is never
// readable in another. All values are searched in one pass (an Aho-Corasick automaton
// over the text's characters with white space collapsed), so the cost grows with the
// text and the values' length, not with their number. Internal to the engine.
#pragma once

#include "core/engine/RedactionCandidate.h"
#include "core/engine/Text.h"

#include <unicode/umachine.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace hushmark::Redactor {

struct Repeated {
    // The selected matches and the occurrences added, in ascending order of location.
    std::vector<RedactionCandidate> matches;
    // Per match: the range of the text its token is made from. For an occurrence (and a
    // selected match that repeats an earlier value) the earlier value's range, so the
    // token and the restore map entry are the earlier value's.
    std::vector<TextRange> values;
};

// The characters of selected matches as the search for their repeats compares them
// (white space runs read as one blank; also case-folded). Read in pieces side by side.
struct MatchCharacters {
    static constexpr uint32_t kUntrimmed = UINT32_MAX;

    struct Match {
        bool anyCase = false;  // the value matches in any letter case (see below)
        uint32_t offset = 0;   // of its characters in chars and folded
        uint32_t length = 0;
        uint64_t keyHash = 0;  // of what tells values apart; 0: the match has no content
        // How many characters it holds when its range has no white space at either end,
        // else kUntrimmed. A value that many characters long ending where the match ends
        // is the match itself.
        uint32_t ownLength = kUntrimmed;
    };

    std::vector<Match> matches;
    std::vector<UChar32> chars;
    std::vector<UChar32> folded;

    // Makes room for reading the matches. Made on the caller's thread rather than the
    // reader's, the room goes back to the system once freed instead of staying with a
    // worker thread's memory pool, which would raise the protection's peak of memory.
    void reserve(std::span<const RedactionCandidate> selected);
    // Reads the matches, which follow those read before in the text.
    void read(std::u16string_view text, std::span<const RedactionCandidate> selected);
};

// An occurrence stands as a word (the engine's word-boundary rule, on whole clusters)
// and equals the value exactly or with any run of white space in place of another.
// Person and organization names of two or more words also match in any letter case
// (simple case folding); every other value, one-word names included, only in its own
// case. Occurrences take only text no match took, except that one may take over
// matches lying wholly inside it (a name's first word found alone at a line's end);
// a secret is never taken over. `allowed` says which occurrences the allowlist leaves
// visible. `read` holds the characters of the selected matches, in their order; they
// are let go of on return.
Repeated withRepeats(std::u16string_view text, const text::Graphemes& g,
                     std::vector<RedactionCandidate> selected, std::vector<MatchCharacters> read,
                     const std::function<bool(const RedactionCandidate&)>& allowed);

} // namespace hushmark::Redactor
