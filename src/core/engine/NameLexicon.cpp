#include "core/engine/NameLexicon.h"

#include "core/engine/Unicode.h"
#include "german_nouns.inc"
#include "international_names.inc"
#include "name_data.inc"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cassert>
#include <array>
#include <unordered_map>
#include <vector>

namespace hushmark::NameLexicon {

namespace {

// Listed given names that are ordinary words as well, in English or German; alone at
// the start of a sentence they say nothing about a person.
constexpr std::u16string_view kAmbiguousGivenNames[] = {
    u"abbey", u"amber", u"angel", u"april", u"arch", u"art", u"august", u"autumn", u"baby", u"baron",
    u"beat", u"bell", u"belle", u"bent", u"berry", u"bill", u"birdie", u"blaze", u"brain", u"brandy",
    u"brook", u"brown", u"buck", u"bud", u"buddy", u"buster", u"can", u"chance", u"charity", u"chase",
    u"christian", u"clay", u"colt", u"crystal", u"daisy", u"dale", u"dawn", u"dean", u"delta",
    u"destiny", u"diamond", u"dixie", u"dock", u"dolly", u"don", u"drake", u"drew", u"earl",
    u"earnest", u"ebony", u"else", u"emerald", u"era", u"ernst", u"eve", u"faith", u"fanny", u"fay",
    u"felicity", u"fern", u"fine", u"flora", u"ford", u"forest", u"foster", u"frank", u"freeman",
    u"garland", u"garnet", u"gene", u"general", u"genesis", u"german", u"ginger", u"glen", u"golden",
    u"grace", u"grant", u"green", u"guy", u"hagen", u"hardy", u"harmony", u"haven", u"hazel", u"heath",
    u"heather", u"heaven", u"holly", u"hope", u"hunter", u"iris", u"ivory", u"ivy", u"jack", u"jade",
    u"jan", u"jasmine", u"jay", u"jewel", u"joy", u"judge", u"june", u"junior", u"justice", u"kai",
    u"kale", u"kelvin", u"kent", u"king", u"kip", u"kitty", u"lacy", u"lance", u"lane", u"laurel",
    u"lean", u"lily", u"line", u"lion", u"loyal", u"lyric", u"mac", u"major", u"mark", u"marquis",
    u"mason", u"maverick", u"max", u"may", u"melody", u"mio", u"miracle", u"misty", u"monte",
    u"name", u"noble", u"nova", u"olive", u"opal", u"oral", u"ova", u"pansy", u"patience", u"pearl",
    u"peer", u"penny", u"pierce", u"pink", u"pinkie", u"piper", u"pit", u"porter", u"precious",
    u"price", u"prince", u"princess", u"prudence", u"queen", u"randy", u"ransom", u"raven", u"ray",
    u"reed", u"river", u"robin", u"rocky", u"rod", u"rose", u"rosemary", u"royal", u"ruby", u"rusty",
    u"sage", u"said", u"sandy", u"sierra", u"sincere", u"sister", u"sky", u"sterling", u"stone",
    u"summer", u"sunny", u"tad", u"talon", u"tanner", u"tiara", u"til", u"till", u"tore", u"toy",
    u"trace", u"trinity", u"turner", u"unique", u"urban", u"valentine", u"van", u"violet", u"wade",
    u"walker", u"ward", u"will", u"willow", u"young"};

// Listed places that are ordinary words as well.
constexpr std::u16string_view kAmbiguousPlaces[] = {
    u"aloha", u"anchorage", u"antelope", u"apex", u"auburn", u"baden", u"bend", u"boulder",
    u"bountiful", u"buckeye", u"buffalo", u"bulle", u"canary", u"canton", u"cayenne", u"centennial",
    u"center", u"chad", u"chatham", u"china", u"christmas", u"cocos", u"concord", u"corona",
    u"cypress", u"easter", u"enterprise", u"essen", u"flint", u"garland", u"grapevine", u"guinea",
    u"halle", u"highland", u"homestead", u"independence", u"island", u"jersey", u"jura", u"largo",
    u"meilen", u"mentor", u"meridian", u"mesa", u"midway", u"mission", u"mobile", u"normal",
    u"orange", u"paradise", u"paramount", u"plantation", u"portage", u"providence", u"raiding", u"ratten", u"reading",
    u"resolute", u"siegen", u"sitten", u"spring", u"sunrise", u"surprise", u"temple", u"trieben", u"troll",
    u"troy", u"turkey", u"university", u"vista", u"wake", u"waterloo", u"woodland", u"worms", u"zug"};

// Words that are never part of a name even when capitalised: function words, greetings
// and sign-offs, days and months, and words that label or end a name.
constexpr std::u16string_view kCommonWords[] = {
    // English
    u"a", u"about", u"above", u"after", u"again", u"against", u"all", u"along", u"also", u"always",
    u"among", u"an", u"and", u"any", u"anyone", u"are", u"around", u"as", u"at", u"attn", u"be",
    u"because", u"before", u"behind", u"below", u"best", u"between", u"both", u"but", u"by", u"can",
    u"cc", u"cheers", u"could", u"dear", u"did", u"do", u"does", u"during", u"each", u"east",
    u"either", u"even", u"every", u"everyone", u"few", u"first", u"for", u"from", u"good", u"great",
    u"had", u"has", u"have", u"he", u"hello", u"her", u"here", u"hey", u"hi", u"him", u"his", u"how",
    u"however", u"i", u"if", u"in", u"into", u"is", u"it", u"its", u"just", u"kind", u"last",
    u"later", u"let", u"many", u"me", u"more", u"most", u"much", u"my", u"never", u"new", u"next",
    u"no", u"north", u"not", u"note", u"now", u"of", u"off", u"ok", u"okay", u"on", u"once", u"one",
    u"only", u"or", u"other", u"our", u"out", u"over", u"per", u"please", u"re", u"regards",
    u"since", u"sincerely", u"so", u"some", u"soon", u"sorry", u"south", u"still", u"subject",
    u"such", u"thank", u"thanks", u"that", u"the", u"their", u"them", u"then", u"there", u"these",
    u"they", u"this", u"those", u"through", u"to", u"today", u"tomorrow", u"tonight", u"under",
    u"until", u"up", u"upon", u"us", u"very", u"via", u"warm", u"was", u"we", u"welcome", u"well",
    u"were", u"west", u"what", u"when", u"where", u"which", u"while", u"who", u"why", u"with",
    u"within", u"without", u"would", u"yes", u"yesterday", u"yet", u"yours",
    u"monday", u"tuesday", u"wednesday", u"thursday", u"friday", u"saturday", u"sunday",
    u"january", u"february", u"march", u"july", u"september", u"october", u"november", u"december",
    u"agenda", u"account", u"client", u"contact", u"customer", u"department", u"meeting", u"manager",
    u"office", u"order", u"payment", u"project", u"report", u"summary", u"support", u"team",
    u"update",
    // replies that open a line before a name ("Sure, Anna")
    u"absolutely", u"afternoon", u"agreed", u"congratulations", u"done", u"evening", u"morning",
    u"noted", u"perfect", u"sure",
    // German
    u"aber", u"alle", u"alles", u"als", u"also", u"am", u"an", u"anfrage", u"angebot", u"auch",
    u"auf", u"auftrag", u"aus", u"bei", u"beim", u"beste", u"besten", u"betreff", u"bis", u"bitte",
    u"da", u"damit", u"dann", u"das", u"dass", u"dein", u"deine", u"dem", u"den", u"denn", u"der",
    u"des", u"diese", u"diesem", u"diesen", u"dieser", u"dieses", u"die", u"doch", u"dort",
    u"durch", u"ein", u"eine", u"einem", u"einen", u"einer", u"eines", u"er", u"es", u"euer",
    u"eure", u"firma", u"freundliche", u"freundlichen", u"f\u00fcr", u"gegen", u"geehrte",
    u"geehrter", u"geehrten", u"gestern", u"gru\u00df", u"gr\u00fc\u00dfe", u"gr\u00fc\u00dfen",
    u"gruesse", u"hallo", u"heute", u"herzliche", u"herzlichen", u"hier", u"im", u"in", u"ja",
    u"jede", u"jeder", u"jedes", u"jetzt", u"kein", u"keine", u"kunde", u"kunden", u"kundin",
    u"liebe", u"lieben", u"lieber", u"man", u"mein", u"meine", u"meinem", u"meinen", u"meiner",
    u"mit", u"morgen", u"nach", u"nein", u"neben", u"nicht", u"noch", u"nur", u"ob", u"oder",
    u"ohne", u"projekt", u"schon", u"sehr", u"sein", u"seine", u"seit", u"sondern", u"team",
    u"termin", u"\u00fcber", u"um", u"und", u"uns", u"unser", u"unsere", u"unter", u"viele",
    u"vielen", u"vom", u"von", u"vor", u"wann", u"warum", u"was", u"weil", u"wenn", u"wer", u"wie",
    u"wir", u"wo", u"zu", u"zum", u"zur", u"zwischen",
    u"gern", u"gerne", u"genau", u"prima", u"stimmt",
    // pronouns that letters capitalise
    u"dich", u"dir", u"deinem", u"deinen", u"deiner", u"deines", u"euch", u"eurem", u"euren",
    u"ihnen", u"ihrem", u"ihres",
    u"montag", u"dienstag", u"mittwoch", u"donnerstag", u"freitag", u"samstag", u"sonntag",
    u"januar", u"februar", u"m\u00e4rz", u"mai", u"juni", u"juli", u"oktober", u"dezember",
    // Words that end a name (labels and the like)
    u"address", u"adresse", u"anschrift", u"bic", u"company", u"corporation", u"danke", u"date",
    u"datum", u"dob", u"e-mail", u"email", u"employee", u"fax", u"firstname", u"geburtstag",
    u"gesch\u00e4ftsf\u00fchrer", u"iban", u"ich", u"id", u"ihr", u"ihre", u"ihren", u"ihrer",
    u"invoice", u"kundennummer", u"lastname", u"phone", u"personalnummer", u"rechnung", u"she",
    u"sie", u"stra\u00dfe", u"strasse", u"street", u"tel", u"telefon", u"unbekannt", u"unknown",
    u"you", u"your"};

// Words that open a greeting or close a letter: a name right after them is a person's.
constexpr std::u16string_view kGreetings[] = {u"dear", u"hi", u"hello", u"hey", u"hallo", u"liebe",
                                              u"lieber", u"liebes", u"servus", u"moin"};
constexpr std::u16string_view kClosings[] = {u"regards", u"cheers", u"thanks", u"sincerely", u"wishes",
                                             u"best", u"gr\u00fc\u00dfe", u"gru\u00df", u"gr\u00fc\u00dfen",
                                             u"gruesse", u"danke", u"dank"};

// Words that open a question before a name ("Will Anna come?"); listed given names too.
constexpr std::u16string_view kAuxiliaries[] = {u"will", u"may"};

constexpr std::u16string_view kGermanArticles[] = {u"der", u"die", u"das", u"den", u"dem", u"des",
                                                   u"ein", u"eine", u"einen", u"einem", u"einer", u"eines"};

constexpr std::u16string_view kTitles[] = {u"mr", u"mrs", u"ms", u"miss", u"mx", u"dr", u"prof",
                                           u"professor", u"sir", u"herr", u"herrn", u"frau",
                                           u"fr\u00e4ulein"};

constexpr std::u16string_view kParticles[] = {u"von", u"van", u"de", u"da", u"del", u"den", u"der",
                                              u"di", u"du", u"la", u"le", u"zu", u"zur", u"zum",
                                              u"vom", u"ter", u"ten", u"dos"};

// Words that make a run of capitalised words an organization.
constexpr std::u16string_view kOrganizationWords[] = {
    u"agency", u"agentur", u"airlines", u"airways", u"association", u"bank", u"bundesamt",
    u"capital", u"clinic", u"college", u"consulting", u"council", u"foundation", u"gesellschaft",
    u"group", u"gruppe", u"hochschule", u"holding", u"holdings", u"hospital", u"industries",
    u"institut", u"institute", u"insurance", u"klinik", u"klinikum", u"laboratories", u"labs",
    u"logistics", u"logistik", u"media", u"ministerium", u"ministry", u"motors", u"partners",
    u"pharma", u"pharmaceuticals", u"society", u"software", u"solutions", u"sparkasse", u"stiftung",
    u"systems", u"technologies", u"universit\u00e4t", u"university", u"verband", u"verein",
    u"verlag", u"versicherung", u"versicherungen", u"volksbank", u"werke"};

constexpr std::u16string_view kOrganizationConnectors[] = {u"of", u"for", u"f\u00fcr", u"and", u"und",
                                                           u"de", u"der", u"des", u"du"};

constexpr std::u16string_view kPlacePrepositions[] = {
    u"in", u"at", u"to", u"from", u"near", u"via", u"into", u"across", u"around", u"toward",
    u"towards", u"nach", u"aus", u"bei", u"von", u"vom", u"nahe", u"um", u"\u00fcber", u"durch"};

constexpr std::u16string_view kLegalForms[] = {
    u"GmbH", u"GMBH", u"gGmbH", u"mbH", u"AG", u"KG", u"KGaA", u"OHG", u"GbR", u"SE", u"UG", u"eG",
    u"Inc", u"INC", u"Incorporated", u"Ltd", u"LTD", u"Limited", u"LLC", u"LLP", u"PLC", u"Plc",
    u"plc", u"Corp", u"CORP", u"Corporation", u"Co", u"Company", u"SA", u"NV", u"BV", u"SARL",
    u"SAS", u"SpA", u"AB", u"ASA", u"Oy"};


struct KeyHash {
    size_t operator()(const std::u16string& key) const { return size_t(keyHash(key)); }
};

// Marks the keys of legal forms, so that only those words are compared with the forms;
// never part of the flags a lookup returns.
constexpr uint32_t kLegalFormKey = 1u << 31;

// The keys with their flags, as the lists give them.
struct Table {
    std::unordered_map<std::u16string, uint32_t, KeyHash> flags;
    int maxPhrase = 1;

    void mark(std::u16string_view key, uint32_t flag)
    {
        std::u16string folded;
        appendLowerKey(key, folded);  // "grüße" is looked up as "grüsse"
        flags[folded] |= flag;
    }

    // Adds a listed entry under its word key; an entry of several words becomes a phrase.
    void addEntry(std::u16string_view entry, uint32_t flag, bool phrasesAllowed)
    {
        std::vector<Word> found;
        words(entry, 0, int32_t(entry.size()), found);
        if (found.empty()) return;
        if (found.size() > 1 && !phrasesAllowed) return;
        std::u16string key;
        for (size_t i = 0; i < found.size(); ++i) {
            if (i) key.push_back(u' ');
            appendLowerKey(entry.substr(size_t(found[i].start), size_t(found[i].end - found[i].start)), key);
        }
        flags[key] |= flag;
        if (found.size() > 1) {
            std::u16string first;
            appendLowerKey(entry.substr(size_t(found[0].start), size_t(found[0].end - found[0].start)), first);
            flags[first] |= phraseStart;
            maxPhrase = std::max(maxPhrase, int(found.size()));
        }
    }

    void addList(std::u16string_view list, uint32_t flag, bool phrasesAllowed)
    {
        size_t start = 0;
        while (start < list.size()) {
            size_t end = list.find(u'\n', start);
            if (end == std::u16string_view::npos) end = list.size();
            if (end > start) addEntry(list.substr(start, end - start), flag, phrasesAllowed);
            start = end + 1;
        }
    }
};

Table listedTable()
{
    {
        Table t;
        // Room for every listed entry up front: the table is built without rehashing.
        size_t entries = 1024;  // the hand-kept lists and the first words of phrases
        for (std::u16string_view list : {namedata::kGivenNames, namedata::kSurnames, namedata::kCountries,
                                         namedata::kCities, namedata::kRegions})
            entries += size_t(std::count(list.begin(), list.end(), u'\n')) + 1;
        t.flags.reserve(entries);
        t.addList(namedata::kGivenNames, given, false);
        t.addList(namedata::kSurnames, surname, false);
        t.addList(namedata::kCountries, place, true);
        t.addList(namedata::kCities, place, true);
        t.addList(namedata::kRegions, place, true);
        for (auto key : kAmbiguousGivenNames) t.mark(key, ambiguousGiven);
        for (auto key : kAmbiguousPlaces) t.mark(key, ambiguousPlace);
        for (auto key : kCommonWords) t.mark(key, common);
        for (auto key : kTitles) t.mark(key, title);
        for (auto key : kGreetings) t.mark(key, greeting);
        for (auto key : kClosings) t.mark(key, closing);
        for (auto key : kAuxiliaries) t.mark(key, auxiliary);
        for (auto key : kGermanArticles) t.mark(key, germanArticle);
        for (auto key : kParticles) t.mark(key, particle);
        for (auto key : kOrganizationWords) t.mark(key, orgWord);
        for (auto key : kOrganizationConnectors) t.mark(key, orgConnector);
        for (auto key : kPlacePrepositions) t.mark(key, placePreposition);
        for (auto key : kLegalForms) t.mark(key, kLegalFormKey);
        return t;
    }
}

// The listed keys in one open-addressed table: a lookup hashes the key once and compares
// a few stored keys, and the words of a text are hashed while they are lowered.
class FlatTable {
public:
    explicit FlatTable(const Table& listed) : maxPhrase_(listed.maxPhrase)
    {
        size_t capacity = 16;
        while (capacity < listed.flags.size() * 2) capacity *= 2;
        slots_.assign(capacity, kEmpty);
        mask_ = capacity - 1;
        entries_.reserve(listed.flags.size());
        for (const auto& [key, flags] : listed.flags) {
            const uint64_t h = keyHash(key);
            size_t i = size_t(h) & mask_;
            while (slots_[i] != kEmpty) i = (i + 1) & mask_;
            slots_[i] = uint32_t(entries_.size());
            entries_.push_back({h, uint32_t(keys_.size()), uint32_t(key.size()), flags});
            keys_ += key;
        }
    }

    int maxPhrase() const { return maxPhrase_; }

    // The flags of a key with the given hash; `same(stored)` compares the key.
    template <typename Same>
    uint32_t find(uint64_t h, size_t length, Same&& same) const
    {
        for (size_t i = size_t(h) & mask_; slots_[i] != kEmpty; i = (i + 1) & mask_) {
            const Entry& e = entries_[slots_[i]];
            if (e.hash == h && e.keyLength == length &&
                same(std::u16string_view(keys_.data() + e.keyOffset, e.keyLength)))
                return e.flags;
        }
        return 0;
    }

private:
    static constexpr uint32_t kEmpty = ~0u;
    struct Entry {
        uint64_t hash;
        uint32_t keyOffset;
        uint32_t keyLength;
        uint32_t flags;
    };
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
    std::vector<Entry> entries_;
    std::u16string keys_;
    int maxPhrase_;
};

// Inline: asked for each word looked up, and built once.
[[gnu::always_inline]] inline const FlatTable& table()
{
    static const FlatTable built(listedTable());
    return built;
}

} // namespace

SortedLines::SortedLines(std::string_view list) : list_(list)
{
    // Every line, the last one included, ends in '\n': the walks find each line's end
    // without a bound.
    assert(list_.empty() || list_.back() == '\n');
    // Blocks start at the first line kBlockBytes or more after the start before: only
    // the lines that start a block are read, not the whole list.
    size_t group = 0;
    for (size_t start = 0; start < list_.size();) {
        const std::string_view text = list_.substr(start, list_.find('\n', start) - start);
        for (const size_t first = groupOf(text); group <= first; ++group) firstBlocks_[group] = uint32_t(blockStarts_.size());
        blockStarts_.push_back(uint32_t(start));
        if (start + kBlockBytes >= list_.size()) break;
        start = list_.find('\n', start + kBlockBytes - 1) + 1;  // npos + 1 == 0: no line left
        if (start == 0) break;
    }
    for (; group <= kGroups; ++group) firstBlocks_[group] = uint32_t(blockStarts_.size());
}

size_t SortedLines::groupOf(std::string_view line)
{
    const auto letter = [](char c) -> size_t {
        const auto u = uint8_t(c);
        return u < 'a' ? 0 : u <= 'z' ? size_t(u - 'a' + 1) : kLetterGroups - 1;
    };
    if (line.empty()) return 0;
    const size_t first = letter(line[0]);
    if (first == 0 || first == kLetterGroups - 1) return first * kLetterGroups;
    return first * kLetterGroups + (line.size() > 1 ? letter(line[1]) : 0);
}

// Inline: a search compares some twenty lines.
inline int SortedLines::compareWithLine(std::string_view key, size_t& at) const
{
    // Byte by byte as std::string_view::compare orders, without finding the line's end
    // first; "\n" ends every line, so no read passes the list.
    for (const char k : key) {
        const char l = list_[at];
        if (l == '\n') return 1;  // the line is a prefix of the key
        if (k != l) return uint8_t(k) < uint8_t(l) ? -1 : 1;
        ++at;
    }
    return list_[at] == '\n' ? 0 : -1;
}

bool SortedLines::contains(std::string_view key) const
{
    // The last block whose first line is not after the key holds it if anything does:
    // one from the first block of the key's group up to the next group's first, or the
    // block before, whose first line is in an earlier group.
    const size_t group = groupOf(key);
    const auto from = blockStarts_.begin() + firstBlocks_[group];
    const auto to = blockStarts_.begin() + firstBlocks_[group + 1];
    const auto after =
        std::upper_bound(from, to, key, [&](std::string_view k, size_t at) { return compareWithLine(k, at) < 0; });
    if (after == blockStarts_.begin()) return false;
    size_t start = *(after - 1);
    const size_t end = after == blockStarts_.end() ? list_.size() : *after;
    while (start < end) {
        const int order = compareWithLine(key, start);
        if (order <= 0) return order == 0;
        while (list_[start] != '\n') ++start;  // lines are short: no call to find the end
        ++start;
    }
    return false;
}

namespace {

// Lower-cased by the simple mapping, code point by code point (ß stays ß), as the
// German noun list is.
std::u16string simpleLower(std::u16string_view word)
{
    std::u16string out;
    for (const text::CodePoint p : text::codePoints(word)) {
        UChar32 c = p.value;
        c = c < 0x80 ? text::asciiLower(char16_t(c)) : u_tolower(c);
        if (U_IS_BMP(c)) {
            out.push_back(char16_t(c));
        } else {
            out.push_back(U16_LEAD(c));
            out.push_back(U16_TRAIL(c));
        }
    }
    return out;
}

uint64_t keyHash(std::string_view key)
{
    uint64_t h = kKeyHashStart;
    for (char c : key) h = keyHashStep(h, char16_t(uint8_t(c)));
    return h;
}

// keyHash of the key's UTF-8 form, without building it (a lone surrogate as U+FFFD, as
// the conversion writes it).
uint64_t utf8Hash(std::u16string_view key)
{
    uint64_t h = kKeyHashStart;
    for (const text::CodePoint p : text::codePoints(key)) {
        const UChar32 c = U_IS_SURROGATE(p.value) ? 0xFFFD : p.value;
        uint8_t bytes[4];
        int32_t length = 0;
        [[maybe_unused]] UBool error = false;
        U8_APPEND(bytes, length, 4, c, error);
        for (int32_t i = 0; i < length; ++i) h = keyHashStep(h, char16_t(bytes[i]));
    }
    return h;
}

// The international names, and a filter of their hashes that turns away almost every
// other word before the list is searched; built on first use.
struct InternationalNames {
    static constexpr size_t kBits = size_t(1) << 21;
    SortedLines list{std::string_view(namedata::kInternationalNames, sizeof namedata::kInternationalNames - 1)};
    std::vector<uint64_t> filter = std::vector<uint64_t>(kBits / 64, 0);

    InternationalNames()
    {
        list.forEachLine([&](std::string_view line) { set(keyHash(line)); });
    }
    // Three bits per name, from disjoint pieces of the hash mixed once more: the low bits
    // of FNV-1a depend on the low bits of the units only.
    static std::array<uint64_t, 3> bits(uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return {h % kBits, (h >> 21) % kBits, (h >> 42) % kBits};
    }
    void set(uint64_t h)
    {
        for (uint64_t bit : bits(h)) filter[bit / 64] |= uint64_t(1) << (bit % 64);
    }
    // Whether a key with the hash of its UTF-8 form may be listed.
    bool mayContain(uint64_t h) const
    {
        for (uint64_t bit : bits(h))
            if (!(filter[bit / 64] >> (bit % 64) & 1)) return false;
        return true;
    }
    bool contains(std::string_view key) const { return mayContain(keyHash(key)) && list.contains(key); }
    // The same, for a key whose hash is known.
    bool contains(std::string_view key, uint64_t h) const { return mayContain(h) && list.contains(key); }
};

const InternationalNames& internationalNames()
{
    static const InternationalNames names;
    return names;
}

} // namespace

namespace {

constexpr uint32_t kInternationalFlags = given | surname | ambiguousGiven | international;

// The flags of a key that the table does not list: an international name of either kind
// is a name only beside another name word.
uint32_t unlistedFlags(std::u16string_view key)
{
    if (key.size() >= 3 && key.find(u' ') == std::u16string_view::npos &&
        internationalNames().mayContain(utf8Hash(key)) && internationalNames().contains(text::toUtf8(key)))
        return kInternationalFlags;
    return 0;
}

// The facts of an unlisted ASCII word, with the international names' flags if it is one.
// Out of line: most lookups end before it, and need none of its room.
[[gnu::noinline]] WordFacts withAsciiInternational(std::u16string_view word, uint64_t hash, WordFacts facts)
{
    // The filter turns away almost every word before its key is built; the key of an
    // ASCII word is its own UTF-8 form, lowered, and `hash` is its hash.
    if (!internationalNames().mayContain(hash) || word.find(u' ') != std::u16string_view::npos) return facts;
    char bytes[64];
    if (word.size() > sizeof bytes) {
        std::u16string key;
        appendLowerKey(word, key);
        facts.flags = unlistedFlags(key);
        return facts;
    }
    for (size_t i = 0; i < word.size(); ++i) bytes[i] = char(text::asciiLower(word[i]));
    if (internationalNames().contains(std::string_view(bytes, word.size()), hash)) facts.flags = kInternationalFlags;
    return facts;
}

} // namespace

uint32_t lookup(std::u16string_view key)
{
    const uint32_t listed =
        table().find(keyHash(key), key.size(), [&](std::u16string_view k) { return k == key; }) & ~kLegalFormKey;
    return listed ? listed : unlistedFlags(key);
}

WordFacts lookupWord(std::u16string_view word, std::u16string& scratch)
{
    // Most words are ASCII: lowered and hashed in one pass, without building the key.
    uint64_t h = kKeyHashStart;
    char16_t any = 0;
    for (char16_t c : word) {
        any |= c;
        h = keyHashStep(h, text::asciiLower(c));
    }
    if (any < 0x80) return lookupAsciiWord(word, h);
    scratch.clear();
    appendLowerKey(word, scratch);
    const uint32_t found =
        table().find(keyHash(scratch), scratch.size(), [&](std::u16string_view k) { return k == scratch; });
    WordFacts facts{found & ~kLegalFormKey, (found & kLegalFormKey) != 0};
    if (!facts.flags) facts.flags = unlistedFlags(scratch);
    return facts;
}

WordFacts lookupAsciiWord(std::u16string_view word, uint64_t hash)
{
    const uint32_t found = table().find(hash, word.size(), [&](std::u16string_view k) {
        for (size_t i = 0; i < k.size(); ++i)
            if (text::asciiLower(word[i]) != k[i]) return false;
        return true;
    });
    const WordFacts facts{found & ~kLegalFormKey, (found & kLegalFormKey) != 0};
    if (facts.flags || word.size() < 3) return facts;
    return withAsciiInternational(word, hash, facts);
}

bool isCommonEnglishWord(std::u16string_view word)
{
    static const SortedLines common(
        std::string_view(namedata::kCommonEnglishWords, sizeof namedata::kCommonEnglishWords - 1));
    std::u16string lower;
    appendLowerKey(word, lower);
    return common.contains(text::toUtf8(lower));
}

int maxPhraseWords()
{
    return table().maxPhrase();
}

bool isGermanNoun(std::u16string_view word)
{
    // Asked for many capitalised words of German lines: the list's blocks are indexed once.
    static const SortedLines nouns(std::string_view(namedata::kGermanNouns, sizeof namedata::kGermanNouns - 1));
    return nouns.contains(text::toUtf8(simpleLower(word)));
}

bool isLegalForm(std::u16string_view word)
{
    // Asked for nearly every word of a text: the forms are grouped by length once.
    static const auto byLength = [] {
        std::array<std::vector<std::u16string_view>, 13> groups;
        for (std::u16string_view form : kLegalForms) groups[form.size()].push_back(form);
        return groups;
    }();
    if (word.size() < 2 || word.size() > 12) return false;
    for (std::u16string_view form : byLength[word.size()])
        if (form == word) return true;
    return false;
}

void appendLowerKey(std::u16string_view word, std::u16string& out)
{
    for (size_t at = 0; at < word.size();) {
        if (word[at] < 0x100) {  // most letters of the words looked up: no code point to decode
            char16_t buffer[2];
            const std::u16string_view folded = text::foldLatin1(word[at++], buffer);
            if (folded.size() == 1) out.push_back(folded[0]);
            else out.append(folded);
            continue;
        }
        // Full case folding: letters whose case mapping changes length compare with
        // their long forms ("Strauß" with "Strauss").
        const text::CodePoint c = *text::codePoints(word.substr(at)).begin();
        const std::u16string_view units = word.substr(at, size_t(c.end));
        char16_t buffer[8];
        out.append(text::foldCharacter(units, buffer).value_or(units));
        at += size_t(c.end);
    }
}

void words(std::u16string_view text, int32_t from, int32_t to, std::vector<Word>& out)
{
    forEachWord(text, from, to, [](UChar32) {}, [&](int32_t start, int32_t end) { out.push_back({start, end}); });
}

} // namespace hushmark::NameLexicon
