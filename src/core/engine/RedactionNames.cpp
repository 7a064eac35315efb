#include "core/engine/RedactionNames.h"

#include "core/engine/Concurrency.h"
#include "core/engine/FoldedKeywords.h"
#include "core/engine/LanguageRecognition.h"
#include "core/engine/NameContexts.h"
#include "core/engine/PatternScan.h"
#include "core/engine/PlanStarts.h"
#include "core/engine/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

namespace hushmark::RedactionNames {

namespace {

using Evidence = RedactionCandidate::Evidence;

// Jobs that recognise line languages and read the tagger's words beside the tagger's own
// thread.
constexpr size_t kLanguageHelpers = 4;
// Pieces in which the tagged names of a long text are refined.
constexpr size_t kRefinePieces = 4;

const std::u16string kTitle = u"(?i:" + NameContexts::titleAlternatives() + u"\\h+)";

const std::u16string kNameWord =
    uR"re((?=\p{Lu}[\p{L}\p{M}'\u2019.])(?:\p{Lu}\.|\p{Lu}[\p{L}\p{M}]*(?:[-'\u2019]\p{L}[\p{L}\p{M}]*)*))re";
const std::u16string kParticle = NameContexts::particleAlternatives();

// One to four words, up to two lower-case particles between words.
const std::u16string kNameOneToFour =
    kNameWord + u"(?:(?:\\h+" + kParticle + u"){0,2}\\h+" + kNameWord + u"){0,3}";
// Two to four words: the second word is mandatory.
const std::u16string kNameTwoToFour = kNameWord + u"(?:\\h+" + kParticle + u"){0,2}\\h+" + kNameWord +
                                      u"(?:(?:\\h+" + kParticle + u"){0,2}\\h+" + kNameWord + u"){0,2}";

const std::u16string kRoleWords = NameContexts::roleAlternatives();

// ---- Where the context expressions can match ----
// Each expression's plan lists a superset of the positions where it can start. Every
// keyword below is followed in its expression by something that ends a word (blanks, a
// full stop, a sign), so it is a whole word's key. All plans come from one pass over the
// words: a word outside every list is turned away once.

using scan::Plan;
using scan::TextIndex;
using scan::Vocabulary;

using Words = std::initializer_list<std::u16string_view>;

// A label of one or two words, then a colon or an equals sign.
constexpr Words kLabels{u"full",        u"first",     u"last",          u"employee",          u"customer",
                        u"patient",     u"patientin", u"name",          u"client",            u"candidate",
                        u"attn",        u"contact",   u"vollst\u00e4ndiger", u"voller",       u"vorname",
                        u"nachname",    u"mitarbeiter", u"mitarbeiterin", u"kunde",           u"kundin",
                        u"ansprechpartner", u"ansprechpartnerin", u"kontakt", u"z"};
// The second words of the labels of two words.
constexpr Words kSecondLabelWords{u"name", u"person", u"hd"};
constexpr Words kTitleWords{u"frau", u"herr", u"herrn", u"mr",   u"mrs",
                            u"ms",   u"miss", u"dr",    u"prof", u"professor"};
constexpr Words kContactVerbs{u"spoke", u"talked", u"met",  u"called", u"emailed",
                              u"contacted", u"habe", u"hat", u"haben"};
constexpr Words kRoles{u"employee", u"candidate",  u"applicant",   u"customer",
                       u"client",   u"tenant",     u"bewerber",    u"bewerberin",
                       u"mitarbeiter", u"mitarbeiterin", u"kandidat", u"kandidatin"};
constexpr Words kGreetings{u"dear", u"hello", u"hi", u"hallo", u"guten"};
// "contact" or "Ansprechpartner(in)", or a possessive or article and blanks before it.
constexpr Words kContactNouns{u"contact", u"ansprechpartner", u"ansprechpartnerin"};
constexpr Words kContactLeads{u"your", u"our", u"the", u"ihr", u"unser"};
// The verbs after an assigned person's name.
constexpr Words kAssignVerbs{u"will", u"can", u"wird"};
// What the verbs take in the expression ("will sign", "can start", "wird liefern"): the
// word after the verb's blanks begins with one of these.
constexpr Words kAssignObjects{u"sign",  u"collect",        u"deliver", u"attend",
                               u"start", u"unterschreiben", u"abholen", u"liefern"};

// The expressions, in the order find runs them.
enum Context : size_t { labeled, titled, mentioned, roleAndName, greeting, contactSentence, assignedPerson, kContexts };

// What a match can hold between its start and the verb: blanks and the name words'
// letters, marks, full stops, hyphens and apostrophes.
bool mayLeadToVerb(UChar32 c)
{
    if (c < 0x80)
        return c == u' ' || c == u'\t' || c == u'.' || c == u'-' || c == u'\'' ||
               (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    return c == 0x2019 || scan::isHorizontalSpace(c) || (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// Which keyword lists hold a word, found by the key hash the index already holds: a bit
// per hash turns almost every word away before the table is probed.
class KeywordLists {
public:
    enum List : uint32_t {
        label = 1, title = 2, contactVerb = 4, role = 8, contactNoun = 16, contactLead = 32, assignVerb = 64,
        greeting = 128
    };

    KeywordLists()
    {
        const std::pair<Words, List> lists[] = {{kLabels, label},          {kTitleWords, title},
                                                {kContactVerbs, contactVerb}, {kRoles, role},
                                                {kContactNouns, contactNoun}, {kContactLeads, contactLead},
                                                {kAssignVerbs, assignVerb},   {kGreetings, greeting}};
        for (const auto& [words, list] : lists)
            for (const std::u16string_view word : words) {
                const uint32_t hash = scan::keyHash(word);
                slotFor(word, hash).lists |= list;
                filter_[(hash % kFilterBits) / 64] |= uint64_t(1) << (hash % 64);
            }
    }

    // False for most words outside every list; true for every word in one.
    bool mayHold(uint32_t keyHash) const { return (filter_[(keyHash % kFilterBits) / 64] >> (keyHash % 64)) & 1; }

    uint32_t of(const TextIndex& index, const TextIndex::Word& w) const
    {
        for (uint32_t i = w.keyHash % kSlots;; i = (i + 1) % kSlots) {
            const Slot& slot = slots_[i];
            if (slot.lists == 0) return 0;
            if (slot.hash == w.keyHash && slot.key == index.key(w)) return slot.lists;
        }
    }

private:
    static constexpr uint32_t kSlots = 256;  // over three times the keywords: short probes
    static constexpr uint32_t kFilterBits = 4096;  // about one word in sixty passes for a keyword
    struct Slot {
        std::u16string_view key;
        uint32_t hash = 0;
        uint32_t lists = 0;
    };

    Slot& slotFor(std::u16string_view key, uint32_t hash)
    {
        for (uint32_t i = hash % kSlots;; i = (i + 1) % kSlots) {
            Slot& slot = slots_[i];
            if (slot.lists == 0) {
                slot.key = key;
                slot.hash = hash;
                return slot;
            }
            if (slot.hash == hash && slot.key == key) return slot;
        }
    }

    std::array<Slot, kSlots> slots_{};
    std::array<uint64_t, kFilterBits / 64> filter_{};
};

// Collects the starts of every plan, word by word. A word that some keyword needs after
// white space (or full stops) is the next word of the text: nothing between opens one.
class ContextStarts {
public:
    ContextStarts(const TextIndex& index, const KeywordLists& keywords)
        : index_(index), keywords_(keywords), text_(index.text()), lines_(scan::lineStarts(index))
    {
    }

    void add(const TextIndex::Word& w, const TextIndex::Word* next)
    {
        using L = KeywordLists;
        const uint32_t lists = keywords_.of(index_, w);
        if (lists == 0) return;
        if ((lists & L::label) && labelBefore(w, next)) starts[labeled].push_back(w.start);
        if (lists & L::title) starts[titled].push_back(w.start);
        if (lists & L::contactVerb) starts[mentioned].push_back(w.start);
        if (lists & L::role) starts[roleAndName].push_back(w.start);
        if (lists & L::contactNoun) {
            starts[contactSentence].push_back(w.start);
        } else if (lists & L::contactLead) {
            int32_t p = w.end;
            while (scan::isHorizontalSpace(index_.at(p))) ++p;
            if (p > w.end && startsAt(next, p) && (keywords_.of(index_, *next) & L::contactNoun))
                starts[contactSentence].push_back(w.start);
        }
        if ((lists & L::assignVerb) && scan::isHorizontalSpace(index_.at(w.start - 1)) && objectAfter(w, next)) walkBackFrom(w);
        if (lists & L::greeting) lineOpenedBy(w);
    }

    std::array<std::vector<int32_t>, kContexts> starts;

private:
    static bool startsAt(const TextIndex::Word* w, int32_t pos) { return w && w->start == pos; }

    // A colon or an equals sign follows the label word, or the second word of a label
    // ("Full name", "contact person", "z. Hd.") and then one.
    bool labelBefore(const TextIndex::Word& w, const TextIndex::Word* next) const
    {
        static const Vocabulary secondWords(kSecondLabelWords);
        int32_t p = w.end;
        for (int taken = 1;; ++taken) {
            while (scan::isHorizontalSpace(index_.at(p)) || index_.at(p) == u'.') ++p;
            if (index_.at(p) == u':' || index_.at(p) == u'=') return true;
            if (taken == 2 || !startsAt(next, p) || !secondWords.contains(index_, *next)) return false;
            p = next->end;
        }
    }

    // Blanks after the verb, then a word that begins with one of its objects.
    bool objectAfter(const TextIndex::Word& w, const TextIndex::Word* next) const
    {
        static const Vocabulary objects(kAssignObjects);
        int32_t p = w.end;
        while (scan::isHorizontalSpace(index_.at(p))) ++p;
        return p > w.end && startsAt(next, p) && objects.prefixOf(index_.key(*next));
    }

    // A greeting is matched from its line's start, which only blanks may separate from it.
    // Its literal ends before blanks, so it is the whole word, not a prefix of one.
    void lineOpenedBy(const TextIndex::Word& w)
    {
        int32_t p = w.start;
        while (p > 0 && scan::isHorizontalSpace(text_[size_t(p - 1)])) --p;
        if (p == 0 || scan::isLineBreak(text_[size_t(p - 1)])) starts[greeting].push_back(p);
    }

    // The assigned person's match starts at its line's start or at a ".", "!" or "?" on
    // the line, before the blanks and the verb that the look-ahead needs after the name,
    // and holds only what mayLeadToVerb allows after its first character: the starts lie
    // where a walk back from the verb over such characters ends, or on a full stop on the way.
    void walkBackFrom(const TextIndex::Word& w)
    {
        std::vector<int32_t>& out = starts[assignedPerson];
        const int32_t line = *(std::upper_bound(lines_.begin(), lines_.end(), w.start) - 1);
        const int32_t floor = std::max(line, walked_);
        static const std::array<bool, 0x80> asciiLeads = [] {
            std::array<bool, 0x80> units{};
            for (char16_t c = 0; c < 0x80; ++c) units[c] = mayLeadToVerb(c);
            return units;
        }();
        int32_t p = w.start;
        while (p > floor) {
            if (const char16_t unit = text_[size_t(p - 1)]; unit < 0x80) {
                if (!asciiLeads[unit]) break;
                --p;
                continue;
            }
            int32_t before = p;
            UChar32 c;
            U16_PREV(text_.data(), floor, before, c);
            if (!mayLeadToVerb(c)) break;
            p = before;
        }
        if (p == line) out.push_back(line);
        if (p > line && (text_[size_t(p - 1)] == u'!' || text_[size_t(p - 1)] == u'?')) out.push_back(p - 1);
        for (int32_t j = p; j < w.start; ++j)
            if (text_[size_t(j)] == u'.') out.push_back(j);
        walked_ = w.start;
    }

    const TextIndex& index_;
    const KeywordLists& keywords_;
    std::u16string_view text_;
    std::vector<int32_t> lines_;
    int32_t walked_ = 0;  // the walk back from an earlier verb on the line covered what lies before this
};

// Every expression's plan.
std::array<Plan, kContexts> contextPlans(const TextIndex& index)
{
    static const KeywordLists keywords;
    ContextStarts found(index, keywords);
    const std::vector<TextIndex::Word>& words = index.words();
    const TextIndex::Word* const end = words.data() + words.size();
    for (const TextIndex::Word* w = words.data(); w != end; ++w)
        if (keywords.mayHold(w->keyHash)) found.add(*w, w + 1 != end ? w + 1 : nullptr);
    std::array<Plan, kContexts> plans;
    for (size_t k = 0; k < kContexts; ++k) plans[k] = scan::startsFromRuns(std::move(found.starts[k]));
    return plans;
}

// One expression's plan, for the tests that hold it against a whole-text scan.
template <Context K>
Plan planOf(const TextIndex& index)
{
    return std::move(contextPlans(index)[K]);
}

// The context expressions, in the order find runs them; group 1 is the name. Each is
// compiled when a text first needs it.
const std::vector<std::unique_ptr<scan::LazyPattern>>& contextExpressions()
{
    static const std::vector<std::unique_ptr<scan::LazyPattern>> compiled = [] {
        const std::u16string sources[] = {
            // labeled
            uR"re((?<![\p{L}\p{M}\p{N}_])(?i:(?:full\h+|first\h+|last\h+|employee\h+|customer\h+|patient\h+)?name|employee|customer|client|candidate|patient|attn\.?|contact(?:\h+person)?|(?:vollst\u00e4ndiger\h+|voller\h+)?name|vorname|nachname|mitarbeiter(?:in)?|kunde|kundin|patient(?:in)?|ansprechpartner(?:in)?|kontakt|z\.\h*hd\.)\h*[:=]\h*(?:)re" + kTitle + u"){0,3}(" + kNameOneToFour + u")",
            // titled
            uR"re((?<![\p{L}\p{M}\p{N}_])(?:)re" + kTitle + u"){1,3}(" + kNameOneToFour + u")",
            // mentioned
            uR"re((?<![\p{L}\p{M}\p{N}_])(?i:(?:(?:spoke|talked|met)\h+(?:with|to)\h+|(?:met|called|emailed|contacted)\h+|(?:habe|hat|haben)\h+(?:gestern\h+)?mit\h+))()re" +
                kNameTwoToFour + u")",
            // roleAndName
            uR"re((?<![\p{L}\p{M}\p{N}_]))re" + kRoleWords + uR"re(\h+(?:)re" + kTitle + u"){0,3}(" +
                kNameTwoToFour + u")",
            // greeting: the name must end the line or be followed by a comma
            uR"re((?m)^\h*(?i:dear|hello|hi|hallo|guten\h+tag)\h+(?:)re" + kTitle + u"){0,3}(" +
                kNameTwoToFour + uR"re()(?=,|\h*$))re",
            // contactSentence
            uR"re((?<![\p{L}\p{M}\p{N}_])(?i:(?:(?:your|our|the)\h+)?contact(?:\h+at(?:\h+[a-z][a-z-]{0,20}){1,5})?\h+is|(?:ihr\h+|unser\h+)?ansprechpartner(?:in)?\h+ist)\h+(?:)re" +
                kTitle + u"){0,3}(" + kNameTwoToFour + u")",
            // assignedPerson
            uR"re((?m)(?:^|[.!?])\h*()re" + kNameTwoToFour +
                uR"re()(?=\h+(?i:will\h+(?:sign|collect|deliver|attend)|can\h+start|wird\h+(?:unterschreiben|abholen|liefern))))re",
        };
        std::vector<std::unique_ptr<scan::LazyPattern>> patterns;
        for (const auto& source : sources) patterns.push_back(std::make_unique<scan::LazyPattern>(source));
        return patterns;
    }();
    return compiled;
}

const std::vector<scan::PlannedPattern>& contextPatterns()
{
    static const std::vector<scan::PlannedPattern> list = [] {
        const auto& compiled = contextExpressions();
        return std::vector<scan::PlannedPattern>{
            {"labeled", nullptr, planOf<labeled>, compiled[labeled].get()},
            {"titled", nullptr, planOf<titled>, compiled[titled].get()},
            {"mentioned", nullptr, planOf<mentioned>, compiled[mentioned].get()},
            {"roleAndName", nullptr, planOf<roleAndName>, compiled[roleAndName].get()},
            {"greeting", nullptr, planOf<greeting>, compiled[greeting].get()},
            {"contactSentence", nullptr, planOf<contactSentence>, compiled[contactSentence].get()},
            {"assignedPerson", nullptr, planOf<assignedPerson>, compiled[assignedPerson].get()},
        };
    }();
    return list;
}

// The name (group 1) of every match of a context expression within its plan. A planned
// scan runs the hand-written matcher where NameContexts has one, at the same starts: the
// same names.
template <typename Fn>
void forEachName(const scan::PlannedPattern& pattern, const scan::TextIndex& index, const Plan& plan, Fn&& fn)
{
    if (plan.none()) return;
    const std::string_view name = pattern.name;
    const NameContexts::Matcher byHand = name == "titled"           ? NameContexts::titled
                                         : name == "mentioned"      ? NameContexts::mentioned
                                         : name == "assignedPerson" ? NameContexts::assigned
                                         : name == "contactSentence" ? NameContexts::contactSentence
                                         : name == "greeting"       ? NameContexts::greeting
                                         : name == "roleAndName"    ? NameContexts::roleAndName
                                                                    : nullptr;
    if (plan.kind == Plan::Kind::starts && byHand) {
        int32_t lastEnd = 0;
        for (const int32_t start : plan.starts) {
            if (start < lastEnd || start >= index.length()) continue;
            if (const std::optional<TextRange> found = byHand(index.text(), start)) {
                fn(*found);
                lastEnd = found->end();  // the match ends with the name
            }
        }
        return;
    }
    scan::forEachMatch(pattern.expression(), index.text(), plan, {0, index.length()}, [&](icu::RegexMatcher& m) {
        if (auto group = text::groupRange(m, 1)) fn(*group);
    });
}

// The plans of one text, made by whichever context job first needs them.
class SharedPlans {
public:
    SharedPlans(const TextIndex& index, scan::ScanMode mode) : index_(index), mode_(mode) {}

    const Plan& of(size_t context)
    {
        std::call_once(made_, [&] {
            if (mode_ == scan::ScanMode::planned) plans_ = contextPlans(index_);
        });
        return plans_[context];
    }

private:
    const TextIndex& index_;
    scan::ScanMode mode_;
    std::once_flag made_;
    std::array<Plan, kContexts> plans_;  // whole-text plans unless planned
};

const icu::RegexPattern& signOffPattern()
{
    static const auto pattern = text::compileBuiltin(
        uR"re((?i)^(?:(?:viele|beste|liebe|freundliche|herzliche)\h+gr(?:\u00fc|ue)(?:\u00df|ss)e|(?:best|kind|warm)\h+regards)\b)re");
    return *pattern;
}

const icu::RegexPattern& titlePrefixPattern()
{
    static const auto pattern = text::compileBuiltin(u"^(?:(?:" + kRoleWords +
                                                     uR"re(|(?i:dear|hello|hi|hallo))\h+)?(?:)re" + kTitle +
                                                     u"){0,3}");
    return *pattern;
}

// Words that cannot belong to a name: a name is cut before the first of them.
const std::unordered_set<std::u16string_view>& nonNames()
{
    static const std::unordered_set<std::u16string_view> words = {
        u"and", u"bic", u"company", u"corporation", u"date", u"dob", u"dr", u"email", u"employee", u"fax",
        u"firstname", u"frau", u"herr", u"herrn", u"ich", u"ihr", u"ihre", u"ihrer", u"ihren", u"miss",
        u"mr", u"mrs", u"ms", u"prof", u"professor", u"gmbh", u"iban", u"id", u"inc", u"lastname",
        u"limited", u"ltd", u"name", u"phone", u"she", u"sie", u"street", u"tel", u"you", u"your",
        u"address", u"adresse", u"anschrift", u"danke", u"datum", u"e-mail", u"geburtstag",
        u"gesch\u00e4ftsf\u00fchrer", u"telefon", u"kundennummer", u"personalnummer", u"rechnung",
        u"invoice", u"stra\u00dfe", u"strasse", u"unbekannt", u"unknown",
        // Roles and departments: "Customer Services Manager" names a job, not a person.
        u"abteilung", u"administrator", u"assistant", u"assistenz", u"buchhaltung", u"consultant",
        u"coordinator", u"department", u"desk", u"director", u"engineer", u"executive",
        u"gesch\u00e4ftsf\u00fchrung", u"kundendienst", u"kundenservice", u"leiter", u"leiterin",
        u"leitung", u"manager", u"officer", u"operations", u"relations", u"representative",
        u"sachbearbeiter", u"sachbearbeiterin", u"sales", u"service", u"services", u"specialist",
        u"supervisor", u"support", u"team", u"vertrieb"};
    return words;
}

bool isPunctuation(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0;
}

// nonNames() for words of Latin-1 units, the common case, without lower-casing a copy or
// a general hash. (A unit beyond Latin-1 may lower-case into one, as the Kelvin sign or
// the capital sharp s do: such words take the general look-up.)
class Latin1NonNames {
public:
    Latin1NonNames()
    {
        for (char16_t c = 0; c < 0x100; ++c) punctuation_[c] = isPunctuation(c);
        for (const std::u16string_view w : nonNames()) {
            if (w.size() > kLongest || !std::all_of(w.begin(), w.end(), [](char16_t c) { return c < 0x100; }))
                continue;  // a word of Latin-1 units never lower-cases to it
            lengthsByFirst_[w[0]] |= uint32_t(1) << w.size();
            const uint32_t hash = hashOf(w);
            uint32_t i = hash % kSlots;
            while (!slots_[i].key.empty()) i = (i + 1) % kSlots;
            slots_[i] = {w, hash};
        }
    }

    // Whether a word of Latin-1 units, trimmed of punctuation and lower-cased, is one of
    // nonNames().
    bool holds(std::u16string_view word) const
    {
        size_t start = 0;
        size_t end = word.size();
        while (start < end && punctuation_[word[start]]) ++start;
        while (end > start && punctuation_[word[end - 1]]) --end;
        const size_t length = end - start;
        if (length == 0 || length > kLongest || !((lengthsByFirst_[text::latin1Lower(word[start])] >> length) & 1))
            return false;
        const std::u16string_view trimmed = word.substr(start, length);
        const uint32_t hash = hashOf(trimmed);
        for (uint32_t i = hash % kSlots; !slots_[i].key.empty(); i = (i + 1) % kSlots) {
            const Slot& slot = slots_[i];
            if (slot.hash == hash && slot.key.size() == length &&
                std::equal(trimmed.begin(), trimmed.end(), slot.key.begin(),
                           [](char16_t a, char16_t b) { return text::latin1Lower(a) == b; }))
                return true;
        }
        return false;
    }

private:
    static constexpr size_t kLongest = 31;
    static constexpr uint32_t kSlots = 512;  // over four times the words: short probes

    // FNV-1a over the lower-cased units.
    static uint32_t hashOf(std::u16string_view word)
    {
        uint32_t hash = 2166136261u;
        for (const char16_t c : word) hash = (hash ^ text::latin1Lower(c)) * 16777619u;
        return hash;
    }

    struct Slot {
        std::u16string_view key;
        uint32_t hash = 0;
    };
    std::array<bool, 0x100> punctuation_{};
    std::array<uint32_t, 0x100> lengthsByFirst_{};  // bit n: a word of n units begins with the unit
    std::array<Slot, kSlots> slots_{};
};

// Whether the word may be one of nonNames() once lower-cased and trimmed of punctuation:
// false when a character that is not punctuation (so not trimmed) lower-cases beyond
// Latin-1, where none of the words has a unit. Only four characters beyond Latin-1
// lower-case into it: Y with diaeresis, the Kelvin and Angstrom signs and capital sharp s.
bool mayLowerToNonName(std::u16string_view word)
{
    for (const text::CodePoint c : text::codePoints(word)) {
        if (c.value < 0x100 || c.value == 0x178 || c.value == 0x212A || c.value == 0x212B || c.value == 0x1E9E)
            continue;
        if (!isPunctuation(c.value)) return false;
    }
    return true;
}

// The word trimmed of punctuation scalars at both ends.
std::u16string_view trimPunctuation(std::u16string_view word)
{
    int32_t start = 0;
    for (const text::CodePoint c : text::codePoints(word)) {
        if (!isPunctuation(c.value)) break;
        start = c.end;
    }
    int32_t end = int32_t(word.size());
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U16_PREV(word.data(), start, i, c);
        if (!isPunctuation(c)) break;
        end = i;
    }
    return word.substr(size_t(start), size_t(end - start));
}

// A character counts as white space when its first scalar does.
bool clusterIsWhiteSpace(std::u16string_view text, TextRange cluster)
{
    const char16_t first = text[size_t(cluster.location)];
    if (first < 0x80) return first == u' ' || (first >= u'\t' && first <= u'\r');
    UChar32 c;
    U16_GET(text.data(), 0, cluster.location, int32_t(text.size()), c);
    return text::isWhiteSpace(c);
}

// Whether a character boundary surely lies between c and the unit after it. Below U+0300
// nothing extends or joins the character before it; only CR (before LF), a prepended
// mark and the zero-width joiner (before a pictograph) hold on to what follows.
bool surelyBreaksBetween(UChar32 c, char16_t next)
{
    if (next >= 0x300 || c == u'\r') return false;
    if (c < 0x80) return true;
    return c != 0x200D && u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) != U_GCB_PREPEND;
}

// The character that starts at a boundary: one code point wherever a boundary surely
// follows it, so that most characters are settled without the break iterator.
TextRange characterFrom(std::u16string_view text, const text::Graphemes& g, int32_t pos)
{
    const int32_t n = int32_t(text.size());
    int32_t end = pos;
    UChar32 c;
    U16_NEXT(text.data(), end, n, c);
    if (end == n || surelyBreaksBetween(c, text[size_t(end)])) return {pos, end - pos};
    return g.clusterAt(pos);
}

// Cleans raw name hits for one call: rejects sign-off phrases, strips leading titles and
// role or greeting words, and cuts the name before the first word that cannot be a name.
class Refiner {
public:
    Refiner(std::u16string_view text, const text::Graphemes& g, scan::ScanMode mode)
        : text_(text), g_(g), mode_(mode), signOff_(signOffPattern()), titlePrefix_(titlePrefixPattern())
    {
    }

    std::optional<TextRange> operator()(TextRange range)
    {
        // Both prefixes open with a case-insensitive word; without one there is no sign-off
        // and the title prefix is empty.
        static const scan::Keywords signOffWords{u"viele", u"best", u"liebe", u"freundliche", u"herzliche",
                                                     u"kind", u"warm"};
        static const scan::Keywords prefixWords{
            u"employee", u"candidate", u"applicant", u"customer", u"client", u"tenant", u"bewerber",
            u"mitarbeiter", u"kandidat", u"dear", u"hello", u"hi", u"hallo", u"frau", u"herr", u"mr",
            u"ms", u"miss", u"dr", u"prof"};
        const bool planned = mode_ == scan::ScanMode::planned;
        const std::u16string_view text = text_;
        const int32_t n = int32_t(text.size());
        const int32_t windowLength = std::min(40, n - range.location);
        const std::u16string_view window = text.substr(size_t(range.location), size_t(windowLength));
        if ((!planned || signOffWords.startsAt(window, 0)) && prefixMatch(signOff_, window)) return std::nullopt;

        const std::u16string_view name = text::slice(text, range);
        // A planned scan finds the prefix by hand; the tests hold it against the expression.
        const int32_t p = !planned                        ? prefixMatch(titlePrefix_, name).value_or(0)
                          : prefixWords.startsAt(name, 0) ? NameContexts::titlePrefixLength(name)
                                                          : 0;
        const int32_t restStart = range.location + p;
        const int32_t restEnd = range.end();

        if (restStart >= restEnd) return std::nullopt;
        const int32_t keptEnd = nameEnd(restStart, restEnd);
        if (keptEnd < 0) return std::nullopt;
        return TextRange{restStart, keptEnd - restStart};
    }

private:
    // The end of the last word of [restStart, restEnd) before the first word that cannot
    // belong to a name, -1 when that is the first: the words are split at white-space
    // characters.
    int32_t nameEnd(int32_t restStart, int32_t restEnd)
    {
        const std::u16string_view text = text_;
        const bool planned = mode_ == scan::ScanMode::planned;
        const auto endsName = [&](int32_t wordStart, int32_t wordEnd) {
            const std::u16string_view word = text.substr(size_t(wordStart), size_t(wordEnd - wordStart));
            return (!planned || mayLowerToNonName(word)) && isNonName(word);
        };
        // Past the first, every position the walk reaches is a character boundary.
        const bool startsCharacter = restStart == 0 || [&] {
            int32_t before = restStart;
            UChar32 c;
            U16_PREV(text.data(), 0, before, c);
            return surelyBreaksBetween(c, text[size_t(restStart)]);
        }();
        // The tests hold a planned scan's shorter way against a whole-text scan's.
        if (startsCharacter && planned)
            if (const std::optional<int32_t> end = unitNameEnd(restStart, restEnd)) return *end;
        int32_t keptEnd = -1;
        int32_t pos = restStart;
        const auto characterAt = [&](int32_t at) {
            return at == restStart && !startsCharacter ? g_.clusterAt(at) : characterFrom(text, g_, at);
        };
        while (pos < restEnd) {
            TextRange cluster = characterAt(pos);
            if (clusterIsWhiteSpace(text, cluster)) {
                pos = cluster.end();
                continue;
            }
            const int32_t wordStart = pos;
            while (pos < restEnd) {
                cluster = characterAt(pos);
                if (clusterIsWhiteSpace(text, cluster)) break;
                pos = std::min(cluster.end(), restEnd);
            }
            if (endsName(wordStart, pos)) break;
            keptEnd = pos;
        }
        return keptEnd;
    }

    // nameEnd from a character boundary, for a name of units below U+0300 (none for
    // another): there a boundary surely follows every unit but CR before LF, which is
    // white space either way, so every unit is a character of its own; and a word of
    // Latin-1 units is looked up without lower-casing a copy.
    std::optional<int32_t> unitNameEnd(int32_t restStart, int32_t restEnd)
    {
        static const auto isSpace = [] {
            std::array<bool, 0x300> table{};
            for (char16_t c = 0; c < 0x300; ++c)
                table[c] = c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : text::isWhiteSpace(c);
            return table;
        }();
        static const Latin1NonNames latin1NonNames;
        const char16_t* const u = text_.data();
        if (std::any_of(u + restStart, u + restEnd, [](char16_t c) { return c >= 0x300; })) return std::nullopt;
        int32_t keptEnd = -1;
        for (int32_t pos = restStart; pos < restEnd;) {
            if (isSpace[u[pos]]) {
                ++pos;
                continue;
            }
            const int32_t wordStart = pos;
            char16_t units = 0;  // every unit of the word or-ed: below 0x100 when all are
            do units |= u[pos++];
            while (pos < restEnd && !isSpace[u[pos]]);
            const std::u16string_view word(u + wordStart, size_t(pos - wordStart));
            if (units < 0x100 ? latin1NonNames.holds(word) : mayLowerToNonName(word) && isNonName(word)) break;
            keptEnd = pos;
        }
        return keptEnd;
    }

    // Whether the word, lower-cased and trimmed of punctuation, cannot belong to a name.
    bool isNonName(std::u16string_view word) { return nonNames().count(trimPunctuation(lowered(word))) != 0; }

    // The word in lower case, in a buffer the next call reuses.
    std::u16string_view lowered(std::u16string_view word)
    {
        if (std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x100; })) {
            word_.assign(word);  // as text::lower does, in the buffer kept for the next word
            for (char16_t& c : word_) c = text::latin1Lower(c);
        } else {
            word_ = text::lower(word);
        }
        return word_;
    }

    // The length of the pattern's first match in s, if that match starts s.
    std::optional<int32_t> prefixMatch(scan::FirstMatch& pattern, std::u16string_view s)
    {
        std::optional<TextRange> r;
        if (mode_ == scan::ScanMode::planned) {
            r = pattern.in(s);
        } else {
            text::forEachMatch(pattern.pattern(), s, [&](icu::RegexMatcher& m) {
                r = text::groupRange(m);
                return false;
            });
        }
        if (r && r->location == 0) return r->length;
        return std::nullopt;
    }

    std::u16string_view text_;
    const text::Graphemes& g_;
    scan::ScanMode mode_;
    scan::FirstMatch signOff_;
    scan::FirstMatch titlePrefix_;
    std::u16string word_;
};

// Tagged personal names, with a language hint for every English or German line.
std::vector<TextRange> taggedPeople(std::u16string_view text, NameTagger::Work& tagging,
                                    LanguageRecognition::LineWork& languages)
{
    std::vector<TextRange> out;
    for (const NamedToken& token : tagging.finish([&] { return languages.takeHints(); })) {
        if (token.kind != NameKind::person) continue;
        if (token.range.location < 0 || token.range.length < 1 || token.range.end() > int32_t(text.size()))
            continue;
        out.push_back(token.range);
    }
    return out;
}

// Names refined from the ranges that one source gives, for one job: the refiner and the
// clusters are its own.
template <typename Source>
std::vector<RedactionCandidate> refinedNames(std::u16string_view text, scan::ScanMode mode, Evidence evidence,
                                             Source source)
{
    std::vector<RedactionCandidate> out;
    const text::Graphemes g(text);
    Refiner refined(text, g, mode);
    source(refined, [&](TextRange r) {
        // A name that ends before a joiner or a modifier keeps the whole character.
        out.push_back(RedactionCandidate::automatic(g.widen(r), Category::person, evidence));
    });
    return out;
}

} // namespace

void addJobs(DetectionJobs& jobs, const scan::TextIndex& index, const NameTagger& tagger, scan::ScanMode mode)
{
    const std::u16string_view text = index.text();
    if (text.empty()) return;
    const auto plans = std::make_shared<SharedPlans>(index, mode);
    for (size_t k = 0; k < kContexts; ++k) {
        jobs.add([&index, plans, k, mode, text] {
            const scan::PlannedPattern& pattern = contextPatterns()[k];
            return refinedNames(text, mode, Evidence::contextual, [&](Refiner& refined, const auto& add) {
                forEachName(pattern, index, plans->of(k), [&](TextRange name) {
                    if (auto r = refined(name)) add(*r);
                });
            });
        });
    }
    // The tagger takes longest of them, and first needs the language of every line. Its
    // own thread and a few helpers start at once on the tagger's reading of the lines,
    // which needs no languages, and on the languages; one helper finds the lines to
    // recognise while the others read, and all of them stay to read beside the pass. It
    // is added before its helpers so that its pass is under way when they come to stay.
    const auto languages = std::make_shared<LanguageRecognition::LineWork>(text);
    const std::shared_ptr<NameTagger::Work> tagging = tagger.start(text);
    jobs.add(
        [mode, text, languages, tagging] {
            const std::vector<TextRange> people = taggedPeople(text, *tagging, *languages);
            // Each name is refined on its own: on a long text, in a few pieces side by side.
            const size_t pieces = concurrency::threadsFor(kRefinePieces, text.size());
            std::vector<std::vector<RedactionCandidate>> found(pieces);
            concurrency::forEach(pieces, pieces, [&](size_t k) {
                found[k] = refinedNames(text, mode, Evidence::linguistic, [&](Refiner& refined, const auto& add) {
                    for (size_t i = people.size() * k / pieces; i < people.size() * (k + 1) / pieces; ++i)
                        if (auto r = refined(people[i])) add(*r);
                });
            });
            std::vector<RedactionCandidate> out = std::move(found[0]);
            for (size_t k = 1; k < pieces; ++k) out.insert(out.end(), found[k].begin(), found[k].end());
            return out;
        },
        DetectionJobs::Start::first);
    for (size_t k = 0; k < kLanguageHelpers; ++k)
        jobs.add(
            [languages, tagging, k] {
                if (k == 0) languages->help();
                tagging->help();
                languages->help();
                tagging->help(/*stay*/ true);
                return std::vector<RedactionCandidate>{};
            },
            DetectionJobs::Start::first);
}

std::vector<RedactionCandidate> find(const scan::TextIndex& index, const NameTagger& tagger, scan::ScanMode mode)
{
    DetectionJobs jobs;
    addJobs(jobs, index, tagger, mode);
    return jobs.run(0);
}

std::vector<RedactionCandidate> find(std::u16string_view text, const NameTagger& tagger, scan::ScanMode mode)
{
    const scan::TextIndex index(text);
    return find(index, tagger, mode);
}

std::vector<scan::PlannedPattern> plannedPatterns()
{
    std::vector<scan::PlannedPattern> out;
    for (const scan::PlannedPattern& p : contextPatterns()) out.push_back(p.compiled());
    return out;
}

} // namespace hushmark::RedactionNames
