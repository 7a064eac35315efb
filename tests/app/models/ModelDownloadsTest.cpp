// The download manager against a loopback hub started by the test: good files, a
// redirect, a 404, an insecure redirect, a body one byte too long, a wrong digest and a
// stalled transfer, cancelled at each stage.
#include "LoopbackHub.h"
#include "SessionFakes.h"

#include "app/models/ModelDownloads.h"
#include "app/session/ErrorSentence.h"
#include "core/files/FileSystem.h"
#include "inference/ModelError.h"

#include "engine/TemporaryFolder.h"
#include "inference/StubModels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

namespace hushmark {
namespace {

using testing::LoopbackHub;
using testing::waitUntil;

// Shared by the cases where the hub answers badly, the bytes do not match the pins, or the
// catalog's revision or repository is malformed: the user reads one sentence for all of them.
const std::string kFailedVerification =
    "Download failed. Model verification failed. Please download the model again.";

// The catalog is pinned to these files. The data file makes up nearly the whole size, 300,000 of
// 300,028 bytes, so a test can stall in the middle of it and still see the progress move.
const testing::StubModel kNew{DetectorChoice::privacy,
                              {{"tokenizer.json", "{\"new\": true}"},
                               {"onnx/model_q4.onnx", "new model graph"},
                               {"onnx/model_q4.onnx_data", std::string(300'000, 'n')}}};
// Installs into the same folder as kNew, because the folder is named by the stub revision of the
// choice and not by the content. Its tokenizer has 10 bytes where kNew's has 13, so a manager
// holding the kNew catalog does not count this install as complete, yet its files must survive a
// failed or cancelled download.
const testing::StubModel kOld{DetectorChoice::privacy,
                              {{"tokenizer.json", "{\"old\": 1}"},
                               {"onnx/model_q4.onnx", "old model graph"},
                               {"onnx/model_q4.onnx_data", std::string(300'000, 'o')}}};

// Each test gets a hub serving kNew, an empty Models folder and a selection that starts at
// standard. A test usually installs kOld on disk, spoils a route or an option, runs a download and
// then looks at four things: the error, the selection, the installed tokenizer and the names left
// in the Models folder.
class ModelDownloadsTest : public ::testing::Test {
protected:
    // The catalog takes the hub's address, so hub_ has to be running before catalog_ is built; the
    // declaration order of the members sees to that.
    ModelDownloadsTest() : catalog_(testing::stubCatalog({kNew}, hub_.base())) { serveNewModel(); }

    // Assigns whole replies, so calling it again also clears a status, redirect or stall that an
    // earlier case put on one of these routes, and brings back an erased one.
    void serveNewModel()
    {
        for (const auto& [path, bytes] : kNew.files) hub_.routes[route(path)] = {200, QByteArray::fromStdString(bytes)};
    }
    // The path the hub sees for a catalog file: repository, the word resolve, the revision, then
    // the file's path with its onnx/ part kept. On disk that part is dropped.
    QByteArray route(const std::string& path) const
    {
        return QByteArray::fromStdString("/test/privacy/resolve/" + testing::stubRevision(DetectorChoice::privacy) +
                                         "/" + path);
    }
    std::filesystem::path folder() const { return models_.path() / testing::stubRevision(DetectorChoice::privacy); }

    // The options point at catalog_ instead of copying it, so the catalog must outlive each
    // manager built from them. The system proxy is off so that the machine's own settings cannot
    // divert the loopback requests.
    ModelDownloadOptions options() const
    {
        ModelDownloadOptions options;
        options.catalog = &catalog_;
        options.modelsRoot = models_.path();
        options.systemProxy = false;
        return options;
    }
    // The hook runs once for each file, after its transfer and ahead of its verification. That
    // gives a test a point at which to hold the download still.
    std::unique_ptr<ModelDownloads> downloads(std::function<void()> beforeVerify = {})
    {
        ModelDownloadOptions o = options();
        o.beforeVerify = std::move(beforeVerify);
        return std::make_unique<ModelDownloads>(o);
    }
    // A getter and a setter over selected_, standing in for the session's setting. The manager
    // changes the selection through them, so a test reads the outcome straight from selected_.
    ModelSelection selection()
    {
        return {[this] { return selected_; }, [this](DetectorChoice c) { selected_ = c; }};
    }
    // What the Models folder holds: no staging folder may be left among them.
    std::vector<std::string> folders() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(models_.path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order, so the names are sorted before they are
        // compared with a list.
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> onlyTheModel() const { return {testing::stubRevision(DetectorChoice::privacy)}; }
    // The tokenizer differs between kOld and kNew, so its bytes tell which of the two is on disk.
    std::string installedTokenizer() const { return testing::fileBytes(folder() / "tokenizer.json"); }

    // Waits for the end of the download, good or bad, as installing() becomes empty in both cases.
    // A failed assertion here leaves this helper but not the calling test.
    void runToEnd(ModelDownloads& d)
    {
        d.install(DetectorChoice::privacy, selection());
        ASSERT_TRUE(waitUntil([&] { return !d.installing(); }));
    }

    // The order matters: catalog_ is initialised from hub_.base(), and members are built in the
    // order of declaration.
    LoopbackHub hub_;
    testing::TemporaryFolder models_;
    ModelCatalog catalog_;
    DetectorChoice selected_ = DetectorChoice::standard;
};

// Starts with kOld in place, so success also means that a filled folder was replaced and not
// merely that an empty place was filled.
TEST_F(ModelDownloadsTest, InstallsFollowingARedirectAndSelectsTheModel)
{
    testing::installStub(models_.path(), kOld);
    // A reply is a status, a body and a redirect target. The target is relative and stays on the
    // hub, unlike the insecure redirect among the failure cases.
    hub_.routes[route("onnx/model_q4.onnx_data")] = {302, {}, "/storage/blob"};
    hub_.routes["/storage/blob"] = {200, QByteArray::fromStdString(kNew.files[2].second)};
    auto d = downloads();
    std::vector<double> progress;
    QObject::connect(d.get(), &ModelDownloads::progressChanged, [&] { progress.push_back(d->progress()); });
    runToEnd(*d);
    EXPECT_EQ(d->error(), std::nullopt);
    EXPECT_TRUE(d->installed().contains(DetectorChoice::privacy));
    EXPECT_EQ(selected_, DetectorChoice::privacy);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    // Equal neighbours pass, so a value may be reported twice, but progress must not fall, neither
    // at a new file nor at the redirect.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // The exact list shows that files are fetched one after another in catalog order, and that the
    // redirect costs one further request and no repeated one.
    EXPECT_EQ(hub_.requests, (QList<QByteArray>{route("tokenizer.json"), route("onnx/model_q4.onnx"),
                                                 route("onnx/model_q4.onnx_data"), "/storage/blob"}));
    // The files lie flat in the model's folder, which replaced the old one.
    for (const auto& [path, bytes] : kNew.files)
        EXPECT_EQ(testing::fileBytes(folder() / std::filesystem::path(path).filename()), bytes) << path;
    EXPECT_EQ(folders(), onlyTheModel());
}

TEST_F(ModelDownloadsTest, TheFirstDownloadCreatesAPrivateModelsFolder)
{
    ModelDownloadOptions o = options();
    // None of these three levels exists yet, so the manager has to create the whole chain itself.
    o.modelsRoot = models_.path() / "data" / "Hushmark" / "Models";
    ModelDownloads d(o);
    d.install(DetectorChoice::privacy, selection());
    ASSERT_TRUE(waitUntil([&] { return !d.installing(); }));
    EXPECT_EQ(d.error(), std::nullopt);
    const std::filesystem::path model = o.modelsRoot / testing::stubRevision(DetectorChoice::privacy);
    EXPECT_EQ(testing::fileBytes(model / "tokenizer.json"), kNew.files[0].second);
    // Octal 0700 gives access to the owner alone. Both the root and the model folder inside it are
    // checked, since each is created by the download.
    EXPECT_EQ(testing::permissionsOf(o.modelsRoot), 0700u);
    EXPECT_EQ(testing::permissionsOf(model), 0700u);
}

TEST_F(ModelDownloadsTest, EveryFailureKeepsThePreviousModelAndLeavesNoStaging)
{
    struct Case {
        const char* name;
        std::function<void()> breakHub;
        std::string error;  // exact, or a prefix when it ends with ". "
        // The defaults, a minute and an hour, are far longer than a case takes, so a limit can run
        // out only where a case shortens it to 300 ms.
        int transferTimeoutMs = 60'000;
        int fileTimeoutMs = 3'600'000;
    };
    // Bytes beyond the pinned size stop the transfer, hence the cancelled-operation text, while a
    // short or altered body is found out by verification. The last two cases stall at the same
    // byte and differ in which limit is short: the first ends on the transfer limit, the second on
    // the limit for the whole file.
    const Case cases[] = {
        {"404 on the second file", [&] { hub_.routes.erase(route("onnx/model_q4.onnx")); }, kFailedVerification},
        {"server error", [&] { hub_.routes[route("tokenizer.json")].status = 500; }, kFailedVerification},
        {"redirect to plain HTTP elsewhere",
         [&] { hub_.routes[route("onnx/model_q4.onnx")] = {302, {}, "http://downloads.example/model"}; },
         "Download failed. " + ModelDownloads::insecureRedirect.toStdString()},
        {"one byte too long", [&] { hub_.routes[route("onnx/model_q4.onnx_data")].body += 'x'; },
         "Download failed. Operation canceled"},
        {"one byte short", [&] { hub_.routes[route("onnx/model_q4.onnx_data")].body.chop(1); }, kFailedVerification},
        {"wrong digest", [&] { hub_.routes[route("onnx/model_q4.onnx_data")].body[5] = 'X'; }, kFailedVerification},
        {"stalled transfer", [&] { hub_.routes[route("onnx/model_q4.onnx_data")].stallAfter = 100; },
         "Download failed. ", 300},
        {"file over its time limit", [&] { hub_.routes[route("onnx/model_q4.onnx_data")].stallAfter = 100; },
         "Download failed. The request timed out.", 60'000, 300},
    };
    for (const Case& c : cases) {
        // Both sides are put back before each case, the old model on disk and the good replies on
        // the hub, and breakHub comes after that, as serveNewModel would undo it.
        testing::installStub(models_.path(), kOld);
        serveNewModel();
        hub_.requests.clear();
        c.breakHub();
        ModelDownloadOptions o = options();
        o.transferTimeoutMs = c.transferTimeoutMs;
        o.fileTimeoutMs = c.fileTimeoutMs;
        ModelDownloads d(o);
        d.install(DetectorChoice::privacy, selection());
        ASSERT_TRUE(waitUntil([&] { return !d.installing(); })) << c.name;
        ASSERT_TRUE(d.error()) << c.name;
        const std::string error = d.error()->toStdString();
        // The stalled case fixes only the opening words, so the size is compared as well: a bare
        // prefix with no reason after it fails.
        if (c.error.ends_with(". "))
            EXPECT_TRUE(error.starts_with(c.error) && error.size() > c.error.size()) << c.name << ": " << error;
        else
            EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(installedTokenizer(), kOld.files[0].second) << c.name;
        EXPECT_EQ(folders(), onlyTheModel()) << c.name;
        EXPECT_EQ(selected_, DetectorChoice::standard) << c.name;
    }
}

TEST_F(ModelDownloadsTest, CancelStopsAStalledTransferAtOnceWithoutAnError)
{
    hub_.routes[route("onnx/model_q4.onnx_data")].stallAfter = 1000;
    testing::installStub(models_.path(), kOld);
    auto d = downloads();
    d->install(DetectorChoice::privacy, selection());
    // The wait ends when the stalled file's first 1000 bytes are counted. With 13 + 15 bytes in
    // the earlier files that is 1028 of 300,028, a progress of about 0.0034, so the cancel lands
    // inside the third transfer and not between files.
    const std::uint64_t before = kNew.files[0].second.size() + kNew.files[1].second.size();
    ASSERT_TRUE(waitUntil(
        [&] { return d->progress() >= double(before + 1000) / double(catalog_.bytes(DetectorChoice::privacy)); }))
        << d->progress() << " " << hub_.requests.size();
    d->cancel();
    EXPECT_EQ(d->installing(), std::nullopt);  // at once, not at a time-out
    EXPECT_EQ(d->error(), std::nullopt);
    EXPECT_EQ(installedTokenizer(), kOld.files[0].second);
    EXPECT_EQ(folders(), onlyTheModel());
    EXPECT_EQ(selected_, DetectorChoice::standard);
}

TEST_F(ModelDownloadsTest, CancelAtEachStageLeavesNoErrorAndNoNewModel)
{
    // Stage 0 cancels before the first transfer; stage n while file n is verified, which
    // completes first (stage 3 is the last file, just before the folder would be replaced).
    for (int stage = 0; stage <= 3; ++stage) {
        testing::installStub(models_.path(), kOld);
        // The hook signals entered when verification n is reached and then blocks on release,
        // which pins the download at that stage while the test cancels. Both are declared before
        // d, so they are still alive while d is destroyed.
        std::binary_semaphore entered(0), release(0);
        // Atomic because the hook runs on another thread than the test: it blocks there while the
        // test thread goes on to cancel.
        std::atomic<int> verifications{0};
        auto d = downloads([&] {
            // The count is raised before the comparison, so it starts at 1 and stage 0 never
            // blocks in the hook.
            if (++verifications == stage) {
                entered.release();
                release.acquire();
            }
        });
        d->install(DetectorChoice::privacy, selection());
        if (stage == 0) {
            d->cancel();
        } else {
            // Polled with try_acquire inside waitUntil, so a hook that is never reached fails the
            // test; a plain acquire would hang it.
            ASSERT_TRUE(waitUntil([&] { return entered.try_acquire(); })) << stage;
            d->cancel();
            EXPECT_TRUE(d->installing()) << "the verification completes first";
            // Must follow the cancel. Released earlier, the verification could finish and the next
            // step begin before the cancel arrived.
            release.release();
        }
        ASSERT_TRUE(waitUntil([&] { return !d->installing(); })) << stage;
        EXPECT_EQ(verifications, stage) << "no file is fetched after the cancel";
        EXPECT_EQ(d->error(), std::nullopt) << stage;
        EXPECT_EQ(selected_, DetectorChoice::standard) << stage;
        // The old files are still there but do not count as installed, because the old tokenizer's
        // size does not match the catalog.
        EXPECT_FALSE(d->installed().contains(DetectorChoice::privacy)) << stage;
        EXPECT_EQ(installedTokenizer(), kOld.files[0].second) << stage;
        EXPECT_EQ(folders(), onlyTheModel()) << stage;
    }
}

TEST_F(ModelDownloadsTest, ABadSettingIsRefusedBeforeAnyFolderIsTouched)
{
    struct Case {
        std::string hub, revision, repository, error;
    };
    const std::string good(40, 'c');
    const std::string noHub = "Download failed. " + ModelDownloads::noHubAddress.toStdString();
    // Each row spoils one of the three settings and leaves the other two well formed. A revision
    // has to be 40 lower-case characters, so 40 capitals, 39 characters, two dots and an empty
    // string are refused. Of the last two addresses, one is plain HTTP and the other lacks the
    // closing slash.
    const Case cases[] = {
        {hub_.base(), std::string(40, 'C'), "test/privacy", kFailedVerification},
        {hub_.base(), good.substr(1), "test/privacy", kFailedVerification},
        {hub_.base(), "..", "test/privacy", kFailedVerification},
        {hub_.base(), "", "test/privacy", kFailedVerification},
        {hub_.base(), good, "../privacy", kFailedVerification},
        {hub_.base(), good, "", kFailedVerification},
        {"", good, "test/privacy", noHub},
        {"http://hub.example/", good, "test/privacy", noHub},
        {"https://hub.example", good, "test/privacy", noHub},
    };
    // A folder that does not exist yet, so that creating it, even without putting anything inside,
    // would show.
    const std::filesystem::path root = models_.path() / "Models";
    for (const Case& c : cases) {
        const ModelCatalog bad(c.hub, {{DetectorChoice::privacy,
                                        {c.repository, c.revision, catalog_.entry(DetectorChoice::privacy).files}}});
        ModelDownloadOptions o = options();
        o.catalog = &bad;
        o.modelsRoot = root;
        ModelDownloads d(o);
        d.install(DetectorChoice::privacy, selection());
        ASSERT_TRUE(waitUntil([&] { return !d.installing(); }));
        // A missing error becomes an empty string, which matches no row, so the case fails with
        // its message and does not read an empty optional.
        EXPECT_EQ(d.error().value_or(QString()).toStdString(), c.error) << c.revision << " " << c.repository;
        EXPECT_TRUE(hub_.requests.isEmpty());
        EXPECT_FALSE(std::filesystem::exists(root)) << c.revision << " " << c.repository;
    }
}

TEST_F(ModelDownloadsTest, NothingElseStartsWhileADownloadRuns)
{
    testing::installStub(models_.path(), kOld);
    // With the model selected, a remove that got through would show twice: in the selection, which
    // would turn to standard, and in the missing tokenizer.
    selected_ = DetectorChoice::privacy;
    // One byte of the first file arrives and then nothing more, which keeps the download running
    // through the calls below.
    hub_.routes[route("tokenizer.json")].stallAfter = 1;
    auto d = downloads();
    // The standard detector has nothing to download, so this call starts nothing even though the
    // manager is idle.
    d->install(DetectorChoice::standard, selection());
    EXPECT_EQ(d->installing(), std::nullopt);
    d->install(DetectorChoice::privacy, selection());
    d->install(DetectorChoice::gliner, selection());
    d->remove(DetectorChoice::privacy, selection());
    EXPECT_EQ(d->installing(), DetectorChoice::privacy);
    EXPECT_EQ(selected_, DetectorChoice::privacy);
    EXPECT_EQ(installedTokenizer(), kOld.files[0].second);
    d->cancel();
    EXPECT_EQ(d->installing(), std::nullopt);
}

TEST_F(ModelDownloadsTest, StartupFindsCompleteInstallsAndRemovesStaleStaging)
{
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool installed;
    };
    // Startup compares names and sizes and does not read digests. The last row shows it: 15
    // question marks in place of the 15 bytes of the graph still count as installed.
    const Case cases[] = {
        {"complete", [] {}, true},
        {"missing file", [&] { std::filesystem::remove(folder() / "model_q4.onnx"); }, false},
        {"wrong size", [&] { testing::writeFile(folder() / "tokenizer.json", "{}"); }, false},
        {"right size, other content",
         [&] { testing::writeFile(folder() / "model_q4.onnx", std::string(kNew.files[1].second.size(), '?')); }, true},
    };
    for (const Case& c : cases) {
        testing::installStub(models_.path(), kNew);
        c.damage();
        // A fresh manager for each case, because the folder is examined when the manager is
        // constructed.
        EXPECT_EQ(downloads()->installed().contains(DetectorChoice::privacy), c.installed) << c.name;
    }
    // Only folders named as this manager names its staging folders are removed.
    std::filesystem::create_directories(models_.path() / "0F8FAD5B-D9CB-469F-A165-70867728950E" / "x");
    // The same name in lower case is not a staging name, so this folder has to stay, while the
    // upper-case one goes together with the folder inside it.
    std::filesystem::create_directories(models_.path() / "0f8fad5b-d9cb-469f-a165-70867728950e");
    std::filesystem::create_directories(models_.path() / "keep-me");
    downloads();
    EXPECT_EQ(folders(), (std::vector<std::string>{"0f8fad5b-d9cb-469f-a165-70867728950e",
                                                   testing::stubRevision(DetectorChoice::privacy), "keep-me"}));
}

TEST_F(ModelDownloadsTest, RemovalSwitchesToStandardFirst)
{
    testing::installStub(models_.path(), kNew);
    selected_ = DetectorChoice::privacy;
    const std::system_error busy = FileSystem::fileError(EBUSY, folder(), "couldn\u2019t be removed");
    ModelDownloadOptions o = options();
    // Takes the place of the real deletion and fails, which exposes the order of the steps: the
    // selection has already moved to standard when the folder turns out to be stuck, so the
    // session is not left on a model that is half removed.
    o.removeFolder = [&](const std::filesystem::path&) { throw busy; };
    ModelDownloads failing(o);
    failing.remove(DetectorChoice::privacy, selection());
    EXPECT_EQ(selected_, DetectorChoice::standard);
    EXPECT_EQ(failing.error(), errorSentence(busy));
    // A failed removal must keep the model listed, as its files are all still there.
    EXPECT_TRUE(failing.installed().contains(DetectorChoice::privacy));

    // A second manager over the same folder, this time with the real deletion. The selection is
    // set back to the model first so that the switch can be seen again.
    auto d = downloads();
    selected_ = DetectorChoice::privacy;
    d->remove(DetectorChoice::privacy, selection());
    EXPECT_EQ(selected_, DetectorChoice::standard);
    EXPECT_EQ(d->error(), std::nullopt);
    EXPECT_FALSE(d->installed().contains(DetectorChoice::privacy));
    EXPECT_TRUE(folders().empty());
    d->remove(DetectorChoice::privacy, selection());  // already gone: still a success
    EXPECT_EQ(d->error(), std::nullopt);
}

} // namespace
} // namespace hushmark
