// Loading, verifying, detecting and unloading under the runtime's one lock, with stub
// detectors, with the real runtime over the tiny models, and with the fake runtime.
#include "inference/Inference.h"
#include "inference/ModelError.h"
#include "inference/ModelRuntime.h"

#include "StubModels.h"
#include "TinyModels.h"
#include "engine/TemporaryFolder.h"
#include "fake_runtime/FakeRuntime.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

namespace hushmark {
namespace {

using testing::installStub;
using testing::StubModel;
using testing::stubCatalog;

// Finds one person span per detection and counts how many of its kind are alive.
class StubDetector final : public LocalDetector {
public:
    // The count goes up here and down in the destructor, so alive_ equals the number of detectors
    // that exist. A test reads 1 while a model is held and 0 once it is dropped.
    explicit StubDetector(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
    ~StubDetector() override { --alive_; }
    std::vector<ModelSpan> detect(std::u16string_view text) override
    {
        // The span covers the whole text, counted in UTF-16 units: "Alice" gives location 0 and
        // length 5. An empty text would still give one span, of length 0, so an empty result in
        // these tests means that no detector ran.
        return {ModelSpan{TextRange{0, int32_t(text.size())}, Category::person}};
    }

private:
    // Held by reference, and written in the destructor too, so the counter must outlive the
    // detector.
    std::atomic<int>& alive_;
};

// The contents matter by length as well as by digest. "tagger" has six bytes and "vectors" seven,
// and the tests swap in "taggex" and "VECTORS" to change a digest while keeping the size.
const StubModel kWindrose{DetectorChoice::windrose, {{"tagger.int8.onnx", "tagger"}, {"vectors.npz", "vectors"}}};
// The hub path has an onnx/ folder, but installStub keeps just the file name, so on disk the file
// is model_q4.onnx directly in the revision folder.
const StubModel kGliner{DetectorChoice::gliner, {{"tokenizer.json", "{}"}, {"onnx/model_q4.onnx", "weights"}}};

// Builds one runtime over two installed stub models. The factory takes the place of real loading
// and records each call, so a test can tell a reused model from a reloaded one and a refused
// install from a loaded one.
class ModelRuntimeTest : public ::testing::Test {
protected:
    ModelRuntimeTest()
        : catalog_(stubCatalog({kWindrose, kGliner})),
          runtime_(catalog_, models_.path(), "/unused/libonnxruntime.so.1",
                   [this](DetectorChoice, const std::filesystem::path&, const std::filesystem::path& directory) {
                       // Counts calls of the factory, not attempts to load. An install that is
                       // refused before the factory runs leaves the number as it was.
                       ++loads_;
                       lastFolder_ = directory;
                       return std::make_unique<StubDetector>(alive_);
                   })
    {
        // The runtime is already constructed here, before its files exist. The tests depend on it
        // reading a model's folder when a detection asks for that model, not earlier.
        installStub(models_.path(), kWindrose);
        installStub(models_.path(), kGliner);
    }

    // Takes the bare file name, not the hub path. An empty name gives the folder with a trailing
    // separator, whose parent_path() is the folder itself.
    std::filesystem::path file(const StubModel& model, const char* name) const
    {
        return models_.path() / testing::stubRevision(model.choice) / name;
    }

    testing::TemporaryFolder models_;
    ModelCatalog catalog_;
    std::atomic<int> alive_{0};
    int loads_ = 0;
    std::filesystem::path lastFolder_;
    // Declared last so that it is destroyed first: the detector it may still hold lowers alive_ in
    // its destructor, and the factory writes loads_ and lastFolder_. The constructor also needs
    // models_ and catalog_ to be ready before it.
    ModelRuntime runtime_;
};

TEST_F(ModelRuntimeTest, LoadsAtTheFirstDetectionAndKeepsTheModel)
{
    // With no model loaded, active() reports standard, so the tests below use that value to check
    // that nothing is held.
    EXPECT_EQ(runtime_.active(), DetectorChoice::standard);
    EXPECT_EQ(runtime_.detect(u"Alice", DetectorChoice::windrose).size(), 1u);
    EXPECT_EQ(runtime_.active(), DetectorChoice::windrose);
    EXPECT_EQ(lastFolder_, models_.path() / testing::stubRevision(DetectorChoice::windrose));
    // Changing a file afterwards does not matter: the loaded model stays.
    testing::writeFile(file(kWindrose, "vectors.npz"), "tampered");
    EXPECT_EQ(runtime_.detect(u"Bob", DetectorChoice::windrose).size(), 1u);
    // "tampered" is a byte longer than the pinned content, so a second load would have been
    // refused. One factory call and a successful second detection show that the loaded detector
    // was reused.
    EXPECT_EQ(loads_, 1);
    EXPECT_EQ(alive_, 1);
}

TEST_F(ModelRuntimeTest, StandardDropsTheModelAndFindsNothing)
{
    runtime_.detect(u"Alice", DetectorChoice::windrose);
    EXPECT_TRUE(runtime_.detect(u"Alice", DetectorChoice::standard).empty());
    EXPECT_EQ(alive_, 0);
    EXPECT_EQ(runtime_.active(), DetectorChoice::standard);
}

TEST_F(ModelRuntimeTest, AnotherChoiceUnloadsTheFirstBeforeLoading)
{
    runtime_.detect(u"Alice", DetectorChoice::windrose);
    std::filesystem::remove(file(kGliner, "model_q4.onnx"));
    // A missing file surfaces as std::system_error, while wrong content gives a ModelError.
    EXPECT_THROW(runtime_.detect(u"Alice", DetectorChoice::gliner), std::system_error);
    EXPECT_EQ(alive_, 0);  // the old model went even though the new one failed
    EXPECT_EQ(runtime_.active(), DetectorChoice::standard);
    // And it is loaded again, verified in full, when chosen again.
    runtime_.detect(u"Alice", DetectorChoice::windrose);
    // Two calls, both for windrose: the attempt on gliner failed before it reached the factory.
    EXPECT_EQ(loads_, 2);
    EXPECT_EQ(alive_, 1);
}

TEST_F(ModelRuntimeTest, AChangedFileFailsEveryLoadUntilRepaired)
{
    runtime_.detect(u"Alice", DetectorChoice::windrose);
    // Needed before the file is changed: a model that is still loaded would go on answering and
    // the change would go unnoticed.
    runtime_.unload();
    EXPECT_EQ(alive_, 0);
    testing::writeFile(file(kWindrose, "tagger.int8.onnx"), "taggex");  // same size, other digest
    // Repeating the attempt shows that a refusal leaves nothing behind that a later call could
    // take for a loaded or verified model.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            runtime_.detect(u"Alice", DetectorChoice::windrose);
            ADD_FAILURE() << "loaded a changed model";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::invalid);
        }
        EXPECT_EQ(runtime_.active(), DetectorChoice::standard);
    }
    // Still the one call from the first detection, so the digest is compared before the factory
    // gets the folder.
    EXPECT_EQ(loads_, 1);
    // Putting the pinned bytes back is enough; the same runtime object loads the model again
    // without being rebuilt.
    testing::writeFile(file(kWindrose, "tagger.int8.onnx"), "tagger");
    EXPECT_EQ(runtime_.detect(u"Alice", DetectorChoice::windrose).size(), 1u);
    EXPECT_EQ(loads_, 2);
}

TEST_F(ModelRuntimeTest, EachBrokenInstallFailsWithItsError)
{
    // fileError selects the expected exception: true for std::system_error, false for a ModelError
    // of kind invalid.
    struct Case {
        const char* name;
        std::function<void()> damage;
        bool fileError;
    };
    // The pinned content is the seven bytes "vectors". The size cases write eight and six bytes;
    // the digest case keeps seven, so the size alone cannot give it away.
    const Case cases[] = {
        {"missing file", [&] { std::filesystem::remove(file(kWindrose, "vectors.npz")); }, true},
        {"missing folder", [&] { std::filesystem::remove_all(file(kWindrose, "").parent_path()); }, true},
        {"one byte more", [&] { testing::writeFile(file(kWindrose, "vectors.npz"), "vectors!"); }, false},
        {"one byte less", [&] { testing::writeFile(file(kWindrose, "vectors.npz"), "vector"); }, false},
        {"other digest", [&] { testing::writeFile(file(kWindrose, "vectors.npz"), "VECTORS"); }, false},
    };
    for (const Case& c : cases) {
        // Recreates the folder and rewrites both files, so each case starts from a whole install
        // and the damage of the one before does not carry over.
        installStub(models_.path(), kWindrose);
        c.damage();
        try {
            runtime_.detect(u"Alice", DetectorChoice::windrose);
            ADD_FAILURE() << c.name;
        } catch (const ModelError& e) {
            EXPECT_FALSE(c.fileError) << c.name;
            EXPECT_EQ(e.kind(), ModelError::Kind::invalid) << c.name;
        } catch (const std::system_error&) {
            EXPECT_TRUE(c.fileError) << c.name;
        }
        EXPECT_EQ(loads_, 0) << c.name;
    }
}

TEST_F(ModelRuntimeTest, AnUnsetOrMalformedRevisionNeverTouchesAFolder)
{
    // Joined to the Models root, ".." would name its parent folder. The last value has the length
    // of the revisions that load elsewhere in these tests, but in capitals.
    for (const std::string& revision : {std::string(), std::string(".."), std::string(40, 'A')}) {
        // The entry lists no files, so no size or digest can fail here and the refusal has to come
        // from the revision itself.
        ModelCatalog catalog("https://hub.test/", {{DetectorChoice::privacy, {"a/b", revision, {}}}});
        ModelRuntime runtime(catalog, models_.path(), "/unused", [&](auto...) -> std::unique_ptr<LocalDetector> {
            ADD_FAILURE() << "loaded";
            return nullptr;
        });
        try {
            runtime.detect(u"Alice", DetectorChoice::privacy);
            ADD_FAILURE() << revision;
        } catch (const ModelError& e) {
            EXPECT_EQ(e.kind(), ModelError::Kind::invalid);
        }
    }
}

TEST_F(ModelRuntimeTest, ACancelledLoadStaysUnloaded)
{
    // Cancelled before the call starts, so the load meets a token that is already set.
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(runtime_.detect(u"Alice", DetectorChoice::windrose, token), Cancelled);
    EXPECT_EQ(runtime_.active(), DetectorChoice::standard);
    // The cancellation belongs to that one call: the next one, without the token, loads and
    // detects as usual.
    EXPECT_EQ(runtime_.detect(u"Alice", DetectorChoice::windrose).size(), 1u);
}

// Holds its detection open until the test lets it go, and records overlapping calls.
class GateDetector final : public LocalDetector {
public:
    // entered may be null, and then the detector signals nothing. The counters and the promise are
    // borrowed and must outlive it.
    GateDetector(std::atomic<int>& inside, std::atomic<int>& most, std::shared_future<void> gate,
                 std::promise<void>* entered)
        : inside_(inside), most_(most), gate_(std::move(gate)), entered_(entered)
    {
    }
    std::vector<ModelSpan> detect(std::u16string_view) override
    {
        // The new count is 1 for a call that is alone. An overlapping call would get 2, and most_
        // would keep that after both have left.
        const int now = ++inside_;
        most_ = std::max(most_.load(), now);
        // A promise may be set once and throws the second time. Clearing the pointer first lets
        // the same detector serve a later call.
        if (entered_) std::exchange(entered_, nullptr)->set_value();
        // Once the gate is released, this returns at once for later calls too, so only the first
        // detection has to be held open.
        gate_.wait();
        --inside_;
        return {};
    }

private:
    std::atomic<int>& inside_;
    std::atomic<int>& most_;
    std::shared_future<void> gate_;
    std::promise<void>* entered_;
};

TEST_F(ModelRuntimeTest, TheLockSerialisesDetectionsAndUnloading)
{
    std::atomic<int> inside{0}, most{0}, built{0};
    std::promise<void> release, entered;
    std::shared_future<void> gate = release.get_future().share();
    // Only the first detector built gets the promise. If the unload runs before the second
    // detection, another detector is built, and that one gets null.
    ModelRuntime runtime(catalog_, models_.path(), "/unused", [&](auto...) {
        return std::make_unique<GateDetector>(inside, most, gate, built++ == 0 ? &entered : nullptr);
    });
    // launch::async forces a thread of its own. A deferred call would not start until get(), and
    // the wait for entered would hang.
    auto first = std::async(std::launch::async, [&] { runtime.detect(u"one", DetectorChoice::windrose); });
    // Ensures that the first detection is inside the detector, and so holds the lock, before the
    // other two calls start.
    entered.get_future().wait();
    auto second = std::async(std::launch::async, [&] { runtime.detect(u"two", DetectorChoice::windrose); });
    auto unload = std::async(std::launch::async, [&] { runtime.unload(); });
    // While the first detection runs, neither the second nor the unload gets through.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(unload.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(inside, 1);
    // Either waiting call may now go first. Both orders pass, since the checks below depend only
    // on detections not overlapping.
    release.set_value();
    // get() also rethrows what the thread threw, so a failed detection fails the test.
    first.get();
    second.get();
    unload.get();
    EXPECT_EQ(most, 1);
}

// A detector over one tiny model through the real runtime: each UTF-16 unit is a token
// id, and a token whose top label is not 0 becomes a one-unit person span.
class TinyDetector final : public LocalDetector {
public:
    TinyDetector(const std::filesystem::path& library, const std::filesystem::path& weights)
        : inference_(library, weights)
    {
    }
    std::vector<ModelSpan> detect(std::u16string_view text) override
    {
        std::vector<int64_t> ids(text.begin(), text.end());
        // A one goes along for each id, so both inputs have the same length.
        const std::vector<float> scores = inference_.predict(ids, std::vector<int64_t>(ids.size(), 1));
        std::vector<ModelSpan> spans;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // The scores lie flat, 33 for each token: token 0 has indexes 0 to 32, token 1 has 33
            // to 65.
            const auto row = scores.begin() + std::ptrdiff_t(i * 33);
            // max_element returns the first of equal maxima, so a tie with label 0 counts as label
            // 0 and gives no span.
            if (std::max_element(row, row + 33) != row) spans.push_back({TextRange{int32_t(i), 1}, Category::person});
        }
        return spans;
    }

private:
    Inference inference_;
};

// The privacy layout on disk: the model with its external data beside it.
struct TinyInstall {
    explicit TinyInstall(const std::filesystem::path& weights, const std::filesystem::path& root,
                         const char* dataName = "model_q4.onnx_data")
    {
        const std::string model = testing::fileBytes(weights);
        std::vector<std::pair<std::string, std::string>> files = {{"onnx/model_q4.onnx", model}};
        // The data file is looked up beside the weights and left out when absent. Whatever its
        // source name, it is installed as model_q4.onnx_data.
        const std::filesystem::path data = weights.parent_path() / dataName;
        if (std::filesystem::exists(data)) files.push_back({"onnx/model_q4.onnx_data", testing::fileBytes(data)});
        // The same list is written to disk here and later pinned by the catalog, so sizes and
        // digests agree by construction.
        stub = StubModel{DetectorChoice::privacy, files};
        installStub(root, stub);
    }
    StubModel stub;
};

// Ignores the choice and opens the same file name for every model. The fake runtime test uses it
// for windrose too, whose folder holds no such file.
std::unique_ptr<LocalDetector> tinyFactory(DetectorChoice, const std::filesystem::path& library,
                                           const std::filesystem::path& directory)
{
    return std::make_unique<TinyDetector>(library, directory / "model_q4.onnx");
}

TEST(ModelRuntimeRealTest, TinyModelRunsThroughTheRealRuntime)
{
    testing::TemporaryFolder models;
    const TinyInstall install(testing::tinyClassifier(), models.path());
    const ModelCatalog catalog = stubCatalog({install.stub});
    ModelRuntime runtime(catalog, models.path(), testing::runtimeLibrary(), tinyFactory);
    // Id 33 ('!') and 66 ('B') score label 0; 'A' (65) scores label 32.
    const std::vector<ModelSpan> spans = runtime.detect(u"!A!B", DetectorChoice::privacy);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].range, (TextRange{1, 1}));
}

TEST(ModelRuntimeRealTest, EveryFailureOfTheRealPathIsAModelError)
{
    struct Case {
        const char* name;
        std::filesystem::path weights;
        std::filesystem::path library;
        std::u16string text;
        ModelError::Kind kind;
    };
    // The library case fails while loading, the two bad models fail once they run, and the text of
    // 1025 ids is refused as invalid input, not as a failed run.
    const Case cases[] = {
        {"missing library", testing::tinyClassifier(), "/nonexistent/libonnxruntime.so.1", u"A",
         ModelError::Kind::load},
        {"NaN output", testing::brokenModel("classifier_nan.onnx"), testing::runtimeLibrary(), u"\u0001",
         ModelError::Kind::run},
        {"wrong output shape", testing::brokenModel("classifier_32.onnx"), testing::runtimeLibrary(), u"A",
         ModelError::Kind::run},
        {"too long a text", testing::tinyClassifier(), testing::runtimeLibrary(), std::u16string(1025, u'a'),
         ModelError::Kind::invalid},
    };
    for (const Case& c : cases) {
        // Each case gets a folder and runtime of its own, so no loaded model is carried into the
        // next.
        testing::TemporaryFolder models;
        const TinyInstall install(c.weights, models.path());
        const ModelCatalog catalog = stubCatalog({install.stub});
        ModelRuntime runtime(catalog, models.path(), c.library, tinyFactory);
        try {
            runtime.detect(c.text, DetectorChoice::privacy);
            ADD_FAILURE() << c.name;
        } catch (const ModelError& e) {
            // Nothing but ModelError is caught, so an exception of another type escapes the loop
            // and fails the test.
            EXPECT_EQ(e.kind(), c.kind) << c.name;
        }
    }
}

TEST(ModelRuntimeFakeTest, UnloadOnAChangeOfModelReleasesTheSession)
{
    // Opening the same path twice yields the same loaded library, so the counts read through this
    // handle are those the runtime's calls change. The handle also keeps the library mapped
    // between models.
    void* fake = dlopen(HM_FAKE_RUNTIME, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fake, nullptr);
    const auto reset = reinterpret_cast<void (*)(int)>(dlsym(fake, "hm_fake_reset"));
    const auto counts = reinterpret_cast<FakeRuntimeCounts (*)()>(dlsym(fake, "hm_fake_counts"));
    // Runs before the runtime exists, so that the counts below cover this test's own objects.
    reset(0);
    testing::TemporaryFolder models;
    const TinyInstall install(testing::tinyClassifier(), models.path());
    const ModelCatalog catalog = stubCatalog({install.stub, kWindrose});
    installStub(models.path(), kWindrose);
    ModelRuntime runtime(catalog, models.path(), HM_FAKE_RUNTIME, [](DetectorChoice choice, auto& library, auto& dir) {
        return tinyFactory(choice, library, dir);
    });
    // Index of sessions in the arrays live, created and released, which hold one number for each
    // of eight kinds.
    constexpr int session = 3;
    runtime.detect(u"AB", DetectorChoice::privacy);
    EXPECT_EQ(counts().live[session], 1);
    // Another model: the first one's session is released before the new one loads.
    runtime.detect(u"AB", DetectorChoice::windrose);
    EXPECT_EQ(counts().released[session], 1);
    // One session for privacy and one for windrose; the one released is the first.
    EXPECT_EQ(counts().created[session], 2);
    runtime.detect(u"AB", DetectorChoice::privacy);
    runtime.unload();
    // After the unload no kind may have a live object, not just sessions: anything the detector
    // failed to give back shows up here under its index.
    for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(counts().live[kind], 0) << kind;
    dlclose(fake);
}

} // namespace
} // namespace hushmark
