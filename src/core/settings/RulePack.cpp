/*
 * Imports and exports rule files. On import, read checks the extension and loads the bytes within
 * the size limit, decode turns the JSON into an Archive, and merge validates that archive and adds
 * it to a copy of the current preferences. A failure at any stage throws, so a caller gets the
 * full merge or nothing. RuleIndex validates a list of rules and maps ids and alias keys to
 * positions in it; merge must keep that index in step with the list it extends. Export applies the
 * same rule and format checks before it writes.
 */
#include "core/settings/RulePack.h"

#include "core/engine/Unicode.h"
#include "core/files/AtomicFile.h"
#include "core/files/FileSystem.h"
#include "core/settings/EngineJson.h"

#include <algorithm>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace hushmark::RulePack {

using Kind = Failure::Kind;

// The sentences spell out limits that are also constants: 4 MiB is maximumFileBytes, 512 is
// maximumRules and 4,096 is maximumAliases. Change both together.
const char* FailureCases::sentence(Kind kind)
{
    switch (kind) {
    case Kind::invalidFormatRule: return "Use up to 64 distinct, valid custom formats.";
    case Kind::invalidFile: return "Choose a .hushmark or .json rule file.";
    case Kind::fileTooLarge: return "A rule file can be up to 4 MiB.";
    case Kind::invalidFormat: return "Choose a valid Hushmark rule file.";
    case Kind::unsupportedVersion: return "This rule file requires a different version of Hushmark.";
    case Kind::tooManyRules: return "The glossary can contain up to 512 rules and 4,096 aliases.";
    case Kind::invalidRule: return "A glossary rule contains an invalid alias or replacement.";
    case Kind::duplicateRule: return "More than one glossary rule uses the same ID.";
    case Kind::duplicateAlias: return "A glossary alias appears more than once.";
    case Kind::duplicateCategory: return "A detection category appears more than once.";
    case Kind::conflict: return "The imported glossary conflicts with an existing rule.";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn about a new Kind without a sentence.
    return "";
}

namespace {

// The decoded file.
struct Archive {
    std::optional<int64_t> version;
    std::vector<GlossaryRule> rules;
    std::optional<std::vector<CustomFormat>> formats;
    std::vector<Category> enabled;
};

// No line break and no control character: an alias or code name must stay one line.
bool isValidField(std::u16string_view s)
{
    for (const text::CodePoint p : text::codePoints(s)) {
        const int32_t c = p.value;
        // Refuses the C0 controls, DEL with the C1 controls, and the Unicode line and paragraph
        // separators. A tab (9) and a next line (133) fail; a space (32) passes.
        if (c < 32 || (c >= 127 && c <= 159) || c == 0x2028 || c == 0x2029) return false;
    }
    return true;
}

// Two aliases with the same key are the same alias.
std::u16string aliasKey(std::u16string_view alias)
{
    // " Acme " and "ACME" give one key. Each lookup in RuleIndex must use a key built here, or it
    // would miss existing aliases.
    return text::foldCase(text::trim(alias));
}

bool hasWordScalar(std::u16string_view s)
{
    for (const text::CodePoint c : text::codePoints(s))
        if (text::isWordScalar(c.value)) return true;
    return false;
}

// What must agree for two rules to be the same rule.
std::u16string replacementKey(const GlossaryRule& rule)
{
    switch (rule.mode) {
    case ReplacementMode::code: return std::u16string(text::trim(rule.replacement));
    // The engine's "GLOSSARY" fallback would make every label-less rule agree; here a
    // replacement without a letter or number has no label at all.
    case ReplacementMode::tag: return hasWordScalar(rule.replacement) ? tokenTagLabel(rule.replacement) : u"";
    // A mask rule may have a blank replacement or the literal text, so a constant key lets the two
    // spellings agree.
    case ReplacementMode::mask: return u"[REDACTED]";
    }
    return u"";
}

// Checks the replacement against its mode. A mask rule may leave it blank; a code needs some text
// after trimming, and a tag needs at least one letter or number, so a tag of "--" is refused.
void validateReplacement(const GlossaryRule& rule)
{
    if (text::utf8Length(rule.replacement) > maximumFieldBytes || !isValidField(rule.replacement))
        throw Failure(Kind::invalidRule);
    if (rule.mode == ReplacementMode::mask) {
        std::u16string_view trimmed = text::trim(rule.replacement);
        if (!trimmed.empty() && trimmed != u"[REDACTED]") throw Failure(Kind::invalidRule);
    } else if (replacementKey(rule).empty()) {
        throw Failure(Kind::invalidRule);
    }
}

// Runs on each input list and again on the merged one, since two lists within the limits can
// exceed them together: 300 current and 300 new rules make 600, over 512.
void checkCounts(const std::vector<GlossaryRule>& rules)
{
    if (rules.size() > maximumRules) throw Failure(Kind::tooManyRules);
    size_t aliases = 0;
    for (const auto& rule : rules) aliases += rule.aliases.size();
    if (aliases > maximumAliases) throw Failure(Kind::tooManyRules);
    // An empty alias list is refused as well as an overlong one. The total was checked first, so a
    // list that breaks both limits reports tooManyRules.
    for (const auto& rule : rules)
        if (rule.aliases.empty() || rule.aliases.size() > maximumAliasesPerRule)
            throw Failure(Kind::invalidRule);
}

// Validates a list of rules and finds, for a rule from a file, the one it stands for.
class RuleIndex {
public:
    // Throws at the first problem, so an index that exists describes a list with distinct ids and
    // distinct alias keys.
    explicit RuleIndex(const std::vector<GlossaryRule>& rules)
    {
        checkCounts(rules);
        for (size_t i = 0; i < rules.size(); ++i) {
            const GlossaryRule& rule = rules[i];
            if (!byID_.emplace(rule.id, i).second) throw Failure(Kind::duplicateRule);
            validateReplacement(rule);
            for (const auto& alias : rule.aliases) {
                if (text::utf8Length(alias) > maximumFieldBytes || !isValidField(alias) ||
                    text::trim(alias).empty() || alias.find(u',') != std::u16string::npos)
                    throw Failure(Kind::invalidRule);
                // The map spans the whole list, so "Acme" and "acme" collide whether they stand in
                // two rules or in the same one.
                if (!byAlias_.emplace(aliasKey(alias), i).second) throw Failure(Kind::duplicateAlias);
            }
        }
    }

    // None for a new rule; a rule whose id and aliases point at different rules
    // cannot be placed.
    std::optional<size_t> position(const GlossaryRule& rule) const
    {
        // Every alias and the id are looked up, without stopping at the first hit, because a later
        // hit on another rule must raise a conflict. If the id belongs to rule 0 and an alias to
        // rule 3, the second note throws.
        std::optional<size_t> found;
        auto note = [&](size_t p) {
            if (found && *found != p) throw Failure(Kind::conflict);
            found = p;
        };
        for (const auto& alias : rule.aliases)
            if (auto it = byAlias_.find(aliasKey(alias)); it != byAlias_.end()) note(it->second);
        if (auto it = byID_.find(rule.id); it != byID_.end()) note(it->second);
        return found;
    }

    // Registers a rule without validating it. The caller passes the position the rule is about to
    // take in the list.
    void insert(const GlossaryRule& rule, size_t position)
    {
        byID_[rule.id] = position;
        for (const auto& alias : rule.aliases) byAlias_[aliasKey(alias)] = position;
    }

    bool holds(const std::u16string& key) const { return byAlias_.contains(key); }
    void record(std::u16string key, size_t position) { byAlias_[std::move(key)] = position; }

private:
    // Both maps hold positions rather than pointers, so they stay valid when the list of rules
    // reallocates. They would go stale if a rule were removed or reordered.
    std::map<Uuid, size_t> byID_;
    std::unordered_map<std::u16string, size_t> byAlias_;
};

// Two formats with the same category, kind and lower-cased term count as the same format in a
// merge. The term is not trimmed here.
std::u16string formatKey(const CustomFormat& format)
{
    const std::string_view category = rawValue(format.category);
    const std::string_view kind = CustomFormat::rawValue(format.kind);
    std::u16string key(category.begin(), category.end());  // raw values are ASCII
    key += u'/';
    key.append(kind.begin(), kind.end());
    key += u'/';
    key += text::lower(format.term);
    return key;
}

void checkExtension(const std::filesystem::path& file)
{
    // The extension is compared in lower case and without its dot, so "Rules.JSON" is accepted.
    const std::u16string lowered = FileSystem::lowerExtension(file);
    if (lowered != u"hushmark" && lowered != u"json") throw Failure(Kind::invalidFile);
}

std::string read(const std::filesystem::path& file)
{
    // A wrong extension is refused before the file is opened.
    checkExtension(file);
    try {
        return FileSystem::readRegularFile(file, maximumFileBytes);
    } catch (const FileSystem::ReadFailure& failure) {
        switch (failure.kind()) {
        case FileSystem::ReadFailure::Kind::notRegular: throw Failure(Kind::invalidFile);
        case FileSystem::ReadFailure::Kind::tooLarge: throw Failure(Kind::fileTooLarge);
        case FileSystem::ReadFailure::Kind::system: break;
        }
        // Only system errors get here; the other kinds have become a Failure above. The error
        // number is kept for the caller.
        throw FileSystem::fileError(failure.error(), file, "couldn\u2019t be read");
    }
}

Archive decode(std::string_view bytes)
{
    using namespace EngineJson;
    try {
        const Json root = parse(bytes);
        if (!root.is_object()) throw JsonDecodeError("not an object");

        Archive archive;
        const auto formats = root.find("formats");
        // Presence alone counts: a null "formats" is still present and then fails the array check,
        // unlike in the settings file, where null means absent.
        const bool hasFormats = formats != root.end();
        if (auto member = root.find("version"); member != root.end()) {
            auto version = wholeNumber(*member);
            if (!version) throw JsonDecodeError("version is not a whole number");
            // Version 1 must come without formats and version 2 with them; a file with no version
            // may do either. The check comes before the rules are decoded, so a file of version 3
            // is reported as unsupported even if its rules could not be decoded.
            if ((*version != 1 && *version != 2) || (*version == 2 && !hasFormats) ||
                (*version == 1 && hasFormats))
                throw Failure(Kind::unsupportedVersion);
            archive.version = *version;
        }
        if (hasFormats) {
            if (!formats->is_array()) throw JsonDecodeError("formats is not an array");
            archive.formats.emplace();
            for (const auto& format : *formats) archive.formats->push_back(decodeFormat(format));
        }
        const Json& rules = require(root, "rules");
        if (!rules.is_array()) throw JsonDecodeError("rules is not an array");
        for (const auto& rule : rules) archive.rules.push_back(decodeRule(rule));
        const Json& enabled = require(root, "enabled");
        if (!enabled.is_array()) throw JsonDecodeError("enabled is not an array");
        for (const auto& category : enabled) archive.enabled.push_back(decodeCategory(category));
        return archive;
    } catch (const JsonDecodeError&) {
        // Both JSON exception types become one Failure for the user. The unsupportedVersion
        // failure thrown above matches neither handler and passes through unchanged.
        throw Failure(Kind::invalidFormat);
    } catch (const nlohmann::json::exception&) {
        throw Failure(Kind::invalidFormat);
    }
}

Preferences merge(const Archive& archive, const Preferences& current)
{
    CategorySet seen;
    // A set would silently absorb a repeated category, so repeats are caught before the union at
    // the end.
    for (Category c : archive.enabled) {
        if (seen.contains(c)) throw Failure(Kind::duplicateCategory);
        seen.insert(c);
    }

    // Built only for its checks and then dropped. It proves that ids and aliases are distinct
    // within the file, so a later rule of the file cannot match one added earlier in the loop.
    RuleIndex{archive.rules};
    // Validates the current rules too. Its positions also fit result.rules, which starts as a copy
    // and is only appended to.
    RuleIndex index{current.rules};

    Preferences result = current;
    // Positions of current rules that a rule of the file has already matched.
    std::unordered_set<size_t> touched;
    for (const GlossaryRule& rule : archive.rules) {
        const std::optional<size_t> position = index.position(rule);
        if (!position) {
            // The size before the append is the position the new rule will have, so this must come
            // before push_back.
            index.insert(rule, result.rules.size());
            GlossaryRule added = rule;
            for (auto& alias : added.aliases) alias = std::u16string(text::trim(alias));
            added.replacement = std::u16string(text::trim(added.replacement));
            result.rules.push_back(std::move(added));
            continue;
        }
        // Two rules of the file on one current rule would merge rules the file keeps apart.
        if (!touched.insert(*position).second) throw Failure(Kind::conflict);
        // The reference stays valid for the rest of this pass, because the matched branch adds
        // aliases but no rules.
        GlossaryRule& existing = result.rules[*position];
        // The matched rule keeps its own id and spelling and can only gain aliases. A difference
        // in mode, on/off state or effective replacement is a conflict, not an update.
        if (rule.mode != existing.mode || rule.isEnabled != existing.isEnabled ||
            replacementKey(rule) != replacementKey(existing))
            throw Failure(Kind::conflict);
        for (const auto& alias : rule.aliases) {
            std::u16string key = aliasKey(alias);
            // A held key belongs to this very rule, since position would have thrown if it pointed
            // elsewhere.
            if (index.holds(key)) continue;
            existing.aliases.emplace_back(text::trim(alias));
            index.record(std::move(key), *position);
        }
    }
    // Added aliases can also overfill a single rule: 40 existing and 30 new ones make 70, over 64,
    // and the import fails.
    checkCounts(result.rules);

    const std::vector<CustomFormat> noFormats;
    const std::vector<CustomFormat>& fileFormats = archive.formats ? *archive.formats : noFormats;
    // The file's formats are checked on their own first, so an invalid set is not hidden by
    // skipping those already present.
    if (!CustomFormat::validSet(fileFormats)) throw Failure(Kind::invalidFormatRule);
    std::unordered_set<std::u16string> currentKeys;
    for (const auto& format : current.formats) currentKeys.insert(formatKey(format));
    for (const auto& format : fileFormats)
        if (!currentKeys.contains(formatKey(format))) result.formats.push_back(format);
    if (!CustomFormat::validSet(result.formats)) throw Failure(Kind::invalidFormatRule);

    for (Category c : archive.enabled) result.enabled.insert(c);
    return result;
}

// Rebuilds objects with their keys in ascending byte order. Only our own shallow
// documents pass through here.
Json sortedKeys(const Json& value)
{
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& item : value) out.push_back(sortedKeys(item));
        return out;
    }
    if (!value.is_object()) return value;
    // Json keeps insertion order, so adding the members in sorted order is what sorts the output.
    // Arrays keep their order.
    std::vector<std::string> keys;
    for (const auto& [key, _] : value.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    Json out = Json::object();
    for (const auto& key : keys) out[key] = sortedKeys(value.at(key));
    return out;
}

} // namespace

Preferences mergingContent(std::string_view bytes, const Preferences& current)
{
    return merge(decode(bytes), current);
}

Preferences merging(const std::filesystem::path& file, const Preferences& current)
{
    return mergingContent(read(file), current);
}

std::string encode(const Preferences& preferences)
{
    // Refuses rules that an import would refuse; the index itself is not needed.
    RuleIndex{preferences.rules};
    if (!CustomFormat::validSet(preferences.formats)) throw Failure(Kind::invalidFormatRule);

    Json root = Json::object();
    // Mirrors the pairing that decode demands: version 2 exactly when a "formats" member is
    // written below.
    root["version"] = preferences.formats.empty() ? 1 : 2;
    Json rules = Json::array();
    for (const auto& rule : preferences.rules) rules.push_back(EngineJson::encode(rule));
    root["rules"] = std::move(rules);
    std::vector<Category> enabled = preferences.enabled.members();
    // Orders the categories by raw value, so the output does not depend on the order of the set's
    // members.
    std::stable_sort(enabled.begin(), enabled.end(),
                     [](Category a, Category b) { return rawValue(a) < rawValue(b); });
    Json categories = Json::array();
    for (Category c : enabled) categories.push_back(EngineJson::encode(c));
    root["enabled"] = std::move(categories);
    if (!preferences.formats.empty()) {
        Json formats = Json::array();
        for (const auto& format : preferences.formats) formats.push_back(EngineJson::encode(format));
        root["formats"] = std::move(formats);
    }

    std::string bytes = sortedKeys(root).dump(2);
    bytes.push_back('\n');
    // The final line feed counts towards the limit, as it does on reading.
    if (bytes.size() > maximumFileBytes) throw Failure(Kind::fileTooLarge);
    return bytes;
}

void exportTo(const Preferences& preferences, const std::filesystem::path& file)
{
    // Both the extension check and encode finish before the write starts, so a refused export
    // leaves an existing file untouched.
    checkExtension(file);
    AtomicFile::write(file, encode(preferences), AtomicFile::Permissions::standard);
}

} // namespace hushmark::RulePack
