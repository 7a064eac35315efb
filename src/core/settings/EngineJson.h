// JSON coding of the engine's value types, shared by the settings file and rule files.
// Decoding is strict: a missing key, a wrong type or an unknown raw value throws
// JsonDecodeError.
#pragma once

#include "core/engine/Category.h"
#include "core/engine/CustomFormat.h"
#include "core/engine/GlossaryRule.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hushmark {

using Json = nlohmann::ordered_json;

class JsonDecodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace EngineJson {

// Arrays and objects nested deeper than this are refused as malformed.
inline constexpr int maximumDepth = 512;

// Parses one JSON document (UTF-8, nothing after it). Malformed text, invalid UTF-8
// and nesting deeper than maximumDepth throw JsonDecodeError.
Json parse(std::string_view bytes);

Json encode(Category category);
Json encode(const GlossaryRule& rule);
Json encode(const CustomFormat& format);
Json encodeText(std::u16string_view text);

Category decodeCategory(const Json& json);
ReplacementMode decodeMode(const Json& json);
GlossaryRule decodeRule(const Json& json);
CustomFormat decodeFormat(const Json& json);
std::u16string decodeText(const Json& json);
std::vector<std::u16string> decodeTexts(const Json& json);
bool decodeBool(const Json& json);
// A JSON integer, or a number with no fraction ("2.0"), that fits in 64 bits; Booleans
// and strings are not numbers.
std::optional<int64_t> wholeNumber(const Json& json);
// A member that must be present; the value may still be null.
const Json& require(const Json& object, const char* key);
// The member, or none when it is absent or null.
const Json* optionalMember(const Json& object, const char* key);

} // namespace EngineJson

} // namespace hushmark
