#include "engine/Preferences.h"

#include "engine/EngineJson.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace hushmark {

namespace {

std::string quotedName(const std::filesystem::path& file)
{
    return "\u201C" + file.filename().string() + "\u201D";
}

[[noreturn]] void failReading(int error, const std::filesystem::path& file)
{
    throw SettingsFileError(quotedName(file) + " couldn\u2019t be read: " + std::strerror(error) + ".");
}

// Reads the whole file; none when it does not exist. Only a missing file counts as
// missing: a file that exists but cannot be read must pause protection, not be
// silently replaced by the defaults at the next save.
std::optional<std::string> readIfPresent(const std::filesystem::path& file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        failReading(errno, file);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) failReading(errno, file);
    if (S_ISDIR(info.st_mode)) failReading(EISDIR, file);
    if (!S_ISREG(info.st_mode)) failReading(EINVAL, file);

    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            failReading(errno, file);
        }
        if (n == 0) break;
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

// Creates the missing folders top down, each 0700 whatever the umask; folders that
// already exist keep their permissions.
void createPrivateFolders(const std::filesystem::path& folder, const std::filesystem::path& file)
{
    auto fail = [&](int error) {
        throw std::system_error(error, std::generic_category(),
                                quotedName(file) + " couldn\u2019t be saved");
    };
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat info {};
        if (::stat(p.c_str(), &info) == 0) break;
        if (errno != ENOENT) fail(errno);
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;  // created meanwhile by someone else: theirs
            fail(errno);
        }
        if (::chmod(it->c_str(), 0700) != 0) fail(errno);
    }
}

Preferences decodeJson(const Json& root)
{
    using namespace EngineJson;
    if (!root.is_object()) throw JsonDecodeError("The settings are not a JSON object");

    Preferences p;
    if (const Json* strict = optionalMember(root, "strict")) p.strict = decodeBool(*strict);

    const Json& rules = require(root, "rules");
    if (!rules.is_array()) throw JsonDecodeError("\"rules\" is not an array");
    for (const auto& rule : rules) p.rules.push_back(decodeRule(rule));

    const Json& enabled = require(root, "enabled");
    if (!enabled.is_array()) throw JsonDecodeError("\"enabled\" is not an array");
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
    if (!schema) {
        for (Category c : {Category::organization, Category::secret, Category::ip, Category::amount})
            p.enabled.insert(c);
    } else if (*schema < 3) {
        p.enabled.insert(Category::amount);
    }
    return p;
}

} // namespace

Preferences Preferences::defaults()
{
    Preferences p;
    p.enabled = CategorySet::all();
    // A made-up company, so the sample shows how a rule looks without ever matching a
    // real name in the user's text. The abbreviation "FNX" is the one the main window's
    // sample letter uses, so trying the example shows the rule at work.
    p.rules.push_back(GlossaryRule{
        Uuid::random(),
        {u"Fictionex Holdings Incorporated", u"Fictionex Holdings Inc", u"Fictionex Holdings",
         u"Fictionex Hldgs", u"Fictionex", u"FNX Holdings", u"FNX"},
        ReplacementMode::code,
        u"BLUE",
        true});
    return p;
}

Preferences Preferences::decode(std::string_view bytes)
{
    try {
        return decodeJson(EngineJson::parse(bytes));
    } catch (const JsonDecodeError& e) {
        throw SettingsFileError(e.what());
    } catch (const nlohmann::json::exception& e) {
        throw SettingsFileError(e.what());
    }
}

std::string Preferences::encode() const
{
    Json out = Json::object();
    out["strict"] = strict;
    out["schema"] = settingsSchema;
    Json jsonRules = Json::array();
    for (const auto& rule : rules) jsonRules.push_back(EngineJson::encode(rule));
    out["rules"] = std::move(jsonRules);
    Json jsonEnabled = Json::array();
    for (Category c : enabled.members()) jsonEnabled.push_back(EngineJson::encode(c));
    out["enabled"] = std::move(jsonEnabled);
    Json jsonFormats = Json::array();
    for (const auto& format : formats) jsonFormats.push_back(EngineJson::encode(format));
    out["formats"] = std::move(jsonFormats);
    Json jsonAllowlist = Json::array();
    for (const auto& entry : allowlist) jsonAllowlist.push_back(EngineJson::encodeText(entry));
    out["allowlist"] = std::move(jsonAllowlist);
    return out.dump();
}

Preferences Preferences::load(const std::filesystem::path& file)
{
    std::optional<std::string> bytes = readIfPresent(file);
    if (!bytes) return defaults();
    return decode(*bytes);
}

void Preferences::save(const std::filesystem::path& file,
                       const AtomicFile::BeforeReplace& beforeReplace) const
{
    createPrivateFolders(file.parent_path(), file);
    AtomicFile::write(file, encode(), AtomicFile::Permissions::ownerOnly, beforeReplace);
}

std::filesystem::path settingsFilePath()
{
    std::filesystem::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome && std::filesystem::path(dataHome).is_absolute()) {
        base = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        std::string homeFolder = home ? home : "";
        if (homeFolder.empty()) {
            struct passwd entry {};
            struct passwd* found = nullptr;
            char buffer[4096];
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
