/*
 * Turns glossary rules and custom formats into JSON values and back, and parses JSON text under a
 * nesting limit. Text enters through parse(), and the decoders then pick members with require()
 * and check each type before reading it. A mismatch ends in fail(), which throws JsonDecodeError,
 * so a caller gets a complete value or none. Text is UTF-16 in the engine types and UTF-8 in JSON,
 * converted at encodeText() and decodeText().
 */
#include "core/settings/EngineJson.h"

#include "core/engine/Unicode.h"

#include <cmath>
#include <limits>

namespace hushmark::EngineJson {

namespace {

[[noreturn]] void fail(const std::string& why)
{
    throw JsonDecodeError(why);
}

// The parser itself does not recurse, but other operations on a value (copy, dump,
// comparison) do; a cheap scan keeps absurd nesting out before anything is built.
bool nestsTooDeep(std::string_view bytes)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : bytes) {
        // Brackets inside a string are text: ["[["] has depth 1, not 3. An escape covers exactly
        // one character, so an escaped quote doesn't end the string and the second of two
        // backslashes doesn't escape what follows.
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maximumDepth) return true;
            break;
        case ']':
        case '}':
            // A stray closing bracket must not push the depth below zero, or the openers after it
            // could nest deeper than the limit unnoticed.
            if (depth > 0) --depth;
            break;
        default: break;
        }
    }
    return false;
}

const char* typeName(const Json& json)
{
    return json.type_name();
}

} // namespace

Json parse(std::string_view bytes)
{
    if (nestsTooDeep(bytes)) fail("JSON nested too deeply");
    // Without exceptions a syntax error yields a discarded value, which must be tested for before
    // use; that keeps JsonDecodeError the one error for malformed text.
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) fail("Malformed JSON");
    return value;
}

Json encode(Category category)
{
    return Json(std::string(rawValue(category)));
}

Json encodeText(std::u16string_view text)
{
    return Json(text::toUtf8(text));
}

// The keys and raw values written here are the ones decodeRule() requires, so a change to either
// needs the same change in the other.
Json encode(const GlossaryRule& rule)
{
    Json aliases = Json::array();
    for (const auto& alias : rule.aliases) aliases.push_back(encodeText(alias));
    Json out = Json::object();
    out["id"] = rule.id.toString();
    out["aliases"] = std::move(aliases);
    out["mode"] = std::string(rawValue(rule.mode));
    out["replacement"] = encodeText(rule.replacement);
    out["isEnabled"] = rule.isEnabled;
    return out;
}

Json encode(const CustomFormat& format)
{
    Json out = Json::object();
    out["kind"] = std::string(CustomFormat::rawValue(format.kind));
    out["category"] = encode(format.category);
    out["term"] = encodeText(format.term);
    return out;
}

// The reference points into `object` and lasts only as long as it does. A member that is present
// but null is returned as it is, and the type check of the decoder that receives it then refuses
// it.
const Json& require(const Json& object, const char* key)
{
    if (!object.is_object()) fail(std::string("Expected an object, found ") + typeName(object));
    auto it = object.find(key);
    if (it == object.end()) fail(std::string("Missing key \"") + key + "\"");
    return *it;
}

const Json* optionalMember(const Json& object, const char* key)
{
    if (!object.is_object()) fail(std::string("Expected an object, found ") + typeName(object));
    auto it = object.find(key);
    // Unlike require(), this treats an explicit null like a missing key; a value that isn't an
    // object still throws.
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::u16string decodeText(const Json& json)
{
    if (!json.is_string()) fail(std::string("Expected a string, found ") + typeName(json));
    // The parser has already refused invalid UTF-8, so the conversion is exact.
    return text::fromUtf8(json.get_ref<const std::string&>());
}

// One item that isn't a string fails the whole array; nothing is skipped. An empty array gives an
// empty vector.
std::vector<std::u16string> decodeTexts(const Json& json)
{
    if (!json.is_array()) fail(std::string("Expected an array, found ") + typeName(json));
    std::vector<std::u16string> out;
    out.reserve(json.size());
    for (const auto& item : json) out.push_back(decodeText(item));
    return out;
}

bool decodeBool(const Json& json)
{
    if (!json.is_boolean()) fail(std::string("Expected a Boolean, found ") + typeName(json));
    return json.get<bool>();
}

Category decodeCategory(const Json& json)
{
    if (!json.is_string()) fail(std::string("Expected a category, found ") + typeName(json));
    auto category = categoryFromRaw(json.get_ref<const std::string&>());
    if (!category) fail("Unknown category");
    return *category;
}

ReplacementMode decodeMode(const Json& json)
{
    if (!json.is_string()) fail(std::string("Expected a mode, found ") + typeName(json));
    auto mode = replacementModeFromRaw(json.get_ref<const std::string&>());
    if (!mode) fail("Unknown mode");
    return *mode;
}

// Each of the five members must be present and of the right type, and the first one that fails
// decides the message. Other keys in the object are ignored.
GlossaryRule decodeRule(const Json& json)
{
    GlossaryRule rule;
    const Json& id = require(json, "id");
    if (!id.is_string()) fail(std::string("Expected an identifier, found ") + typeName(id));
    auto uuid = Uuid::parse(id.get_ref<const std::string&>());
    if (!uuid) fail("Invalid identifier");
    rule.id = *uuid;
    rule.aliases = decodeTexts(require(json, "aliases"));
    rule.mode = decodeMode(require(json, "mode"));
    rule.replacement = decodeText(require(json, "replacement"));
    rule.isEnabled = decodeBool(require(json, "isEnabled"));
    return rule;
}

CustomFormat decodeFormat(const Json& json)
{
    CustomFormat format;
    const Json& kind = require(json, "kind");
    if (!kind.is_string()) fail(std::string("Expected a format kind, found ") + typeName(kind));
    auto parsed = CustomFormat::kindFromRaw(kind.get_ref<const std::string&>());
    if (!parsed) fail("Unknown format kind");
    format.kind = *parsed;
    format.category = decodeCategory(require(json, "category"));
    format.term = decodeText(require(json, "term"));
    return format;
}

// Judges the value rather than its spelling: 3 and 3.0 both give 3, while 3.5, the string "3" and
// null give nullopt. It doesn't throw, so the caller decides what a misfit means.
std::optional<int64_t> wholeNumber(const Json& json)
{
    // Must come before the integer test, which is also true for unsigned values:
    // 9223372036854775808 would pass there and come out negative.
    if (json.is_number_unsigned()) {
        const uint64_t v = json.get<uint64_t>();
        if (v > uint64_t(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return int64_t(v);
    }
    if (json.is_number_integer()) return json.get<int64_t>();
    if (json.is_number_float()) {
        const double d = json.get<double>();
        // 2^63 is exactly representable; anything from there up does not fit.
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        // The checks above have to run first, because converting a double outside the range of
        // int64_t is undefined behaviour. The lower bound, -2^63, is itself accepted.
        return int64_t(d);
    }
    return std::nullopt;
}

} // namespace hushmark::EngineJson
