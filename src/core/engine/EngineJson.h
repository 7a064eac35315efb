// JSON coding of the engine's value types, shared by the settings file and rule files.
// Decoding is strict: a missing key, a wrong type or an unknown raw value throws
// JsonDecodeError.
#pragma once

#include "engine/Category.h"
#include "engine/CustomFormat.h"
#include "engine/GlossaryRule.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace hushmark {

using Json = nlohmann::ordered_json;

class JsonDecodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace EngineJson {

Json encode(Category category);
Json encode(const GlossaryRule& rule);
Json encode(const CustomFormat& format);
Json encodeText(std::u16string_view text);

Category decodeCategory(const Json& json);
ReplacementMode decodeMode(const Json& json);
GlossaryRule decodeRule(const Json& json);
CustomFormat decodeFormat(const Json& json);
std::u16string decodeText(const Json& json);
bool decodeBool(const Json& json);
// A member that must be present.
const Json& require(const Json& object, const char* key);

} // namespace EngineJson

} // namespace hushmark
