/*
 * Turns the catalog's JSON into one entry per downloadable model and checks files on disk against
 * those entries. fromJson enforces structure only: paths, sizes and distinct installed names. The
 * form of the hub address, revisions and digests is tested later, by pinned, folder and installed,
 * so a catalog with those left blank still parses. installed compares sizes alone, whereas
 * ModelAsset::verify also hashes the contents. The display texts of the choices are kept in the
 * detector namespace.
 */
#include "inference/ModelCatalog.h"

#include "inference/ModelError.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <cctype>
#include <stdexcept>
#include <system_error>

namespace hushmark {

namespace detector {

// These strings are also the keys looked up under "models" in the catalog JSON, so changing one
// breaks fromJson as well as values already stored.
const char* raw(DetectorChoice choice)
{
    switch (choice) {
    case DetectorChoice::standard: return "standard";
    case DetectorChoice::windrose: return "windrose";
    case DetectorChoice::gliner: return "gliner";
    case DetectorChoice::privacy: return "privacy";
    }
    return "standard";
}

// Searches through raw() instead of a second table, so the two directions cannot drift apart. The
// match is exact and case-sensitive: "gliner" is found, "GLiNER" gives standard.
DetectorChoice fromRaw(std::string_view text)
{
    for (DetectorChoice choice : kAllDetectorChoices)
        if (text == raw(choice)) return choice;
    return DetectorChoice::standard;
}

const char* title(DetectorChoice choice)
{
    switch (choice) {
    case DetectorChoice::standard: return "Standard \u00b7 Built-in Name Tagger";
    case DetectorChoice::windrose: return "Enhanced \u00b7 Windrose";
    case DetectorChoice::gliner: return "Maximum \u00b7 GLiNER Multi PII";
    case DetectorChoice::privacy: return "Alternative \u00b7 OpenAI Privacy Filter";
    }
    return "";
}

std::string label(DetectorChoice choice)
{
    const std::string_view text = title(choice);
    // "Enhanced · Windrose" gives "Enhanced". Without a space find returns npos and substr keeps
    // the whole text, so an empty title gives an empty label.
    return std::string(text.substr(0, text.find(' ')));
}

const char* summary(DetectorChoice choice)
{
    switch (choice) {
    case DetectorChoice::standard:
        return "Fast everyday checks in English and German. Uses built-in language tools and local rules.";
    case DetectorChoice::windrose:
        return "A lightweight extra check for personal names and organizations. Good for older computers.";
    case DetectorChoice::gliner:
        return "Broader checks for addresses and business details. Slower and may flag harmless words.";
    case DetectorChoice::privacy:
        return "Extra checks for personal details and secrets. Primarily English. Company names still rely on rules.";
    }
    return "";
}

int recommendedMemory(DetectorChoice choice)
{
    return choice == DetectorChoice::gliner || choice == DetectorChoice::privacy ? 16 : 8;
}

} // namespace detector

namespace {

// Also bounds how much is read between two cancellation checks in verify.
constexpr std::size_t kReadSize = 1 << 20;

// Lets unique_ptr free the digest context on every way out of verify, including a throw from
// token.check().
struct DigestContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Owns one descriptor. Copying is deleted because two owners would close the same number twice,
// and the second close could hit a descriptor opened in between.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Reads errno, so it has to be called directly after the system call that failed.
[[noreturn]] void throwFileError(const std::filesystem::path& file, const char* what)
{
    throw std::system_error(errno, std::generic_category(), std::string(what) + " " + file.string());
}

// Writes the high four bits first: byte 0xAF becomes "af". The digits are lower case because
// verify compares the result with the catalog's digest as plain text.
std::string hex(const unsigned char* bytes, unsigned length)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

// The included file supplies the initialiser, so it has to consist of string literals that
// together form the JSON text.
const char* const kCatalogResource =
#include "ModelCatalogResource.inc"
    ;

} // namespace

std::string ModelAsset::fileName() const { return std::filesystem::path(path).filename().string(); }

// The size check and the reads share one descriptor, so both describe the same file even if the
// path is replaced meanwhile.
void ModelAsset::verify(const std::filesystem::path& file, const CancellationToken& token) const
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throwFileError(file, "cannot open");
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) throwFileError(file, "cannot read");
    // Anything other than a regular file, not just a directory, is reported with this code.
    if (!S_ISREG(info.st_mode)) throw std::system_error(std::make_error_code(std::errc::is_a_directory), file.string());
    // A file of the wrong size fails before it is hashed, so a damaged model does not
    // cost a full read at every scan.
    if (static_cast<std::uint64_t>(info.st_size) != size) throw ModelError(ModelError::Kind::invalid);

    std::unique_ptr<EVP_MD_CTX, DigestContext> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw ModelError(ModelError::Kind::invalid);
    std::vector<unsigned char> buffer(kReadSize);
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            // A signal arrived before any data was read; nothing was consumed, so the read is
            // repeated.
            if (errno == EINTR) continue;
            throwFileError(file, "cannot read");
        }
        if (got == 0) break;
        token.check();
        total += static_cast<std::uint64_t>(got);
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
    }
    // Sized for the largest digest the library offers. SHA-256 fills 32 bytes, which hex turns
    // into the 64 characters that isDigest expects.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    // The total is compared again because the file may have grown or shrunk since fstat reported
    // its size.
    if (total != size || hex(digest, length) != sha) throw ModelError(ModelError::Kind::invalid);
}

std::uint64_t ModelEntry::bytes() const
{
    std::uint64_t sum = 0;
    for (const ModelAsset& file : files) sum += file.size;
    return sum;
}

bool isRevision(std::string_view text)
{
    return text.size() == 40 &&
           text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool isDigest(std::string_view text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

namespace {

// A plain name: no separator, never "." or "..", so it cannot step out of a path.
bool isPlainName(std::string_view part)
{
    // Refuses two dots anywhere, so a name such as "model..bin" fails too.
    if (part.empty() || part.find("..") != std::string_view::npos) return false;
    // The first character must be a letter or digit, which rules out ".cache" and "-x". The cast
    // is needed because isalnum is undefined for negative char values; a non-ASCII letter that
    // some locale accepts here is refused by the list below.
    if (!std::isalnum(static_cast<unsigned char>(part.front()))) return false;
    return part.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") ==
           std::string_view::npos;
}

} // namespace

bool isRepositoryPath(std::string_view text)
{
    // Splits at the first slash only. In "a/b/c" the rest is "b/c", which isPlainName refuses for
    // its slash; a leading or trailing slash leaves an empty part, refused as well.
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) return isPlainName(text);
    return isPlainName(text.substr(0, slash)) && isPlainName(text.substr(slash + 1));
}

bool isRepository(std::string_view text)
{
    // account/name: two plain names, so the text can never step out of an address path.
    return text.find('/') != std::string_view::npos && isRepositoryPath(text);
}

bool isHubAddress(std::string_view text)
{
    if (text.empty() || text.back() != '/') return false;
    // The scheme takes 8 characters and the closing slash 1, so more than 9 means at least one
    // character stands between them.
    if (text.starts_with("https://")) return text.size() > 9;
    // Each prefix ends in ":" or "/", so a longer host name that merely begins with "localhost"
    // does not match.
    for (std::string_view loopback : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:", "http://localhost/",
                                      "http://[::1]:", "http://[::1]/"})
        if (text.starts_with(loopback)) return true;
    return false;
}

ModelCatalog::ModelCatalog(std::string hub, std::map<DetectorChoice, ModelEntry> models)
    : hub_(std::move(hub)), models_(std::move(models))
{
}

// Walks the known choices, not the JSON's keys: an extra model in the text is ignored, a missing
// one throws from at(). Missing or mistyped members raise the JSON library's exceptions, broken
// rules std::invalid_argument.
ModelCatalog ModelCatalog::fromJson(std::string_view json)
{
    const auto root = nlohmann::json::parse(json);
    const auto refuse = [](const std::string& why) { throw std::invalid_argument("model catalog: " + why); };
    std::map<DetectorChoice, ModelEntry> models;
    for (DetectorChoice choice : kAllDetectorChoices) {
        if (choice == DetectorChoice::standard) continue;
        const auto& model = root.at("models").at(detector::raw(choice));
        ModelEntry entry{model.at("repository").get<std::string>(), model.at("revision").get<std::string>(), {}};
        std::set<std::string> names;
        for (const auto& file : model.at("files")) {
            const auto& size = file.at("size");
            // The type is tested before the value is read, because get would convert a negative
            // number: -1 would turn into an enormous size.
            if (!size.is_number_unsigned() || size.get<std::uint64_t>() == 0) refuse("a file size is not a positive number");
            ModelAsset asset{file.at("path").get<std::string>(), size.get<std::uint64_t>(),
                             file.at("sha256").get<std::string>()};
            if (!isRepositoryPath(asset.path)) refuse("\"" + asset.path + "\" is not a plain path");
            // "a/model.onnx" and "b/model.onnx" are different hub paths but would both be
            // installed as "model.onnx", one overwriting the other.
            if (!names.insert(asset.fileName()).second) refuse("two files are installed as " + asset.fileName());
            entry.files.push_back(std::move(asset));
        }
        if (entry.files.empty()) refuse(std::string(detector::raw(choice)) + " has no files");
        models.emplace(choice, std::move(entry));
    }
    return ModelCatalog(root.at("hub").get<std::string>(), std::move(models));
}

const ModelCatalog& ModelCatalog::builtIn()
{
    // Parsed once, at the first call, with initialisation that is thread-safe by the language
    // rules. If parsing throws, the object stays uninitialised and the next call tries again.
    static const ModelCatalog catalog = fromJson(kCatalogResource);
    return catalog;
}

const ModelEntry& ModelCatalog::entry(DetectorChoice choice) const
{
    // Static because a reference to it is returned. Callers get an empty entry for a choice
    // without a model and need no null check.
    static const ModelEntry none;
    const auto found = models_.find(choice);
    return found == models_.end() ? none : found->second;
}

bool ModelCatalog::pinned(DetectorChoice choice) const
{
    const ModelEntry& model = entry(choice);
    // Standard is excluded by name because the constructor accepts a map that contains it. A
    // choice missing from the map fails through its empty repository.
    if (choice == DetectorChoice::standard || !isHubAddress(hub_) || !isRepository(model.repository) ||
        !isRevision(model.revision) || model.files.empty())
        return false;
    for (const ModelAsset& file : model.files)
        if (!isDigest(file.sha)) return false;
    return true;
}

std::filesystem::path ModelCatalog::folder(DetectorChoice choice, const std::filesystem::path& modelsRoot) const
{
    if (choice == DetectorChoice::standard) return modelsRoot;
    const std::string& revision = entry(choice).revision;
    if (!isRevision(revision)) throw ModelError(ModelError::Kind::invalid);
    return modelsRoot / revision;
}

std::set<DetectorChoice> ModelCatalog::installed(const std::filesystem::path& modelsRoot) const
{
    std::set<DetectorChoice> found{DetectorChoice::standard};
    for (const auto& [choice, entry] : models_) {
        // Without the test for files, an entry with none would count as complete, since the loop
        // below would never clear the flag.
        if (choice == DetectorChoice::standard || !isRevision(entry.revision) || entry.files.empty()) continue;
        bool complete = true;
        for (const ModelAsset& asset : entry.files) {
            std::error_code error;
            // The error_code overload reports a missing file through error instead of throwing, so
            // one absent file only marks this model incomplete.
            const auto size = std::filesystem::file_size(modelsRoot / entry.revision / asset.fileName(), error);
            complete = complete && !error && size == asset.size;
        }
        if (complete) found.insert(choice);
    }
    return found;
}

} // namespace hushmark
