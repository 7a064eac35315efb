#include "core/engine/CustomFormat.h"
#include "core/engine/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace hushmark;

namespace {

using Kind = CustomFormat::Kind;

CustomFormat format(Kind kind, Category category, std::u16string term)
{
    return CustomFormat{kind, category, std::move(term)};
}

std::vector<std::u16string> hits(const CustomFormat& f, std::u16string_view text)
{
    std::vector<std::u16string> out;
    for (const RedactionCandidate& c : f.matches(text)) {
        EXPECT_TRUE(c.isAutomatic(f.category));
        EXPECT_EQ(c.evidence, RedactionCandidate::Evidence::custom);
        out.emplace_back(text::slice(text, c.range));
    }
    return out;
}

struct ValidityCase {
    const char* why;
    Kind kind;
    Category category;
    std::u16string term;
    bool valid;
};

} // namespace

TEST(CustomFormatValid, Table)
{
    const std::u16string forty = u"A" + std::u16string(38, u'b') + u"-";
    const std::u16string fortyOne = u"A" + std::u16string(39, u'b') + u"-";
    // 40 characters of which each is "e" with a combining accent: 80 UTF-16 units.
    std::u16string accented;
    for (int i = 0; i < 39; ++i) accented += u"e\u0301";
    accented += u"-";

    const std::vector<ValidityCase> cases = {
        {"prefix with hyphen", Kind::prefix, Category::identifier, u"CASE-", true},
        {"prefix with underscore", Kind::prefix, Category::secret, u"tok_", true},
        {"prefix without final hyphen", Kind::prefix, Category::identifier, u"CASE", false},
        {"one character", Kind::field, Category::identifier, u"A", false},
        {"two characters", Kind::prefix, Category::identifier, u"A-", true},
        {"40 characters", Kind::prefix, Category::identifier, forty, true},
        {"41 characters", Kind::prefix, Category::identifier, fortyOne, false},
        {"counted as characters, not units", Kind::prefix, Category::identifier, accented, true},
        {"leading digit", Kind::field, Category::identifier, u"1abc", false},
        {"leading underscore", Kind::prefix, Category::identifier, u"_abc-", false},
        {"slash", Kind::field, Category::secret, u"api/key", false},
        {"dots and digits", Kind::field, Category::secret, u"api.key2", true},
        {"field with space", Kind::field, Category::identifier, u"Staff ID", true},
        {"prefix with space", Kind::prefix, Category::identifier, u"Staff ID-", false},
        {"field ending in space", Kind::field, Category::identifier, u"Staff ", false},
        {"non-Latin letters and numbers", Kind::field, Category::identifier, u"\u041D\u043E\u043C\u0435\u0440\u00B2", true},
        {"backslash cannot enter", Kind::field, Category::secret, u"ab\\E(", false},
        {"regex syntax", Kind::field, Category::secret, u"a(b)*", false},
        {"empty", Kind::field, Category::secret, u"", false},
        {"person category", Kind::field, Category::person, u"Staff ID", false},
        {"email category", Kind::prefix, Category::email, u"CASE-", false},
        {"emoji", Kind::field, Category::secret, u"key\U0001F511", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format(c.kind, c.category, c.term).valid(), c.valid) << c.why;
    }
}

TEST(CustomFormatValid, SetLimitsAndDuplicates)
{
    std::vector<CustomFormat> list;
    for (int i = 0; i < 64; ++i)
        list.push_back(format(Kind::prefix, Category::identifier, u"P" + text::fromUtf8(std::to_string(i)) + u"-"));
    EXPECT_TRUE(CustomFormat::validSet(list));
    list.push_back(format(Kind::prefix, Category::identifier, u"Q-"));
    EXPECT_FALSE(CustomFormat::validSet(list)) << "65 formats";

    EXPECT_TRUE(CustomFormat::validSet({}));
    const std::vector<CustomFormat> sameByCase = {format(Kind::prefix, Category::identifier, u"CASE-"),
                                                  format(Kind::prefix, Category::identifier, u"case-")};
    EXPECT_FALSE(CustomFormat::validSet(sameByCase));
    const std::vector<CustomFormat> nonAsciiCase = {format(Kind::field, Category::secret, u"\u00C4rger"),
                                                    format(Kind::field, Category::secret, u"\u00E4RGER")};
    EXPECT_FALSE(CustomFormat::validSet(nonAsciiCase));
    const std::vector<CustomFormat> kindsAndCategories = {
        format(Kind::prefix, Category::identifier, u"CASE-"), format(Kind::field, Category::identifier, u"CASE-"),
        format(Kind::prefix, Category::secret, u"CASE-")};
    EXPECT_TRUE(CustomFormat::validSet(kindsAndCategories));
    const std::vector<CustomFormat> withInvalid = {format(Kind::prefix, Category::identifier, u"CASE-"),
                                                   format(Kind::field, Category::person, u"Name")};
    EXPECT_FALSE(CustomFormat::validSet(withInvalid));
}

TEST(CustomFormatMatches, Prefix)
{
    const auto id = format(Kind::prefix, Category::identifier, u"CASE-");
    const auto secret = format(Kind::prefix, Category::secret, u"CASE-");
    const std::u16string text = u"See case-123. Also CASE-9a;x and (CASE-77) and myCASE-5 or _CASE-6 or 2CASE-7.";
    EXPECT_EQ(hits(id, text), (std::vector<std::u16string>{u"case-123", u"CASE-9a", u"CASE-77"}));
    EXPECT_EQ(hits(secret, text), (std::vector<std::u16string>{u"case-123.", u"CASE-9a", u"CASE-77"}));
    EXPECT_TRUE(hits(id, u"CASE- 12").empty()) << "the value must follow the prefix directly";
    const auto umlaut = format(Kind::prefix, Category::identifier, u"\u00C4rger-");
    EXPECT_EQ(hits(umlaut, u"Akte \u00C4RGER-e\u0301x."), std::vector<std::u16string>{u"\u00C4RGER-e\u0301x"});
}

TEST(CustomFormatMatches, FieldValues)
{
    const auto field = format(Kind::field, Category::secret, u"Staff ID");
    EXPECT_EQ(hits(field, u"staff id: AB-12, next"), std::vector<std::u16string>{u"AB-12"});
    EXPECT_EQ(hits(field, u"\"Staff ID\" = \"a \\\" b\" rest"), std::vector<std::u16string>{u"\"a \\\" b\""});
    EXPECT_EQ(hits(field, u"Staff ID='open value\nnext"), std::vector<std::u16string>{u"'open value"});
    EXPECT_EQ(hits(field, u"{Staff ID:x1} [Staff ID=y2]"), (std::vector<std::u16string>{u"x1", u"y2"}));
    EXPECT_TRUE(hits(field, u"MyStaff ID: 5").empty()) << "glued to a preceding letter";
    EXPECT_TRUE(hits(field, u"Staff ID 5").empty()) << "no separator";

    // The term is quoted: its "." is a full stop, not "any character".
    const auto dotted = format(Kind::field, Category::secret, u"api.key");
    EXPECT_TRUE(hits(dotted, u"apiXkey: 1").empty());
    EXPECT_EQ(hits(dotted, u"API.KEY: 1"), std::vector<std::u16string>{u"1"});
}

TEST(CustomFormatMatches, InvalidFormatsFindNothing)
{
    EXPECT_TRUE(format(Kind::field, Category::person, u"Name").matches(u"Name: Alice").empty());
    EXPECT_TRUE(format(Kind::field, Category::secret, u"a(b").matches(u"a(b: 1").empty());
    EXPECT_TRUE(format(Kind::prefix, Category::identifier, u"CASE").matches(u"CASE123").empty());
}

TEST(CustomFormatMatches, RangesAreWholeCharacters)
{
    // A combining accent after the value's last letter belongs to it.
    const auto f = format(Kind::prefix, Category::identifier, u"ID-");
    const std::u16string text = u"ID-abe\u0301 end";
    const auto found = f.matches(text);
    ASSERT_EQ(found.size(), 1u);
    text::Graphemes g(text);
    EXPECT_TRUE(g.isAligned(found[0].range));
    EXPECT_EQ(text::slice(text, found[0].range), u"ID-abe\u0301");
}
