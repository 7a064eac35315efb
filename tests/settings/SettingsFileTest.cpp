/*
 * These tests pin how preferences are stored in the user's settings file: decoding and migrating
 * older schemas, defaults, saving with private permissions, and where the file lives. Decoding
 * works on plain strings, while loading and saving run in a temporary folder that also stands in
 * for the data folder through XDG_DATA_HOME. Small guard classes restore process-wide state, the
 * umask and environment variables, when a test ends, including when it ends early. Failed reads
 * surface as SettingsFileError and failed writes as std::system_error.
 */
#include "core/settings/SettingsFile.h"

#include "core/settings/EngineJson.h"
#include "core/settings/RulePack.h"
#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <system_error>

namespace hushmark {
namespace {

using testing::TemporaryFolder;
using testing::permissionsOf;
using testing::readFile;
using testing::writeFile;

const char* const kRule =
    R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","aliases":["Fictionex"],"mode":"code","replacement":"BLUE","isEnabled":true})";

// Wraps the members into an object that already holds one valid rule. Pass at least one member and
// no leading comma, as the comma after rules is always written.
std::string settings(const std::string& members)
{
    return std::string(R"({"rules":[)") + kRule + "]," + members + "}";
}

// Keeps the process umask as the test found it.
class Umask {
public:
    // umask sets the new mask and returns the old one in a single call, which is the only way it
    // reports the old value.
    explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
    ~Umask() { ::umask(previous_); }

private:
    mode_t previous_;
};

// Sets an environment variable for one test and puts the old value back.
class Environment {
public:
    Environment(const char* name, const char* value) : name_(name)
    {
        // Copied into a string at once, because the pointer from getenv may become invalid when
        // the variable is changed. An empty previous_ means unset, which is not the same as set to
        // an empty text.
        if (const char* old = std::getenv(name)) previous_ = old;
        set(value);
    }
    ~Environment()
    {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A null value removes the variable. It may be called repeatedly; previous_ is recorded only
    // at construction, so the destructor still restores what was there before the test.
    void set(const char* value)
    {
        if (value) ::setenv(name_, value, 1);
        else ::unsetenv(name_);
    }

private:
    // Not a copy, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> previous_;
};

// The order of the members matters: dataHome and file are initialized from folder, so folder must
// come first. Destruction runs in reverse and restores the variable before the folder object goes.
class PreferencesFile : public ::testing::Test {
protected:
    TemporaryFolder folder;
    Environment dataHome{"XDG_DATA_HOME", folder.path().c_str()};
    std::filesystem::path file = folder / "Quarn" / "Glossary.json";
};

// Older files get the categories introduced after them. Without a usable schema number these are
// organization, secret, ip and amount; up to schema 2 it is amount alone; from schema 3 on the
// list stays as the user left it.
TEST(Preferences, SchemaMigration)
{
    const CategorySet older = {Category::person, Category::email, Category::phone, Category::address};
    const std::string olderList = R"("enabled":["person","email","phone","address"])";
    const CategorySet added = {Category::person, Category::email, Category::phone, Category::address,
                               Category::organization, Category::secret, Category::ip, Category::amount};
    const CategorySet schema2 = {Category::person, Category::email, Category::phone, Category::address,
                                 Category::amount};
    // A schema that is null, a string, a Boolean or a fraction counts as absent, so 4.5 is not
    // rounded to 4. 5.0 is a whole number and counts as 5. Zero and negative numbers are handled
    // like schema 2, and 9 like the current 5.
    const struct {
        const char* what;
        std::string json;
        CategorySet expected;
    } cases[] = {
        {"no schema", settings(olderList), added},
        {"null schema", settings(olderList + R"(,"schema":null)"), added},
        {"schema as a string", settings(olderList + R"(,"schema":"5")"), added},
        {"schema as a Boolean", settings(olderList + R"(,"schema":true)"), added},
        {"schema with a fraction", settings(olderList + R"(,"schema":4.5)"), added},
        {"schema 2", settings(olderList + R"(,"schema":2)"), schema2},
        {"schema 0", settings(olderList + R"(,"schema":0)"), schema2},
        {"negative schema", settings(olderList + R"(,"schema":-7)"), schema2},
        {"schema 3", settings(olderList + R"(,"schema":3)"), older},
        {"schema 5", settings(olderList + R"(,"schema":5)"), older},
        {"schema 5.0", settings(olderList + R"(,"schema":5.0)"), older},
        {"a future schema", settings(olderList + R"(,"schema":9)"), older},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsFile::decode(c.json).enabled, c.expected) << c.what;
}

TEST(Preferences, OldestFileTakesDefaultsForMissingMembers)
{
    const Preferences p = SettingsFile::decode(settings(R"("enabled":["person"])"));
    EXPECT_FALSE(p.strict);
    EXPECT_TRUE(p.formats.empty());
    EXPECT_TRUE(p.allowlist.empty());
    ASSERT_EQ(p.rules.size(), 1u);
    EXPECT_EQ(p.rules[0].replacement, u"BLUE");

    // Null optional members are as good as absent; unknown members are ignored.
    const Preferences nulls = SettingsFile::decode(
        settings(R"("enabled":["person"],"schema":5,"strict":null,"formats":null,"allowlist":null,"extra":[1,{}])"));
    // The members are strict, rules, enabled, formats and allowlist, in this order. With schema 5
    // no category is added to person.
    EXPECT_EQ(nulls, (Preferences{false, p.rules, {Category::person}, {}, {}}));
}

TEST(Preferences, CurrentSchemaLoadsExactlyAsWritten)
{
    // The repeated iban is simply collapsed into the set here, whereas a shared rule file with a
    // repeated category is refused.
    const std::string json = settings(
        R"("schema":5,"strict":true,"enabled":["iban","person","iban"],)"
        R"("formats":[{"kind":"prefix","category":"identifier","term":"CASE-"},{"kind":"field","category":"secret","term":"api key"}],)"
        R"("allowlist":["Berlin","M\u00fcller"])");
    const Preferences p = SettingsFile::decode(json);
    EXPECT_TRUE(p.strict);
    EXPECT_EQ(p.enabled, (CategorySet{Category::person, Category::iban}));
    EXPECT_EQ(p.formats, (std::vector<CustomFormat>{{CustomFormat::Kind::prefix, Category::identifier, u"CASE-"},
                                                    {CustomFormat::Kind::field, Category::secret, u"api key"}}));
    EXPECT_EQ(p.allowlist, (std::vector<std::u16string>{u"Berlin", u"M\u00fcller"}));
}

TEST(Preferences, DecodingFailures)
{
    std::string formats65 = R"("formats":[)";
    // Builds 65 distinct valid terms by repeating a letter: 0 gives PA-, 26 gives PAA- and 64
    // gives PMMM-. The number of formats is thus the only fault.
    for (int i = 0; i < 65; ++i)
        formats65 += std::string(i ? "," : "") + R"({"kind":"prefix","category":"identifier","term":"P)" +
                     std::string(size_t(i / 26 + 1), char('A' + i % 26)) + R"(-"})";
    formats65 += "]";
    const std::string enabled = R"("enabled":["person"])";
    // Parser errors and wrong shapes both have to arrive as SettingsFileError, so a caller needs
    // to catch just one type. The rows built on enabled are valid up to the member that follows
    // it.
    const struct {
        const char* what;
        std::string json;
    } cases[] = {
        {"malformed JSON", R"({"rules":[],"enabled":[)"},
        {"not an object", R"([{"rules":[],"enabled":[]}])"},
        {"no rules", R"({"enabled":["person"]})"},
        {"no enabled", settings(R"("schema":5)")},
        {"rules null", R"({"rules":null,"enabled":[]})"},
        {"a rule without isEnabled",
         R"({"rules":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","aliases":[],"mode":"code","replacement":""}],"enabled":[]})"},
        {"an unknown category", settings(R"("enabled":["person","foo"])")},
        {"a category in capitals", settings(R"("enabled":["Person"])")},
        {"strict as a number", settings(enabled + R"(,"strict":1)")},
        {"allowlist of numbers", settings(enabled + R"(,"allowlist":[1])")},
        {"a format with an unknown kind", settings(enabled + R"(,"formats":[{"kind":"suffix","category":"identifier","term":"CASE-"}])")},
        {"too deeply nested", settings(enabled + R"(,"extra":)" + std::string(600, '[') + std::string(600, ']'))},
        {"invalid UTF-8", settings(enabled + ",\"allowlist\":[\"\xff\"]")},
    };
    for (const auto& c : cases) EXPECT_THROW(SettingsFile::decode(c.json), SettingsFileError) << c.what;

    // These are well-formed and decode member by member, but break a rule of the list as a whole
    // or of a format's validity: 65 entries, one term in two letter cases, and a prefix for
    // person. They have a message of their own.
    const std::string invalidFormats[] = {
        settings(enabled + "," + formats65),
        settings(enabled + R"(,"formats":[{"kind":"prefix","category":"identifier","term":"CASE-"},)"
                           R"({"kind":"prefix","category":"identifier","term":"case-"}])"),
        settings(enabled + R"(,"formats":[{"kind":"prefix","category":"person","term":"CASE-"}])"),
    };
    for (const auto& json : invalidFormats) {
        try {
            SettingsFile::decode(json);
            ADD_FAILURE() << "decoded " << json.substr(0, 200);
        } catch (const SettingsFileError& e) {
            EXPECT_STREQ(e.what(), "Invalid formats");
        }
    }
}

TEST(Preferences, DefaultsHoldOneSampleRuleWithANewIdentifierEachTime)
{
    const Preferences a = Preferences::defaults();
    const Preferences b = Preferences::defaults();
    EXPECT_FALSE(a.strict);
    EXPECT_EQ(a.enabled, CategorySet::all());
    EXPECT_TRUE(a.formats.empty());
    EXPECT_TRUE(a.allowlist.empty());
    ASSERT_EQ(a.rules.size(), 1u);
    EXPECT_EQ(a.rules[0].aliases.size(), 7u);
    EXPECT_EQ(a.rules[0].mode, ReplacementMode::code);
    EXPECT_EQ(a.rules[0].replacement, u"BLUE");
    EXPECT_TRUE(a.rules[0].isEnabled);
    // A fixed identifier in the sample would be shared by all users, and their rules would then
    // match by id on import.
    EXPECT_NE(a.rules[0].id, b.rules[0].id);
    EXPECT_NE(a, b);
    // The sample must survive the user's first export.
    EXPECT_NO_THROW(RulePack::encode(a));
}

TEST_F(PreferencesFile, MissingFileLoadsFreshDefaultsAndWritesNothing)
{
    const Preferences a = SettingsFile::load(file);
    const Preferences b = SettingsFile::load(file);
    EXPECT_EQ(a.enabled, CategorySet::all());
    ASSERT_EQ(a.rules.size(), 1u);
    ASSERT_EQ(b.rules.size(), 1u);
    EXPECT_NE(a.rules[0].id, b.rules[0].id);
    // Loading must not even create the folder; only a save does.
    EXPECT_FALSE(std::filesystem::exists(folder / "Quarn"));

    // A path running through a regular file is missing too (ENOTDIR).
    writeFile(folder / "plain", "x");
    EXPECT_EQ(SettingsFile::load(folder / "plain" / "Glossary.json").rules.size(), 1u);
}

TEST_F(PreferencesFile, UnreadableOrDamagedFileThrows)
{
    // This creates a directory at the file's own path. It exists but can't be read as a file, so
    // it must not be mistaken for a missing one and answered with defaults.
    std::filesystem::create_directories(file);  // a folder where the file should be
    EXPECT_THROW(SettingsFile::load(file), SettingsFileError);

    const std::filesystem::path damaged = folder / "Damaged.json";
    writeFile(damaged, R"({"rules":[],"enabled":["person")");
    EXPECT_THROW(SettingsFile::load(damaged), SettingsFileError);
    EXPECT_EQ(readFile(damaged), R"({"rules":[],"enabled":["person")");  // left untouched
}

TEST_F(PreferencesFile, SaveWritesCompactCurrentSchema)
{
    // The categories are given in reverse, and the identifier below in lower case. The output
    // shows the set's own order, person before email, and upper-case hex digits.
    Preferences p{true, {}, {Category::email, Category::person}, {}, {u"a/b"}};
    p.rules.push_back(GlossaryRule{*Uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964ff"), {u"Fictionex"},
                                   ReplacementMode::mask, u"", false});
    SettingsFile::save(p, file);
    // Compares the exact bytes, which fixes the member order, the compact form, the current schema
    // number, and that empty lists are written instead of left out.
    EXPECT_EQ(readFile(file),
              R"({"strict":true,"schema":5,"rules":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF",)"
              R"("aliases":["Fictionex"],"mode":"mask","replacement":"","isEnabled":false}],)"
              R"("enabled":["person","email"],"formats":[],"allowlist":["a/b"]})");
}

TEST_F(PreferencesFile, SaveAndLoadRoundTripNonAsciiText)
{
    Preferences p = Preferences::defaults();
    p.strict = true;
    p.enabled = {Category::amount, Category::url};
    // The aliases cover accented, Chinese and Arabic text, a character outside the 16-bit range
    // and an e with a combining accent, which must not be merged into one character. The quotes
    // and the backslash in the replacement need escaping in JSON.
    p.rules.push_back(GlossaryRule{Uuid::random(),
                                   {u"J\u00fcrgen Stra\u00dfe", u"\u5c71\u7530\u592a\u90ce", u"\U0001F680 Rocket",
                                    u"\u0639\u0644\u064a", u"e\u0301lan"},
                                   ReplacementMode::tag, u"Kund\u00e9 \"A\"\\", true});
    p.formats = {{CustomFormat::Kind::field, Category::secret, u"Schl\u00fcssel"},
                 {CustomFormat::Kind::prefix, Category::identifier, u"AZ-"}};
    // The empty entry has to survive too: the allowlist is stored as it is, without filtering.
    p.allowlist = {u"\u00c5ngstr\u00f6m", u""};
    SettingsFile::save(p, file);
    EXPECT_EQ(SettingsFile::load(file), p);
}

TEST_F(PreferencesFile, SavePermissions)
{
    // Whatever the umask takes away or leaves, the code alone sets the permissions.
    for (mode_t mask : {mode_t(0), mode_t(0277)}) {
        // Lives for one round of the loop, so the original mask is back before the next one. Mask
        // 0 would leave wide permissions in place, while 0277 would cut a 0700 folder to 0500 and
        // a 0600 file to 0400.
        Umask umask(mask);
        // The mask appears in decimal, so 0277 gives umask191. The differing names make each round
        // create all its folders anew.
        const std::filesystem::path top = folder / ("umask" + std::to_string(mask));
        const std::filesystem::path nested = top / "b" / "Quarn" / "Glossary.json";
        SettingsFile::save(Preferences::defaults(), nested);
        EXPECT_EQ(permissionsOf(nested), 0600u) << mask;
        EXPECT_EQ(permissionsOf(top), 0700u) << mask;
        EXPECT_EQ(permissionsOf(top / "b"), 0700u) << mask;
        EXPECT_EQ(permissionsOf(nested.parent_path()), 0700u) << mask;
    }

    // A file with wider permissions is replaced by a 0600 one; an existing folder keeps
    // its own permissions.
    const std::filesystem::path shared = folder / "shared";
    // The chmod calls after creating the folder and the file make the starting permissions
    // independent of the umask in force.
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 0755);
    writeFile(shared / "Glossary.json", "{}");
    ::chmod((shared / "Glossary.json").c_str(), 0644);
    SettingsFile::save(Preferences::defaults(), shared / "Glossary.json");
    EXPECT_EQ(permissionsOf(shared / "Glossary.json"), 0600u);
    EXPECT_EQ(permissionsOf(shared), 0755u);
}

TEST_F(PreferencesFile, InterruptedSaveLeavesTheOldFileWhole)
{
    const Preferences before = Preferences::defaults();
    SettingsFile::save(before, file);
    const std::string oldBytes = readFile(file);

    Preferences after = before;
    after.allowlist.push_back(u"new");
    // A type local to this test, so no error of the save itself can satisfy the EXPECT_THROW
    // below.
    struct Interrupted {};
    bool called = false;
    // The callback runs once the temporary file is written and before it is renamed over the
    // target; throwing there imitates a save that stops halfway. The temporary file has to be in
    // the target's folder, since a rename can't cross file systems.
    EXPECT_THROW(SettingsFile::save(after, file,
                            [&](const std::filesystem::path& temporary) {
                                called = true;
                                // Complete and private before it can take the target's place.
                                EXPECT_EQ(temporary.parent_path(), file.parent_path());
                                EXPECT_EQ(readFile(temporary), SettingsFile::encode(after));
                                EXPECT_EQ(permissionsOf(temporary), 0600u);
                                EXPECT_EQ(readFile(file), oldBytes);
                                throw Interrupted{};
                            }),
                 Interrupted);
    EXPECT_TRUE(called);
    EXPECT_EQ(readFile(file), oldBytes);
    EXPECT_EQ(SettingsFile::load(file), before);
    // No temporary file is left behind.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        names.insert(entry.path().filename().string());
    // Compares the whole listing, so a leftover is caught whatever its name.
    EXPECT_EQ(names, std::set<std::string>{"Glossary.json"});
}

TEST_F(PreferencesFile, FailedSaveThrowsAndLeavesNothingBehind)
{
    std::filesystem::create_directories(file);  // the rename cannot replace a folder
    EXPECT_THROW(SettingsFile::save(Preferences::defaults(), file), std::system_error);
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // The one entry is the folder placed there above, so the temporary file was removed after the
    // failed rename.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    // A file where a folder should be.
    writeFile(folder / "blocker", "x");
    EXPECT_THROW(SettingsFile::save(Preferences::defaults(), folder / "blocker" / "Quarn" / "Glossary.json"), std::system_error);
}

TEST_F(PreferencesFile, SettingsFileLocation)
{
    EXPECT_EQ(settingsFilePath(), folder.path() / "Quarn" / "Glossary.json");

    // An unset, empty or relative XDG_DATA_HOME falls back to the home folder's.
    Environment home("HOME", folder.path().c_str());
    // The cast gives all three entries the same type, without which the list's element type could
    // not be deduced. Null stands for an unset variable, which is a different case from an empty
    // one.
    for (const char* value : {"", "relative/data", static_cast<const char*>(nullptr)}) {
        // Changes the fixture's own guard, which still restores the value from before the test.
        dataHome.set(value);
        EXPECT_EQ(settingsFilePath(), folder.path() / ".local" / "share" / "Quarn" / "Glossary.json")
            << (value ? value : "unset");
    }
}

} // namespace
} // namespace hushmark
