/*
 * These tests cover importing and exporting shared rule files. An import starts from a path or
 * directly from content, is checked against the format's versions and limits, and is merged into
 * the current preferences; a refusal carries a kind and a sentence for the user. The helpers build
 * file content from typed rules and formats, so a test can break one thing at a time. Export is
 * held to the same checks as import, and its output has to merge back without loss.
 */
#include "core/settings/RulePack.h"

#include "core/engine/Unicode.h"
#include "core/settings/EngineJson.h"
#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <system_error>

namespace hushmark {
namespace {

using Kind = RulePack::Failure::Kind;
using testing::TemporaryFolder;
using testing::readFile;
using testing::writeFile;

// Gives a readable, repeatable identifier: id(7) ends in 000000000007. The buffer holds 36
// characters and the terminating zero. The result of parse is dereferenced unchecked, so n must
// not be negative, or the minus sign would spoil the hex digits.
Uuid id(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return *Uuid::parse(text);
}

// The defaults (code, BLUE, enabled) equal those of rule 1 in current(). A test that passes only a
// number and aliases therefore agrees with that rule in everything else, which the merge and
// conflict cases depend on.
GlossaryRule rule(int n, std::vector<std::u16string> aliases, ReplacementMode mode = ReplacementMode::code,
                  std::u16string replacement = u"BLUE", bool enabled = true)
{
    return GlossaryRule{id(n), std::move(aliases), mode, std::move(replacement), enabled};
}

CustomFormat prefix(std::u16string term, Category category = Category::identifier)
{
    return CustomFormat{CustomFormat::Kind::prefix, category, std::move(term)};
}

// A rule file's JSON from its parts; `extra` holds further members, already encoded.
std::string ruleFile(const std::vector<GlossaryRule>& rules, const std::vector<std::string>& enabled,
                     const std::string& extra = "")
{
    // Categories come in as plain strings, so a test can name one twice or name one that doesn't
    // exist, which a CategorySet could not express.
    Json root = Json::object();
    Json jsonRules = Json::array();
    for (const auto& r : rules) jsonRules.push_back(EngineJson::encode(r));
    root["rules"] = jsonRules;
    root["enabled"] = enabled;
    std::string out = root.dump();
    // Splices the text in before the closing brace, with a comma because rules and enabled always
    // precede it. Pass members without braces or a leading comma. Since the text is not parsed
    // here, spellings such as 2.0 reach the importer unchanged.
    if (!extra.empty()) out.insert(out.size() - 1, "," + extra);
    return out;
}

// Returns a bare member without braces, ready to be the `extra` of ruleFile or to be joined to a
// version member.
std::string formatsMember(const std::vector<CustomFormat>& formats)
{
    Json list = Json::array();
    for (const auto& f : formats) list.push_back(EngineJson::encode(f));
    return "\"formats\":" + list.dump();
}

// What the merge of this content throws, or none.
std::optional<Kind> failureOf(std::string_view content, const Preferences& current = {})
{
    // Only RulePack::Failure is turned into a value. Any other exception escapes and fails the
    // test, so a case can't pass on the wrong kind of error.
    try {
        RulePack::mergingContent(content, current);
        return std::nullopt;
    } catch (const RulePack::Failure& f) {
        return f.kind();
    }
}

// Like failureOf, but gives the text shown to the user; an empty string means that the merge went
// through.
std::string sentenceOf(std::string_view content, const Preferences& current = {})
{
    try {
        RulePack::mergingContent(content, current);
        return "";
    } catch (const RulePack::Failure& f) {
        return f.what();
    }
}

// The shared starting point of the merge tests. It has one rule of each mode, and strict and
// allowlist are set so that a merge that resets them is noticed. The ids, aliases and replacements
// are referred to by value in later tests, so changing one here can turn a conflict case into a
// plain addition.
Preferences current()
{
    Preferences p;
    p.strict = true;
    p.rules = {rule(1, {u"Fictionex", u"FNX"}), rule(2, {u"Project Lark"}, ReplacementMode::tag, u"Project Lark"),
               rule(3, {u"Jane Roe"}, ReplacementMode::mask, u"")};
    p.enabled = {Category::person, Category::email};
    p.formats = {prefix(u"CASE-")};
    p.allowlist = {u"Berlin"};
    return p;
}

// Gives each test a folder of its own and writes rule files into it, for checks that need a real
// path.
class RuleFiles : public ::testing::Test {
protected:
    std::filesystem::path write(std::string_view content, std::string_view name = "Company.hushmark")
    {
        const auto path = folder / name;
        writeFile(path, content);
        return path;
    }
    TemporaryFolder folder;
};

TEST(RulePackFailure, CarriesItsSentence)
{
    const RulePack::Failure f(Kind::conflict);
    EXPECT_STREQ(f.what(), "The imported glossary conflicts with an existing rule.");
    EXPECT_EQ(f, RulePack::Failure(Kind::conflict));
    EXPECT_FALSE(f == RulePack::Failure(Kind::invalidRule));
    // Callers that know only the base class must still get the same sentence.
    const UserError& asUserError = f;
    EXPECT_EQ(asUserError.sentence(), f.what());
}

TEST_F(RuleFiles, ReadingChecksNameTypeAndSize)
{
    const std::string minimal = R"({"rules":[],"enabled":[]})";
    // The extension is compared without regard to letter case, and only the last one counts, so
    // a.b.json is accepted.
    for (const char* name : {"Company.hushmark", "rules.JSON", "Rules.HushMark", "a.b.json"})
        EXPECT_NO_THROW(RulePack::merging(write(minimal, name), {})) << name;

    const struct {
        std::string name;
        // The content is valid in each case, so the name alone causes the refusal.
        // Company.json.bak has the extension .bak, and .hushmark has none, because std::filesystem
        // takes a name with just a leading dot as a stem.
        Kind expected;
    } refused[] = {{"Company.txt", Kind::invalidFile}, {"Company", Kind::invalidFile},
                   {"Company.json.bak", Kind::invalidFile}, {".hushmark", Kind::invalidFile}};
    for (const auto& c : refused) {
        try {
            RulePack::merging(write(minimal, c.name), {});
            ADD_FAILURE() << c.name;
        } catch (const RulePack::Failure& f) {
            EXPECT_EQ(f.kind(), c.expected) << c.name;
            EXPECT_STREQ(f.what(), "Choose a .hushmark or .json rule file.");
        }
    }

    std::filesystem::create_directory(folder / "Folder.hushmark");
    // The inner handler checks the kind and rethrows, so that EXPECT_THROW still sees the
    // exception. Without the throw, the outer check would fail.
    EXPECT_THROW(
        try { RulePack::merging(folder / "Folder.hushmark", {}); } catch (const RulePack::Failure& f) {
            EXPECT_EQ(f.kind(), Kind::invalidFile);
            throw;
        },
        RulePack::Failure);
    // A named pipe has an accepted name but is no regular file. An ordinary open for reading would
    // wait for a writer that never comes, so a lost type check could hang this test instead of
    // failing it.
    ASSERT_EQ(::mkfifo((folder / "Pipe.hushmark").c_str(), 0600), 0);
    EXPECT_THROW(RulePack::merging(folder / "Pipe.hushmark", {}), RulePack::Failure);

    // The file system's own errors pass through.
    EXPECT_THROW(RulePack::merging(folder / "Missing.hushmark", {}), std::system_error);
}

TEST_F(RuleFiles, SizeLimit)
{
    const std::string head = R"({"rules":[],"enabled":["person"])";
    // head lacks its closing brace. The padding is the limit less head and one byte for that
    // brace, which lands exactly on 4 * 1024 * 1024 = 4,194,304 bytes. Spaces are legal there, so
    // the content stays valid JSON.
    std::string exact = head + std::string(RulePack::maximumFileBytes - head.size() - 1, ' ') + "}";
    ASSERT_EQ(exact.size(), 4'194'304u);
    EXPECT_EQ(RulePack::merging(write(exact), {}).enabled, CategorySet{Category::person});

    // The extra space goes before the brace. The JSON stays valid, and size is the only thing left
    // to refuse.
    exact.insert(exact.size() - 1, " ");
    try {
        RulePack::merging(write(exact), {});
        ADD_FAILURE() << "one byte over the limit was read";
    } catch (const RulePack::Failure& f) {
        EXPECT_EQ(f.kind(), Kind::fileTooLarge);
        EXPECT_STREQ(f.what(), "A rule file can be up to 4 MiB.");
    }
    // Now 5,242,880 bytes, to cover a file well past the limit as well as one just over it.
    exact.resize(5 << 20, ' ');
    EXPECT_THROW(RulePack::merging(write(exact), {}), RulePack::Failure);
}

// Version 1 must have no formats member, not even a null one, and version 2 must have one, though
// it may be empty. A file without a version may do either. A whole number that breaks these rules
// gives unsupportedVersion; a version that is present but not a whole number gives invalidFormat.
TEST(RulePack, Versions)
{
    const std::string formats = formatsMember({prefix(u"AZ-")});
    auto file = [](const std::string& extra) { return ruleFile({}, {}, extra); };
    const struct {
        const char* what;
        std::string content;
        std::optional<Kind> expected;
    } cases[] = {
        {"no version, no formats", file(""), std::nullopt},
        {"no version, formats", file(formats), std::nullopt},
        {"version 1", file(R"("version":1)"), std::nullopt},
        {"version 2 with formats", file(R"("version":2,)" + formats), std::nullopt},
        {"version 2.0 with formats", file(R"("version":2.0,)" + formats), std::nullopt},
        {"version 2 with empty formats", file(R"("version":2,"formats":[])"), std::nullopt},
        {"version 2 without formats", file(R"("version":2)"), Kind::unsupportedVersion},
        {"version 1 with formats", file(R"("version":1,)" + formats), Kind::unsupportedVersion},
        {"version 1 with null formats", file(R"("version":1,"formats":null)"), Kind::unsupportedVersion},
        {"version 0", file(R"("version":0)"), Kind::unsupportedVersion},
        {"version 3", file(R"("version":3,)" + formats), Kind::unsupportedVersion},
        {"version -1", file(R"("version":-1)"), Kind::unsupportedVersion},
        {"version null", file(R"("version":null)"), Kind::invalidFormat},
        {"version as text", file(R"("version":"1")"), Kind::invalidFormat},
        {"version 1.5", file(R"("version":1.5)"), Kind::invalidFormat},
        {"version true", file(R"("version":true)"), Kind::invalidFormat},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.content), c.expected) << c.what;
    // The user is told about the version here, not about a damaged file.
    EXPECT_EQ(sentenceOf(file(R"("version":3)")), "This rule file requires a different version of Hushmark.");
}

TEST(RulePack, HostileOrDamagedContentIsAnInvalidFile)
{
    const std::string good = ruleFile({rule(1, {u"Fictionex"})}, {"person"});
    // The object is complete and balanced and x is not a member the importer needs, so the 100,000
    // levels of nesting are the only fault.
    std::string deep = R"({"rules":[],"enabled":[],"x":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    // All these faults share one kind and one sentence, whether they arise in the parser, in the
    // members' types or in a rule's fields. The texts with an unwanted isEnabled, mode or id are
    // otherwise complete. The bytes C0 AF are an overlong encoding, which UTF-8 forbids. The last
    // row is as large as a rule file may be.
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not an object", "[" + good + "]"},
        {"text after the object", good + "x"},
        {"rules missing", R"({"enabled":[]})"},
        {"enabled missing", R"({"rules":[]})"},
        {"rules an object", R"({"rules":{},"enabled":[]})"},
        {"enabled a string", R"({"rules":[],"enabled":"person"})"},
        {"unknown category", R"({"rules":[],"enabled":["person","passport"]})"},
        {"isEnabled a number", R"({"rules":[{"id":"00000000-0000-4000-8000-000000000001","aliases":["a"],"mode":"code","replacement":"B","isEnabled":1}],"enabled":[]})"},
        {"unknown mode", R"({"rules":[{"id":"00000000-0000-4000-8000-000000000001","aliases":["a"],"mode":"hide","replacement":"B","isEnabled":true}],"enabled":[]})"},
        {"bad identifier", R"({"rules":[{"id":"1","aliases":["a"],"mode":"code","replacement":"B","isEnabled":true}],"enabled":[]})"},
        {"formats null", R"({"rules":[],"enabled":[],"formats":null})"},
        {"format with unknown kind", R"({"rules":[],"enabled":[],"formats":[{"kind":"x","category":"secret","term":"AB-"}]})"},
        {"invalid UTF-8", "{\"rules\":[{\"id\":\"00000000-0000-4000-8000-000000000001\",\"aliases\":[\"\xC0\xAF\"],"
                          "\"mode\":\"code\",\"replacement\":\"B\",\"isEnabled\":true}],\"enabled\":[]}"},
        {"lone surrogate escape", R"({"rules":[],"enabled":[],"x":"\udc00"})"},
        {"deeply nested", deep},
        {"only brackets", std::string(RulePack::maximumFileBytes, '[')},
    };
    for (const auto& c : cases) {
        try {
            // Merging into valid, non-empty preferences rules out the current rules as the cause
            // of the failure.
            RulePack::mergingContent(c.content, current());
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const RulePack::Failure& f) {
            EXPECT_EQ(f.kind(), Kind::invalidFormat) << c.what;
            EXPECT_STREQ(f.what(), "Choose a valid Hushmark rule file.") << c.what;
        }
    }
}

TEST(RulePack, RuleValidation)
{
    const std::u16string longest(256, u'a');
    // With at most 256 bytes allowed, this text passes a count of characters and fails a count of
    // bytes.
    const std::u16string euros(86, u'\u20ac');  // 258 UTF-8 bytes in 86 characters
    // Each refused row breaks one rule, with one exception: the 65 aliases are also duplicates of
    // each other. The expected invalidRule shows that the size of a rule's alias list is judged
    // before repetition. Duplicates are found after trimming and case folding, so the sharp s in
    // the last row folds to ss and equals STRASSE. A mask takes no text of its own, but its
    // spelled-out form is accepted with spaces around it.
    const struct {
        const char* what;
        std::vector<GlossaryRule> rules;
        std::optional<Kind> expected;
    } cases[] = {
        {"alias of 256 bytes", {rule(1, {longest})}, std::nullopt},
        {"alias of 258 bytes", {rule(1, {euros})}, Kind::invalidRule},
        {"alias with a comma", {rule(1, {u"Roe, Jane"})}, Kind::invalidRule},
        {"alias with a tab", {rule(1, {u"Jane\tRoe"})}, Kind::invalidRule},
        {"alias with a line break", {rule(1, {u"Jane\nRoe"})}, Kind::invalidRule},
        {"alias with a line separator", {rule(1, {u"Jane\u2028Roe"})}, Kind::invalidRule},
        {"alias with a C1 control", {rule(1, {u"Jane\u0085Roe"})}, Kind::invalidRule},
        {"alias of spaces", {rule(1, {u"   "})}, Kind::invalidRule},
        {"no alias", {rule(1, {})}, Kind::invalidRule},
        {"65 aliases", {rule(1, std::vector<std::u16string>(65, u"x"))}, Kind::invalidRule},
        {"replacement of 258 bytes", {rule(1, {u"a"}, ReplacementMode::code, euros)}, Kind::invalidRule},
        {"replacement with a line break", {rule(1, {u"a"}, ReplacementMode::code, u"BL\rUE")}, Kind::invalidRule},
        {"code name of spaces", {rule(1, {u"a"}, ReplacementMode::code, u"  ")}, Kind::invalidRule},
        {"tag without letters", {rule(1, {u"a"}, ReplacementMode::tag, u"#-!")}, Kind::invalidRule},
        {"tag named GLOSSARY", {rule(1, {u"a"}, ReplacementMode::tag, u"glossary")}, std::nullopt},
        {"mask with a text", {rule(1, {u"a"}, ReplacementMode::mask, u"X")}, Kind::invalidRule},
        {"mask spelled out", {rule(1, {u"a"}, ReplacementMode::mask, u" [REDACTED] ")}, std::nullopt},
        {"same id twice", {rule(1, {u"a"}), rule(1, {u"b"})}, Kind::duplicateRule},
        {"alias twice in letter case", {rule(1, {u"Fictionex"}), rule(2, {u"FICTIONEX"})}, Kind::duplicateAlias},
        {"alias twice with spaces", {rule(1, {u"Fictionex", u" Fictionex "})}, Kind::duplicateAlias},
        {"alias twice by case folding", {rule(1, {u"Stra\u00dfe", u"STRASSE"})}, Kind::duplicateAlias},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(ruleFile(c.rules, {})), c.expected) << c.what;

    EXPECT_EQ(sentenceOf(ruleFile({rule(1, {u"a"}), rule(1, {u"b"})}, {})),
              "More than one glossary rule uses the same ID.");
    EXPECT_EQ(sentenceOf(ruleFile({rule(1, {u"a", u"A"})}, {})), "A glossary alias appears more than once.");
    EXPECT_EQ(sentenceOf(ruleFile({rule(1, {u"a,b"})}, {})), "A glossary rule contains an invalid alias or replacement.");
}

// Covers the limits on the whole glossary, which are separate from the 64 aliases allowed per
// rule. The total is judged first: 100,000 aliases in one rule give tooManyRules, whereas 65 in
// one rule give invalidRule in the test above.
TEST(RulePack, Limits)
{
    std::vector<GlossaryRule> many;
    // Runs from 0 to 512, which makes 513 rules. Ids and aliases are all distinct, so that only
    // the number of rules can be at fault.
    for (int i = 0; i < 513; ++i) many.push_back(rule(i, {u"alias " + text::fromUtf8(std::to_string(i))}));
    EXPECT_EQ(failureOf(ruleFile(many, {})), Kind::tooManyRules);
    many.pop_back();
    EXPECT_EQ(failureOf(ruleFile(many, {})), std::nullopt);

    // 64 rules of 64 aliases make 4,096; one alias more is too many.
    std::vector<GlossaryRule> wide;
    for (int i = 0; i < 64; ++i) {
        std::vector<std::u16string> aliases;
        // i * 64 + j numbers the aliases from 0 to 4,095 without repeats: rule 1 starts at a64,
        // right after a63 of rule 0.
        for (int j = 0; j < 64; ++j) aliases.push_back(text::fromUtf8("a" + std::to_string(i * 64 + j)));
        wide.push_back(rule(i, aliases));
    }
    EXPECT_EQ(failureOf(ruleFile(wide, {})), std::nullopt);
    // This makes 65 rules, far below 512, so the refusal must come from the 4,097th alias.
    wide.push_back(rule(99, {u"one more"}));
    EXPECT_EQ(failureOf(ruleFile(wide, {})), Kind::tooManyRules);

    EXPECT_EQ(sentenceOf(ruleFile(wide, {})), "The glossary can contain up to 512 rules and 4,096 aliases.");

    // A huge alias list within 4 MiB fails as a rule, not as a crash.
    EXPECT_EQ(failureOf(ruleFile({rule(1, std::vector<std::u16string>(100'000, u"x"))}, {})), Kind::tooManyRules);
}

TEST(RulePack, DuplicateCategory)
{
    try {
        // The importer has to compare the names itself: collected into a set, the second person
        // would vanish unnoticed.
        RulePack::mergingContent(ruleFile({}, {"person", "email", "person"}), {});
        ADD_FAILURE();
    } catch (const RulePack::Failure& f) {
        EXPECT_EQ(f.kind(), Kind::duplicateCategory);
        EXPECT_STREQ(f.what(), "A detection category appears more than once.");
    }
    // The duplicate category is found before the file's rules are checked.
    EXPECT_EQ(failureOf(ruleFile({rule(1, {u"a,b"})}, {"ip", "ip"})), Kind::duplicateCategory);
}

// Every rule, category and format of the file meets its own twin here. Comparing whole Preferences
// shows that nothing is duplicated, reordered or reset.
TEST(RulePack, ImportingTheCurrentRulesChangesNothing)
{
    const Preferences p = current();
    EXPECT_EQ(RulePack::mergingContent(RulePack::encode(p), p), p);
}

TEST(RulePack, MergeAddsNewRulesTrimmedAndKeepsTheRest)
{
    const Preferences p = current();
    // Neither id 7 nor its aliases occur in current(), so the rule is appended as new. The file's
    // categories are added to the current ones: ip is new, person is there already, and email
    // stays although the file doesn't list it.
    const std::string file = ruleFile({rule(7, {u"  Northpass  ", u"NP "}, ReplacementMode::code, u" GREEN ", false)},
                                      {"ip", "person"}, formatsMember({prefix(u"AZ-", Category::secret)}));
    const Preferences merged = RulePack::mergingContent(file, p);

    Preferences expected = p;
    // Spaces go from the aliases and the replacement alike, while the inner state, here switched
    // off, is taken over from the file.
    expected.rules.push_back(rule(7, {u"Northpass", u"NP"}, ReplacementMode::code, u"GREEN", false));
    expected.enabled.insert(Category::ip);
    expected.formats.push_back(prefix(u"AZ-", Category::secret));
    EXPECT_EQ(merged, expected);  // strict and allowlist stay; no category is switched off
}

// A file rule that matches a current one never replaces it. Only aliases that the current rule
// lacks are appended, in the file's order, and the current id and spelling stay.
TEST(RulePack, MatchedRuleGainsOnlyMissingAliases)
{
    const Preferences p = current();
    // Found by an alias (another id), then by its id (no shared alias).
    const std::string file =
        ruleFile({rule(8, {u" fnx", u"Fictionex Holdings ", u"FNX Group"}, ReplacementMode::code, u" BLUE "),
                  rule(2, {u"Lark"}, ReplacementMode::tag, u"project-lark!")},
                 {});
    const Preferences merged = RulePack::mergingContent(file, p);
    EXPECT_EQ(merged.rules.size(), 3u);
    // Id 8 is unknown, but " fnx" trims and folds to FNX, so the rule joins rule 1 and its own id
    // is dropped. " BLUE " equals BLUE once trimmed, so there is no conflict.
    EXPECT_EQ(merged.rules[0], rule(1, {u"Fictionex", u"FNX", u"Fictionex Holdings", u"FNX Group"}));
    // The tag project-lark! counts as equal to Project Lark, since tags are compared without
    // regard to letter case and punctuation.
    EXPECT_EQ(merged.rules[1],
              rule(2, {u"Project Lark", u"Lark"}, ReplacementMode::tag, u"Project Lark"));  // replacement kept
}

// A file rule may join a current rule only if mode, state and replacement agree and the match is
// unambiguous. All these rules are valid in themselves, so only the comparison with the current
// ones can refuse them.
TEST(RulePack, Conflicts)
{
    const Preferences p = current();
    // Code names are compared by exact letter case, so Blue conflicts with BLUE, while a tag needs
    // a real difference such as the added s. In the ambiguous rows a rule points at two current
    // rules at once, as FNX belongs to rule 1 and Project Lark to rule 2, or two file rules claim
    // the same one.
    const struct {
        const char* what;
        std::vector<GlossaryRule> rules;
    } cases[] = {
        {"same id, another mode", {rule(1, {u"Fictionex"}, ReplacementMode::tag, u"BLUE")}},
        {"same alias, switched off", {rule(9, {u"FNX"}, ReplacementMode::code, u"BLUE", false)}},
        {"code name in another letter case", {rule(9, {u"FNX"}, ReplacementMode::code, u"Blue")}},
        {"another tag label", {rule(2, {u"Lark"}, ReplacementMode::tag, u"Project Larks")}},
        {"aliases of two current rules", {rule(9, {u"FNX", u"Project Lark"})}},
        {"id of one rule, alias of another", {rule(1, {u"Jane Roe"})}},
        {"two file rules on one current rule", {rule(9, {u"Fictionex"}), rule(10, {u"FNX"})}},
    };
    for (const auto& c : cases) {
        try {
            RulePack::mergingContent(ruleFile(c.rules, {}), p);
            ADD_FAILURE() << c.what << " merged";
        } catch (const RulePack::Failure& f) {
            EXPECT_EQ(f.kind(), Kind::conflict) << c.what;
        }
    }
    EXPECT_EQ(sentenceOf(ruleFile(cases[0].rules, {}), p), "The imported glossary conflicts with an existing rule.");
}

TEST(RulePack, MergedListsMustStayWithinLimits)
{
    Preferences p;
    std::vector<std::u16string> aliases;
    for (int i = 0; i < 64; ++i) aliases.push_back(text::fromUtf8("a" + std::to_string(i)));
    p.rules = {rule(1, aliases)};
    // The file's rule is fine by itself. a0 is known already, and the other alias would be the
    // 65th of the merged rule, so the limits have to be checked again after merging.
    EXPECT_EQ(failureOf(ruleFile({rule(1, {u"a0", u"one too many"})}, {}), p), Kind::invalidRule);

    // The current rules must pass the same checks.
    Preferences broken;
    // The comma makes this alias invalid. Even an empty file must not be merged into such
    // preferences.
    broken.rules = {rule(1, {u"Roe, Jane"})};
    EXPECT_EQ(failureOf(ruleFile({}, {}), broken), Kind::invalidRule);
    // The file's own faults are reported before those of the current rules.
    EXPECT_EQ(failureOf(ruleFile({rule(5, {u"a"}), rule(5, {u"b"})}, {}), broken), Kind::duplicateRule);
}

TEST(RulePack, Formats)
{
    const Preferences p = current();  // holds the prefix CASE- for identifiers
    // Terms are compared without regard to letter case, and the current spelling CASE- wins, as
    // the result equals p.
    EXPECT_EQ(RulePack::mergingContent(ruleFile({}, {}, formatsMember({prefix(u"case-")})), p), p);

    std::vector<CustomFormat> many;
    // 64 formats are allowed, but together with the current CASE- they make 65, so this list fails
    // only after the merge.
    for (int i = 0; i < 64; ++i) many.push_back(prefix(text::fromUtf8("P" + std::to_string(i) + "-")));
    // The term AZ lacks the hyphen that AZ- has, and a prefix for person is refused even though
    // its term is valid. Two spellings of one term within the file are an error, unlike a term
    // that repeats a current format.
    const struct {
        const char* what;
        std::vector<CustomFormat> formats;
    } refused[] = {
        {"an invalid format", {prefix(u"AZ")}},
        {"a format of another category", {prefix(u"AZ-", Category::person)}},
        {"a duplicate in the file", {prefix(u"AZ-"), prefix(u"az-")}},
        {"over 64 after the merge", many},
    };
    for (const auto& c : refused) {
        try {
            RulePack::mergingContent(ruleFile({}, {}, formatsMember(c.formats)), p);
            ADD_FAILURE() << c.what << " merged";
        } catch (const RulePack::Failure& f) {
            EXPECT_EQ(f.kind(), Kind::invalidFormatRule) << c.what;
            EXPECT_STREQ(f.what(), "Use up to 64 distinct, valid custom formats.");
        }
    }
}

TEST(RulePack, ExportWritesSortedPrettyJson)
{
    // The expected text fixes every byte: members and categories sorted by name, two spaces of
    // indent and a final line break. Rule text is exported as stored, with its outer spaces and an
    // unescaped slash; trimming is left to the import. strict and allowlist must not appear at
    // all.
    Preferences p;
    p.strict = true;
    p.allowlist = {u"never exported"};
    p.rules = {rule(1, {u" Fictionex "}, ReplacementMode::code, u"BLUE/1 ")};
    // Deliberately not in alphabetical order, so the sorted list in the output is the encoder's
    // work.
    p.enabled = {Category::url, Category::address, Category::person, Category::amount};
    EXPECT_EQ(RulePack::encode(p), R"({
  "enabled": [
    "address",
    "amount",
    "person",
    "url"
  ],
  "rules": [
    {
      "aliases": [
        " Fictionex "
      ],
      "id": "00000000-0000-4000-8000-000000000001",
      "isEnabled": true,
      "mode": "code",
      "replacement": "BLUE/1 "
    }
  ],
  "version": 1
}
)");

    // A single custom format is enough to raise the version from 1 to 2, matching what the import
    // demands.
    p.formats = {prefix(u"ZZ-"), prefix(u"AA-")};
    const Json withFormats = EngineJson::parse(RulePack::encode(p));
    EXPECT_EQ(withFormats["version"], 2);
    EXPECT_EQ(withFormats["formats"][0]["term"], "ZZ-");  // the user's order
    // Parsed members keep the order of the text, so this does check the sorting in the file.
    std::vector<std::string> keys;
    for (const auto& [key, _] : withFormats.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "formats", "rules", "version"}));
}

TEST(RulePack, ExportThenImportRoundTrips)
{
    const Preferences p = current();
    TemporaryFolder folder;
    RulePack::exportTo(p, folder / "Company.hushmark");
    // Starts from bare preferences, so all rules, formats and categories found afterwards came out
    // of the file. strict and allowlist keep their empty state because an export does not carry
    // them.
    Preferences empty;
    const Preferences imported = RulePack::merging(folder / "Company.hushmark", empty);
    EXPECT_EQ(imported.rules, p.rules);
    EXPECT_EQ(imported.formats, p.formats);
    EXPECT_EQ(imported.enabled, p.enabled);
    EXPECT_FALSE(imported.strict);
    EXPECT_TRUE(imported.allowlist.empty());
}

TEST(RulePack, ExportRefusesWhatItCouldNotReadBack)
{
    TemporaryFolder folder;
    Preferences p = current();
    EXPECT_THROW(RulePack::exportTo(p, folder / "Company.txt"), RulePack::Failure);
    // The comma makes a rule that the import would refuse; the export has to fail with the same
    // kind and sentence.
    p.rules[0].aliases.push_back(u"Roe, Jane");
    try {
        RulePack::exportTo(p, folder / "Company.hushmark");
        ADD_FAILURE();
    } catch (const RulePack::Failure& f) {
        EXPECT_EQ(f.kind(), Kind::invalidRule);
        EXPECT_STREQ(f.what(), "A glossary rule contains an invalid alias or replacement.");
    }
    // Back to valid preferences, so that the next failure is due to the format alone: case-
    // repeats CASE- in other letters.
    p = current();
    p.formats.push_back(prefix(u"case-"));
    EXPECT_THROW(RulePack::exportTo(p, folder / "Company.hushmark"), RulePack::Failure);
    // The checks come before any writing: neither a target nor a temporary file may appear.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(RulePack, ExportReplacesAtomicallyWithDefaultPermissions)
{
    TemporaryFolder folder;
    const auto target = folder / "Company.hushmark";
    writeFile(target, "old");
    ::chmod(target.c_str(), 0600);
    // A fixed umask makes the result predictable: 0666 without the bits of 022 is 0644. The 0600
    // of the replaced file must not carry over, because an exported file is meant to be shared.
    const mode_t previous = ::umask(022);
    RulePack::exportTo(current(), target);
    ::umask(previous);
    EXPECT_EQ(testing::permissionsOf(target), 0644u);
    EXPECT_EQ(readFile(target), RulePack::encode(current()));
    // A single entry means that the old file was replaced and no temporary file was left beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

} // namespace
} // namespace hushmark
