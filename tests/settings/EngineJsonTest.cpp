/*
 * These tests pin the JSON layer that the settings and rule pack tests build on: parsing text,
 * decoding rules, categories and custom formats, and reading whole numbers. Text goes through
 * parse first and the resulting value through a decode function, and round trips feed encoded
 * output back along the same path. Input of the wrong shape must end in JsonDecodeError from
 * either step, while wholeNumber answers with an empty optional.
 */
#include "core/settings/EngineJson.h"

#include <gtest/gtest.h>

#include <string>

namespace hushmark {
namespace {

const char* const kRule =
    R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","aliases":["Fictionex","Gr\u00fc\u00dfe \ud83d\ude00"],)"
    R"("mode":"tag","replacement":"Project X","isEnabled":false})";

TEST(EngineJson, RuleDecodesAndEncodesBackToTheSameRule)
{
    const GlossaryRule rule = EngineJson::decodeRule(EngineJson::parse(kRule));
    EXPECT_EQ(rule.id.toString(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    ASSERT_EQ(rule.aliases.size(), 2u);
    EXPECT_EQ(rule.aliases[1], u"Gr\u00fc\u00dfe \U0001F600");
    EXPECT_EQ(rule.mode, ReplacementMode::tag);
    EXPECT_FALSE(rule.isEnabled);

    const Json encoded = EngineJson::encode(rule);
    // Comparing a vector rather than a set makes the order of the members part of the contract.
    std::vector<std::string> keys;
    for (const auto& [key, _] : encoded.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "aliases", "mode", "replacement", "isEnabled"}));
    EXPECT_EQ(EngineJson::decodeRule(EngineJson::parse(encoded.dump())), rule);
}

TEST(EngineJson, LowerCaseIdentifierIsTheSameIdentifier)
{
    std::string lower = kRule;
    // The 36 characters are 32 hex digits and four dashes, so the replacement leaves the rest of
    // the JSON untouched.
    lower.replace(lower.find("6F9619FF-8B86-D011-B42D-00C04FC964FF"), 36, "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(EngineJson::decodeRule(EngineJson::parse(lower)),
              EngineJson::decodeRule(EngineJson::parse(kRule)));
}

TEST(EngineJson, RuleDecodingFailures)
{
    const std::string id = R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FF")";
    const std::string aliases = R"("aliases":["a"])";
    const std::string mode = R"("mode":"code")";
    const std::string replacement = R"("replacement":"BLUE")";
    const std::string enabled = R"("isEnabled":true)";
    // Joins ready-made members into an object. The length test puts a comma before each member but
    // the first, since out holds just the brace until then.
    auto rule = [](std::initializer_list<std::string> members) {
        std::string out = "{";
        for (const auto& m : members) out += (out.size() > 1 ? "," : "") + m;
        return out + "}";
    };
    // Each row departs from a valid rule in one respect, so a missing throw points at one check.
    // The texts are all well-formed JSON; the fault lies in their shape or values.
    const struct {
        const char* what;
        std::string json;
    } cases[] = {
        {"no id", rule({aliases, mode, replacement, enabled})},
        {"no aliases", rule({id, mode, replacement, enabled})},
        {"no mode", rule({id, aliases, replacement, enabled})},
        {"no replacement", rule({id, aliases, mode, enabled})},
        {"no isEnabled", rule({id, aliases, mode, replacement})},
        {"id in braces", rule({R"("id":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}")", aliases, mode, replacement, enabled})},
        {"id without dashes", rule({R"("id":"6F9619FF8B86D011B42D00C04FC964FF")", aliases, mode, replacement, enabled})},
        {"id not hex", rule({R"("id":"6F9619FF-8B86-D011-B42D-00C04FC964FG")", aliases, mode, replacement, enabled})},
        {"id a number", rule({R"("id":12)", aliases, mode, replacement, enabled})},
        {"unknown mode", rule({id, aliases, R"("mode":"redact")", replacement, enabled})},
        {"mode in capitals", rule({id, aliases, R"("mode":"Code")", replacement, enabled})},
        {"isEnabled a number", rule({id, aliases, mode, replacement, R"("isEnabled":1)"})},
        {"isEnabled a string", rule({id, aliases, mode, replacement, R"("isEnabled":"true")"})},
        {"aliases a string", rule({id, R"("aliases":"a")", mode, replacement, enabled})},
        {"alias a number", rule({id, R"("aliases":["a",1])", mode, replacement, enabled})},
        {"replacement null", rule({id, aliases, mode, R"("replacement":null)", enabled})},
        {"not an object", R"(["a"])"},
    };
    for (const auto& c : cases)
        EXPECT_THROW(EngineJson::decodeRule(EngineJson::parse(c.json)), JsonDecodeError) << c.what;
}

TEST(EngineJson, CategoriesAndFormats)
{
    EXPECT_EQ(EngineJson::decodeCategory(Json("amount")), Category::amount);
    EXPECT_THROW(EngineJson::decodeCategory(Json("Person")), JsonDecodeError);
    EXPECT_THROW(EngineJson::decodeCategory(Json("foo")), JsonDecodeError);
    EXPECT_THROW(EngineJson::decodeCategory(Json(3)), JsonDecodeError);

    // Decoding takes any term and category; validity is checked by the callers.
    const CustomFormat odd =
        EngineJson::decodeFormat(EngineJson::parse(R"({"kind":"field","category":"person","term":"/"})"));
    EXPECT_EQ(odd, (CustomFormat{CustomFormat::Kind::field, Category::person, u"/"}));
    EXPECT_EQ(EngineJson::decodeFormat(EngineJson::encode(odd)), odd);

    // Each text has one fault: an unknown kind, an unknown category, or one of the three members
    // left out.
    for (const char* json : {R"({"kind":"suffix","category":"secret","term":"AB-"})",
                             R"({"kind":"prefix","category":"foo","term":"AB-"})",
                             R"({"category":"secret","term":"AB-"})",
                             R"({"kind":"prefix","term":"AB-"})",
                             R"({"kind":"prefix","category":"secret"})"})
        EXPECT_THROW(EngineJson::decodeFormat(EngineJson::parse(json)), JsonDecodeError) << json;
}

TEST(EngineJson, WholeNumbers)
{
    // A number counts as whole by value, not by spelling, so 2.0 gives 2. INT64_MAX is the upper
    // edge; 18446744073709551615 is 2^64-1 and must give no value instead of wrapping to -1.
    const struct {
        const char* json;
        std::optional<int64_t> expected;
    } cases[] = {
        {"2", 2},       {"2.0", 2},     {"-1", -1},    {"0", 0},
        {"2.5", {}},    {"true", {}},   {"\"2\"", {}}, {"null", {}},
        {"1e300", {}},  {"18446744073709551615", {}},  {"9223372036854775807", INT64_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(EngineJson::wholeNumber(EngineJson::parse(c.json)), c.expected) << c.json;
}

TEST(EngineJson, ParseRefusesMalformedAndDeepInput)
{
    // Builds balanced arrays, so depth is the only reason for refusal: nested(2) is "[[]]".
    auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    EXPECT_NO_THROW(EngineJson::parse(nested(EngineJson::maximumDepth)));
    EXPECT_THROW(EngineJson::parse(nested(EngineJson::maximumDepth + 1)), JsonDecodeError);
    // Brackets inside strings, escaped quotes included, are not nesting.
    EXPECT_NO_THROW(EngineJson::parse("[\"\\\"" + std::string(1000, '[') + "\"]"));
    // Deep and unbalanced, as a truncated hostile file would be: no stack overflow.
    EXPECT_THROW(EngineJson::parse(std::string(1 << 20, '{')), JsonDecodeError);

    // In order: a missing brace, two documents in one text, no text, a UTF-8 lead byte without its
    // continuation byte, a lone high surrogate, single quotes and a trailing comma. An extension
    // that a lenient parser allows would show up here.
    for (std::string bad : {std::string("{\"a\":1"), std::string("{} {}"), std::string(""),
                            std::string("{\"a\":\"\xC3\x28\"}"), std::string("{\"a\":\"\\ud800\"}"),
                            std::string("{'a':1}"), std::string("[1,]")})
        EXPECT_THROW(EngineJson::parse(bad), JsonDecodeError) << bad;
}

} // namespace
} // namespace hushmark
