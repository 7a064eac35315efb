// After selection: every further occurrence of a selected value in the same text is
// protected too, with the value's own token, so a value masked in one place is never
// readable in another. All values are searched in one pass over the text's characters
// with white space collapsed: only where a word may begin are the values beginning with
// the characters there looked up, in sorted order, so the cost grows with the text and
// the values found, not with the number of values. Internal to the engine.
#pragma once

#include "core/engine/RedactionCandidate.h"
#include "core/engine/Text.h"

#include <unicode/umachine.h>

#include <array>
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
    struct Match {
        bool anyCase = false;  // the value matches in any letter case (see below)
        uint32_t offset = 0;   // of its characters in chars and folded
        uint32_t length = 0;
        uint64_t keyHash = 0;  // of what tells values apart; 0: the match has no content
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

// Where values' characters stand in a text, read as the search for repeats reads them:
// case-folded, a run of white space as one blank. A value is only looked for where no
// word character ("_" or a letter, mark or number) comes right before.
class ValueStarts {
public:
    struct Hit {
        int32_t value;  // index into the values given
        TextRange range;
    };

    // Each value's folded characters, none of them white space at either end (find
    // looks for none where white space stands); they must outlive this.
    explicit ValueStarts(const std::vector<std::span<const UChar32>>& values);

    // The values in ascending order of their characters; of values with the same
    // characters, the one later here is found first.
    const std::vector<int32_t>& order() const { return order_; }

    // Appends the values that begin at each place from `from` (where a character
    // begins) up to `to`, in order of place; at one place, shorter values first.
    void find(std::u16string_view text, int32_t from, int32_t to, std::vector<Hit>& out) const;

private:
    struct Entry {
        const UChar32* chars;
        const char16_t* plain;  // see plain_
        uint32_t length;
        int32_t value;
    };
    // Values that share a beginning: those from `first` to `last` in sorted_ agree on
    // their first `depth` characters, and the `ending` of them no longer come first.
    // Its children part them by the character after.
    struct Node {
        const UChar32* chars;  // of its first value
        const char16_t* plain;  // of its first value, see plain_
        uint32_t depth;
        int32_t first;
        int32_t last;
        uint32_t ending;
        UChar32 c;              // the character that leads to it from its parent
        int32_t children = 0;   // the first; they lie side by side, by character
        uint32_t childCount = 0;
    };
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kOneAtATime = -2;  // see afterPair_

    // The constructor's stages, in order.
    void sortValues(const std::vector<std::span<const UChar32>>& values);  // sorted_, plain_, order_
    void buildNodes();       // nodes_, from sorted_
    void buildPairTables();  // wideFirsts_, asciiChild_, pairRow_, afterPair_, from nodes_
    void markPairs();        // unitKind_, pairs_, from asciiChild_ and nodes_
    int32_t childOf(const Node& node, UChar32 c) const;  // kNone: none
    void lookUp(std::u16string_view text, int32_t start, std::vector<Hit>& out) const;
    // Whether the text from pos on reads as the node's characters from `read` up to its
    // depth; pos moves past them. Compares eight units at a time where it can.
    static bool readsAs(std::u16string_view text, int32_t& pos, const Node& node, uint32_t read);
    // Goes on from node `at`, reached by `read` characters of the text from start up to pos.
    void walk(std::u16string_view text, int32_t start, int32_t pos, int32_t at, uint32_t read,
              std::vector<Hit>& out) const;
    bool mayBeginAt(std::u16string_view text, int32_t pos) const;
    // Looks up the values at pos, an ASCII unit after no word character.
    void lookUpAscii(std::u16string_view text, int32_t pos, std::vector<Hit>& out) const;
    // find, a character at a time.
    void findOneByOne(std::u16string_view text, int32_t from, int32_t to, std::vector<Hit>& out) const;
    // find in whole blocks of units from pos > 0 on, up to limit at the latest; returns
    // where the blocks end.
    int32_t findInBlocks(std::u16string_view text, int32_t pos, int32_t limit, std::vector<Hit>& out) const;

    std::vector<Entry> sorted_;  // by characters, as order() says
    // Per value in sorted_, its characters as the text's units that read as each of them
    // alone (ASCII from '!' on), kNotPlain for any other character, and eight kNotPlain
    // after, so that eight of them are compared with eight units of the text at once.
    std::vector<char16_t> plain_;
    static constexpr char16_t kNotPlain = u'A';  // no unit reads as a capital letter
    std::vector<int32_t> order_;
    std::vector<Node> nodes_;                // the root first, of no characters; breadth first
    std::array<int32_t, 128> asciiChild_{};  // the root's child per folded ASCII character
    // Which first characters beyond ASCII values may have, by the character's last 8 bits.
    std::array<uint64_t, 4> wideFirsts_{};
    // Per two ASCII characters (capital letters as small ones): the node they lead to,
    // kNone, or kOneAtATime when a value of one character ends on the way; a row of 128
    // per first character (pairRow_) that begins a value.
    std::vector<int32_t> afterPair_;
    std::array<uint32_t, 128> pairRow_{};
    // Per ASCII unit: whether it is a word's, and whether a value begins with it.
    std::array<uint8_t, 128> unitKind_{};
    // Which two ASCII units, as they stand in the text, can begin a value: the first two
    // characters of one, or the first of a one-character value.
    std::array<uint64_t, 128 * 128 / 64> pairs_{};
};

// Neither starts nor ends inside a cluster, and stands as a word (text::standsAsWord);
// told without the break rules where ASCII surrounds both ends.
bool standsAlone(std::u16string_view text, const text::Graphemes& g, TextRange range);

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
