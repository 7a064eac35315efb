/*
 * Loads and saves the user's preferences as one JSON file. Loading reads the bytes, parses them
 * and lets decodeJson build the preferences and switch on categories that older schemas lacked; a
 * missing file gives the defaults instead. Saving creates the missing folders, encodes everything
 * with the current schema number and replaces the file atomically. That number decides on the next
 * load whether categories are added, so encode and decodeJson must change together.
 */
#include "core/settings/SettingsFile.h"

#include "core/files/FileSystem.h"
#include "core/settings/EngineJson.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace hushmark {

namespace {

// Marked noreturn because readIfPresent ends its handler with this call and returns nothing after
// it.
[[noreturn]] void failReading(int error, const std::filesystem::path& file)
{
    throw SettingsFileError(FileSystem::fileSentence(file, "couldn\u2019t be read") + ": " + std::strerror(error) + ".");
}

// Reads the whole file; none when it does not exist. Only a missing file counts as
// missing: a file that exists but cannot be read must pause protection, not be
// silently replaced by the defaults at the next save.
std::optional<std::string> readIfPresent(const std::filesystem::path& file)
{
    try {
        return FileSystem::readRegularFile(file, FileSystem::unlimited);
    } catch (const FileSystem::ReadFailure& failure) {
        // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist there
        // either.
        if (failure.kind() == FileSystem::ReadFailure::Kind::system &&
            (failure.error() == ENOENT || failure.error() == ENOTDIR))
            return std::nullopt;
        failReading(failure.error(), file);
    }
}

// Creates the missing folders top down, each 0700 whatever the umask; folders that
// already exist keep their permissions.
void createPrivateFolders(const std::filesystem::path& folder, const std::filesystem::path& file)
{
    // Always throws. The message names the settings file rather than the folder that failed.
    auto fail = [&](int error) {
        throw FileSystem::fileError(error, file, "couldn\u2019t be saved");
    };
    std::vector<std::filesystem::path> missing;
    // Walks upwards until a folder exists. With only /home/u present, /home/u/a/b collects b and
    // then a, and the reverse loop below creates a before b.
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat info {};
        if (::stat(p.c_str(), &info) == 0) break;
        // Only ENOENT means the folder can be created; a denied or otherwise failed lookup ends
        // the save.
        if (errno != ENOENT) fail(errno);
        missing.push_back(p);
        // The root is its own parent, so without this check the walk could loop forever.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const int error = FileSystem::makePrivateFolder(*it);
        if (error == EEXIST) continue;  // created meanwhile by someone else: theirs
        if (error != 0) fail(error);
    }
}

Preferences decodeJson(const Json& root)
{
    using namespace EngineJson;
    if (!root.is_object()) throw JsonDecodeError("The settings are not a JSON object");

    Preferences p;
    // An absent or null "strict" keeps the value of a fresh Preferences. "rules" and "enabled"
    // have no such fallback and must be present.
    if (const Json* strict = optionalMember(root, "strict")) p.strict = decodeBool(*strict);

    const Json& rules = require(root, "rules");
    if (!rules.is_array()) throw JsonDecodeError("\"rules\" is not an array");
    for (const auto& rule : rules) p.rules.push_back(decodeRule(rule));

    const Json& enabled = require(root, "enabled");
    if (!enabled.is_array()) throw JsonDecodeError("\"enabled\" is not an array");
    // Inserting into a set accepts a repeated category, which a rule file may not contain.
    for (const auto& category : enabled) p.enabled.insert(decodeCategory(category));

    if (const Json* formats = optionalMember(root, "formats")) {
        if (!formats->is_array()) throw JsonDecodeError("\"formats\" is not an array");
        for (const auto& format : *formats) p.formats.push_back(decodeFormat(format));
        if (!CustomFormat::validSet(p.formats)) throw JsonDecodeError("Invalid formats");
    }

    if (const Json* allowlist = optionalMember(root, "allowlist")) p.allowlist = decodeTexts(*allowlist);

    // Older files predate some categories; a user who had everything on gets the new
    // ones on too. A "schema" that is not a whole number counts as no schema.
    auto member = root.find("schema");
    auto schema = member != root.end() ? wholeNumber(*member) : std::nullopt;
    // The schema number alone decides. None adds four categories, 1 or 2 adds only amount, and
    // from 3 on the list is taken as it stands, so an amount switched off under schema 5 stays
    // off.
    if (!schema) {
        for (Category c : {Category::organization, Category::secret, Category::ip, Category::amount})
            p.enabled.insert(c);
    } else if (*schema < 3) {
        p.enabled.insert(Category::amount);
    }
    return p;
}

} // namespace

namespace SettingsFile {

Preferences decode(std::string_view bytes)
{
    try {
        // Parse and decode errors both leave as SettingsFileError, so callers handle one type.
        return decodeJson(EngineJson::parse(bytes));
    } catch (const JsonDecodeError& e) {
        throw SettingsFileError(e.what());
    } catch (const nlohmann::json::exception& e) {
        throw SettingsFileError(e.what());
    }
}

std::string encode(const Preferences& preferences)
{
    Json out = Json::object();
    out["strict"] = preferences.strict;
    // Without this number the next load would treat the file as one with no schema and switch
    // categories back on.
    out["schema"] = schema;
    Json jsonRules = Json::array();
    for (const auto& rule : preferences.rules) jsonRules.push_back(EngineJson::encode(rule));
    out["rules"] = std::move(jsonRules);
    Json jsonEnabled = Json::array();
    for (Category c : preferences.enabled.members()) jsonEnabled.push_back(EngineJson::encode(c));
    out["enabled"] = std::move(jsonEnabled);
    Json jsonFormats = Json::array();
    for (const auto& format : preferences.formats) jsonFormats.push_back(EngineJson::encode(format));
    out["formats"] = std::move(jsonFormats);
    Json jsonAllowlist = Json::array();
    for (const auto& entry : preferences.allowlist) jsonAllowlist.push_back(EngineJson::encodeText(entry));
    out["allowlist"] = std::move(jsonAllowlist);
    return out.dump();
}

Preferences load(const std::filesystem::path& file)
{
    std::optional<std::string> bytes = readIfPresent(file);
    // Only a missing file gives the defaults. An empty file has bytes to decode, fails as JSON and
    // throws.
    if (!bytes) return Preferences::defaults();
    return decode(*bytes);
}

void save(const Preferences& preferences, const std::filesystem::path& file,
          const AtomicFile::BeforeReplace& beforeReplace)
{
    // The folders must exist before the atomic write. If a later step fails, folders already
    // created remain.
    createPrivateFolders(file.parent_path(), file);
    AtomicFile::write(file, encode(preferences), AtomicFile::Permissions::ownerOnly, beforeReplace);
}

} // namespace SettingsFile

std::filesystem::path settingsFilePath()
{
    std::filesystem::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The null test must come first, since getenv returns null for an unset variable. An empty
    // value counts as unset.
    if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        std::string homeFolder = home ? home : "";
        if (homeFolder.empty()) {
            struct passwd entry {};
            struct passwd* found = nullptr;
            char buffer[4096];
            // getpwuid_r can return 0 and still find no entry, so found is tested as well. An
            // entry too large for the buffer gives an error and counts as no home folder.
            if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found &&
                found->pw_dir)
                homeFolder = found->pw_dir;
        }
        if (homeFolder.empty()) throw SettingsFileError("No home folder for the settings file.");
        base = std::filesystem::path(homeFolder) / ".local" / "share";
    }
    return base / "Quarn" / "Glossary.json";
}

} // namespace hushmark
