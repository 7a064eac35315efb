// The catalog's texts and sums, its pins and the verification of installed files.
#include "inference/ModelCatalog.h"
#include "inference/ModelError.h"

#include "engine/TemporaryFolder.h"
#include "inference/StubModels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>

#include <nlohmann/json.hpp>

namespace hushmark {
namespace {

TEST(ModelCatalogTest, ChoicesAndTheirTexts)
{
    for (DetectorChoice choice : kAllDetectorChoices) {
        const std::string title = detector::title(choice);
        EXPECT_EQ(detector::label(choice), title.substr(0, title.find(' ')));
        EXPECT_EQ(detector::fromRaw(detector::raw(choice)), choice);
    }
    EXPECT_EQ(detector::label(DetectorChoice::windrose), "Enhanced");
    EXPECT_EQ(detector::label(DetectorChoice::privacy), "Alternative");
    EXPECT_STREQ(detector::title(DetectorChoice::standard), "Standard \u00b7 Built-in Name Tagger");
    // Raw names are matched with their case, and an unknown or empty one falls back to standard
    // instead of failing, so a stored setting that no longer fits still yields a usable choice.
    EXPECT_EQ(detector::fromRaw("Windrose"), DetectorChoice::standard);
    EXPECT_EQ(detector::fromRaw(""), DetectorChoice::standard);
    EXPECT_EQ(detector::recommendedMemory(DetectorChoice::windrose), 8);
    EXPECT_EQ(detector::recommendedMemory(DetectorChoice::gliner), 16);
}

TEST(ModelCatalogTest, BuiltInFilesAndSizes)
{
    const ModelCatalog& catalog = ModelCatalog::builtIn();
    // The sum runs over the files of an entry, and the built-in tagger has none to download. The
    // sizes are compared exactly, so a catalog with other files needs new figures here, whereas
    // the pins below may vary.
    EXPECT_EQ(catalog.bytes(DetectorChoice::standard), 0u);
    EXPECT_EQ(catalog.bytes(DetectorChoice::windrose), 57'603'197u);
    EXPECT_EQ(catalog.bytes(DetectorChoice::gliner), 910'265'598u);
    EXPECT_EQ(catalog.bytes(DetectorChoice::privacy), 945'148'537u);
    EXPECT_EQ(catalog.entry(DetectorChoice::gliner).repository, "onnx-community/gliner_multi_pii-v1");
    EXPECT_EQ(catalog.entry(DetectorChoice::privacy).files[2].fileName(), "model_q4.onnx_data");
    EXPECT_TRUE(catalog.entry(DetectorChoice::standard).files.empty());
    EXPECT_EQ(catalog.entry(DetectorChoice::privacy).repository, "openai/privacy-filter");
    EXPECT_EQ(catalog.hub(), "https://huggingface.co/");
    // Every pin is either unset or well formed: a packager's catalog may pin the models.
    for (DetectorChoice choice : kAllDetectorChoices) {
        // An empty string stands for an unset pin and is accepted; a half-written one is not.
        const ModelEntry& entry = catalog.entry(choice);
        EXPECT_TRUE(entry.revision.empty() || isRevision(entry.revision)) << detector::raw(choice);
        EXPECT_TRUE(entry.repository.empty() || isRepository(entry.repository)) << detector::raw(choice);
        for (const ModelAsset& file : entry.files) EXPECT_TRUE(file.sha.empty() || isDigest(file.sha)) << file.path;
    }
}

TEST(ModelCatalogTest, TheBuildCompilesInTheCatalogNamedAtConfigureTime)
{
    // The macro carries the path of the catalog file chosen when the build was configured. Parsing
    // that file again and comparing it with builtIn() shows that the compiled-in copy is the one
    // named.
    std::ifstream in(HM_MODEL_CATALOG_FILE);
    ASSERT_TRUE(in) << HM_MODEL_CATALOG_FILE;
    const ModelCatalog named = ModelCatalog::fromJson(std::string(std::istreambuf_iterator<char>(in), {}));
    const ModelCatalog& builtIn = ModelCatalog::builtIn();
    EXPECT_EQ(builtIn.hub(), named.hub());
    for (DetectorChoice choice : kAllDetectorChoices) {
        const ModelEntry& a = builtIn.entry(choice);
        const ModelEntry& b = named.entry(choice);
        EXPECT_EQ(a.repository, b.repository);
        EXPECT_EQ(a.revision, b.revision);
        // This has to be an ASSERT, because the loop below indexes b.files by the length of
        // a.files.
        ASSERT_EQ(a.files.size(), b.files.size());
        for (size_t i = 0; i < a.files.size(); ++i)
            EXPECT_TRUE(a.files[i].path == b.files[i].path && a.files[i].size == b.files[i].size &&
                        a.files[i].sha == b.files[i].sha)
                << a.files[i].path;
    }
}

TEST(ModelCatalogTest, OnlyAFullRevisionNamesAFolder)
{
    const std::string good(40, 'a');
    const std::filesystem::path root = "/models";
    // The revision becomes a folder name under root, so only 40 lower-case hex digits may pass.
    // "../" followed by 37 letters is also 40 characters long, so length alone can't decide; the
    // last case is 40 long as well and fails on its final 'g'.
    const std::pair<std::string, bool> cases[] = {
        {good, true},
        {"", false},
        {"..", false},
        {"../" + good.substr(3), false},
        {std::string(40, 'A'), false},
        {good + "0", false},
        {good.substr(1), false},
        {"0123456789abcdef0123456789abcdef0123456g", false},
    };
    for (const auto& [revision, accepted] : cases) {
        // Building a catalog with a bad revision must not throw, since this line is outside the
        // try; the check belongs to folder().
        const ModelCatalog catalog("https://hub.test/", {{DetectorChoice::windrose, {"a/b", revision, {}}}});
        if (accepted) {
            EXPECT_EQ(catalog.folder(DetectorChoice::windrose, root), root / revision);
        } else {
            // Written out as try and catch because the kind of the error is checked too, which
            // EXPECT_THROW can't do.
            try {
                catalog.folder(DetectorChoice::windrose, root);
                ADD_FAILURE() << "accepted " << revision;
            } catch (const ModelError& e) {
                EXPECT_EQ(e.kind(), ModelError::Kind::invalid);
            }
        }
    }
    // Standard has no files and no revision, so its folder is root itself and the check on
    // revisions doesn't apply.
    EXPECT_EQ(ModelCatalog::builtIn().folder(DetectorChoice::standard, root), root);
}

TEST(ModelCatalogTest, SettingsAreCheckedBeforeTheyBecomeAddresses)
{
    EXPECT_TRUE(isRepository("onnx-community/gliner_multi_pii-v1"));
    // A repository is exactly two segments, owner and name. Dots as a whole segment, spaces, '?'
    // and '#' are refused because they would change the meaning of an address built from it.
    for (const char* bad : {"", "name", "a/b/c", "../b", "a/..", "/b", "a/", "a b/c", "a/b?x=1", "a/b#x"})
        EXPECT_FALSE(isRepository(bad)) << bad;
    EXPECT_TRUE(isHubAddress("https://hub.test/"));
    EXPECT_TRUE(isHubAddress("http://127.0.0.1:8080/"));
    for (const char* bad : {"", "https://hub.test", "http://hub.test/", "ftp://hub.test/", "http://127.0.0.1.evil/"})
        EXPECT_FALSE(isHubAddress(bad)) << bad;
}

// A catalog resource as tools/pin_models.py writes it; `change` edits it first.
std::string catalogJson(const std::function<void(nlohmann::json&)>& change = {})
{
    // An unset digest is written as an empty string with its key still present. The two differ:
    // fromJson accepts the empty value but rejects an entry without the key.
    const auto file = [](const char* path, std::uint64_t size, const std::string& sha) {
        return nlohmann::json{{"path", path}, {"size", size}, {"sha256", sha}};
    };
    // Later tests lean on how far each model is pinned here: windrose completely, gliner not at
    // all, privacy all but one digest. Changing a pin in this base changes what those tests prove.
    nlohmann::json root = {
        {"hub", "https://hub.test/"},
        {"models",
         {{"windrose",
           {{"repository", "acme/windrose"},
            {"revision", std::string(40, 'c')},
            {"files", {file("tagger.int8.onnx", 5'793'619, std::string(64, 'b')), file("vectors.npz", 7, std::string(64, 'd'))}}}},
          {"gliner",
           {{"repository", "onnx-community/gliner_multi_pii-v1"},
            {"revision", ""},
            {"files", {file("tokenizer.json", 1, ""), file("onnx/model_q4.onnx", 2, "")}}}},
          {"privacy",
           {{"repository", "openai/privacy-filter"},
            {"revision", std::string(40, 'e')},
            {"files", {file("tokenizer.json", 1, std::string(64, 'f')), file("onnx/model_q4.onnx", 2, "")}}}}}}};
    // The default argument is an empty function, and calling one would throw
    // std::bad_function_call.
    if (change) change(root);
    return root.dump();
}

TEST(ModelCatalogTest, ReadFromTheResource)
{
    const ModelCatalog catalog = ModelCatalog::fromJson(catalogJson());
    EXPECT_EQ(catalog.hub(), "https://hub.test/");
    const ModelEntry& windrose = catalog.entry(DetectorChoice::windrose);
    EXPECT_EQ(windrose.repository, "acme/windrose");
    EXPECT_EQ(windrose.revision, std::string(40, 'c'));
    ASSERT_EQ(windrose.files.size(), 2u);
    EXPECT_EQ(windrose.files[0].sha, std::string(64, 'b'));
    EXPECT_EQ(windrose.files[0].size, 5'793'619u);
    EXPECT_EQ(catalog.entry(DetectorChoice::gliner).files[1].fileName(), "model_q4.onnx");

    // Each edit breaks one rule of an otherwise valid catalog, so a case that loads points
    // straight at the missing check. A path may have one folder at most. "onnx/tokenizer.json"
    // clashes with "tokenizer.json" because fileName() drops the folder and both would carry the
    // same name.
    const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> malformed = {
        {"no models", [](auto& r) { r["models"] = nlohmann::json::object(); }},
        {"no hub", [](auto& r) { r.erase("hub"); }},
        {"revision as number", [](auto& r) { r["models"]["gliner"]["revision"] = 7; }},
        {"no files", [](auto& r) { r["models"]["privacy"]["files"] = nlohmann::json::array(); }},
        {"size 0", [](auto& r) { r["models"]["privacy"]["files"][0]["size"] = 0; }},
        {"negative size", [](auto& r) { r["models"]["privacy"]["files"][0]["size"] = -1; }},
        {"size as text", [](auto& r) { r["models"]["privacy"]["files"][0]["size"] = "1"; }},
        {"path outside", [](auto& r) { r["models"]["privacy"]["files"][0]["path"] = "../tokenizer.json"; }},
        {"path too deep", [](auto& r) { r["models"]["privacy"]["files"][0]["path"] = "a/b/c"; }},
        {"absolute path", [](auto& r) { r["models"]["privacy"]["files"][0]["path"] = "/etc/passwd"; }},
        {"same name twice", [](auto& r) { r["models"]["privacy"]["files"][1]["path"] = "onnx/tokenizer.json"; }},
        {"digest missing", [](auto& r) { r["models"]["privacy"]["files"][0].erase("sha256"); }},
    };
    // Any exception derived from std::exception will do, so the test doesn't fix which type
    // fromJson throws.
    for (const auto& [name, change] : malformed)
        EXPECT_THROW(ModelCatalog::fromJson(catalogJson(change)), std::exception) << name;
}

TEST(ModelCatalogTest, OnlyAFullyPinnedModelCanBeDownloaded)
{
    const ModelCatalog catalog = ModelCatalog::fromJson(catalogJson());
    EXPECT_TRUE(catalog.pinned(DetectorChoice::windrose));
    EXPECT_FALSE(catalog.pinned(DetectorChoice::gliner));   // no revision, no digests
    EXPECT_FALSE(catalog.pinned(DetectorChoice::privacy));  // one digest missing
    EXPECT_FALSE(catalog.pinned(DetectorChoice::standard));

    // Unlike the malformed catalogs above, these must load and merely count as not pinned. Each
    // edit spoils one part of the complete windrose entry, so every part is shown to be necessary:
    // an https hub, a repository, a full revision and a lower-case digest of 64 digits for each
    // file.
    const std::vector<std::pair<const char*, std::function<void(nlohmann::json&)>>> unpinned = {
        {"no hub", [](auto& r) { r["hub"] = ""; }},
        {"plain http hub", [](auto& r) { r["hub"] = "http://hub.test/"; }},
        {"no repository", [](auto& r) { r["models"]["windrose"]["repository"] = ""; }},
        {"short revision", [](auto& r) { r["models"]["windrose"]["revision"] = std::string(39, 'c'); }},
        {"upper-case digest", [](auto& r) { r["models"]["windrose"]["files"][1]["sha256"] = std::string(64, 'D'); }},
        {"short digest", [](auto& r) { r["models"]["windrose"]["files"][1]["sha256"] = std::string(63, 'd'); }},
    };
    for (const auto& [name, change] : unpinned)
        EXPECT_FALSE(ModelCatalog::fromJson(catalogJson(change)).pinned(DetectorChoice::windrose)) << name;
}

TEST(ModelAssetTest, VerifyChecksSizeAndDigest)
{
    testing::TemporaryFolder folder;
    const std::string bytes = "model bytes";
    // The path inside the asset plays no part in finding the file: verify reads the path it is
    // given, here one without the "onnx" folder.
    const ModelAsset asset{"onnx/model.onnx", bytes.size(), testing::sha256Hex(bytes)};
    std::string flipped = bytes;
    // Flipping one bit keeps the length, so only the digest can reject this content. The longer
    // and shorter variants differ in size already.
    flipped[3] ^= 1;
    const std::pair<std::string, bool> cases[] = {
        {bytes, true}, {flipped, false}, {bytes + "x", false}, {bytes.substr(1), false}};
    for (const auto& [content, good] : cases) {
        testing::writeFile(folder / "model.onnx", content);
        if (good) {
            EXPECT_NO_THROW(asset.verify(folder / "model.onnx"));
        } else {
            try {
                asset.verify(folder / "model.onnx");
                ADD_FAILURE() << content;
            } catch (const ModelError& e) {
                EXPECT_EQ(e.kind(), ModelError::Kind::invalid);
            }
        }
    }
    // An unset pin never matches.
    EXPECT_THROW((ModelAsset{"m", bytes.size(), ""}.verify(folder / "model.onnx")), ModelError);
    // A missing file is a file error, not a verification failure.
    EXPECT_THROW(asset.verify(folder / "missing.onnx"), std::system_error);
    // A folder under the expected name counts as a file error as well, so callers have to be ready
    // for std::system_error beside ModelError.
    std::filesystem::create_directory(folder / "folder.onnx");
    EXPECT_THROW(asset.verify(folder / "folder.onnx"), std::system_error);
}

TEST(ModelAssetTest, VerifyStopsAtTheFirstReadOnceCancelled)
{
    testing::TemporaryFolder folder;
    // 2 << 20 is 2,097,152 bytes.
    const std::string bytes(2 << 20, 'm');
    testing::writeFile(folder / "big.bin", bytes);
    const ModelAsset asset{"big.bin", bytes.size(), testing::sha256Hex(bytes)};
    // Verifying once without a token proves that the file matches its pin, so the exception below
    // can only come from the cancellation.
    EXPECT_NO_THROW(asset.verify(folder / "big.bin"));
    CancellationToken token;
    token.cancel();
    // The token is cancelled before the call, so verify has to look at it even though nothing
    // changes while it runs. Cancelled is expected here rather than a ModelError, so that stopping
    // isn't mistaken for a bad file.
    EXPECT_THROW(asset.verify(folder / "big.bin", token), Cancelled);
}

} // namespace
} // namespace hushmark
