// What the C layer creates and releases on every path, counted by the fake runtime
// library: a failure at any call of opening or running leaves nothing behind.
#include "inference/Inference.h"
#include "inference/hm_inference.h"

#include "fake_runtime/FakeRuntime.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <string>

namespace hushmark {
namespace {

// These values index FakeRuntimeCounts::live and released, so their order must match the one the
// fake library counts by. They run from 0 to 7, the range expectNothingLive walks; a new kind
// needs both places changed.
enum { status, env, options, session, memoryInfo, value, shapeInfo, name };

class FakeRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Held open for the whole test, so the layer's dlopen shares these counts.
        library_ = dlopen(HM_FAKE_RUNTIME, RTLD_NOW | RTLD_LOCAL);
        // A fatal failure in SetUp skips the test body but TearDown still runs, which is why
        // TearDown checks library_ before closing it.
        ASSERT_NE(library_, nullptr) << dlerror();
        // reset_(n) restarts the counts and makes the n-th status-returning call fail; reset_(0)
        // lets every call succeed.
        reset_ = reinterpret_cast<decltype(reset_)>(dlsym(library_, "hm_fake_reset"));
        counts_ = reinterpret_cast<decltype(counts_)>(dlsym(library_, "hm_fake_counts"));
        calls_ = reinterpret_cast<decltype(calls_)>(dlsym(library_, "hm_fake_status_calls"));
        ASSERT_TRUE(reset_ && counts_ && calls_);
        reset_(0);
    }
    void TearDown() override
    {
        if (library_) dlclose(library_);
    }

    void expectNothingLive(const char* where)
    {
        const FakeRuntimeCounts c = counts_();
        for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(c.live[kind], 0) << where << ": kind " << kind;
    }

    void* library_ = nullptr;
    // The three function pointers point into library_, so they may be called only until TearDown
    // closes it.
    void (*reset_)(int) = nullptr;
    FakeRuntimeCounts (*counts_)() = nullptr;
    int (*calls_)() = nullptr;
};

TEST_F(FakeRuntimeTest, OpeningKeepsOneSessionAndClosingReleasesEverything)
{
    hm_model* model = hm_open(HM_FAKE_RUNTIME, "model.onnx");
    ASSERT_NE(model, nullptr);
    const FakeRuntimeCounts open = counts_();
    EXPECT_EQ(open.live[env], 1);
    EXPECT_EQ(open.live[session], 1);
    EXPECT_EQ(open.live[memoryInfo], 1);
    EXPECT_EQ(open.live[name], 1);
    EXPECT_EQ(open.live[options], 0);  // released once the session exists
    hm_close(model);
    expectNothingLive("after close");
    // Checking released as well as live shows that the session was closed exactly once.
    EXPECT_EQ(counts_().released[session], 1);
}

TEST_F(FakeRuntimeTest, AFailureAtAnyStepOfOpeningLeavesNothingBehind)
{
    hm_model* model = hm_open(HM_FAKE_RUNTIME, "model.onnx");
    ASSERT_NE(model, nullptr);
    hm_close(model);
    // The clean pass measures how many calls can fail, so the loop follows the layer when it gains
    // or loses one. The count is read after hm_close, so closing must add no counted call: an
    // extra one would make the last reset_ fail nothing and hm_open succeed.
    const int steps = calls_();
    // A lower bound, because a count of zero would let the loop pass without testing anything.
    ASSERT_GE(steps, 8);
    for (int failing = 1; failing <= steps; ++failing) {
        reset_(failing);
        EXPECT_EQ(hm_open(HM_FAKE_RUNTIME, "model.onnx"), nullptr) << "step " << failing;
        expectNothingLive(("open step " + std::to_string(failing)).c_str());
        EXPECT_EQ(counts_().released[status], 1) << "the failing status is released";
    }
}

TEST_F(FakeRuntimeTest, AFailureAtAnyStepOfARunReleasesItsValues)
{
    hm_model* model = hm_open(HM_FAKE_RUNTIME, "model.onnx");
    ASSERT_NE(model, nullptr);
    // Buffers for three tokens: 20 character ids and 1,200 features each. The output takes the
    // widest layout, 3 * 156 floats for spans, which also covers the 3 * 33 and 3 * 15 of the
    // others.
    int64_t ids[3] = {1, 2, 3};
    int64_t chars[60] = {};
    float vectors[3600] = {};
    float output[3 * 156] = {};
    struct Layout {
        const char* name;
        std::function<int()> run;
    };
    // hm_predict serves two layouts, told apart by the vectors argument: with vectors the second
    // array holds character ids, with nullptr it holds one attention value per token.
    const Layout layouts[] = {
        {"tagger", [&] { return hm_predict(model, 3, ids, chars, vectors, output); }},
        {"classifier", [&] { return hm_predict(model, 3, ids, ids, nullptr, output); }},
        {"spans", [&] { return hm_gliner(model, 3, 3, ids, ids, output); }},
    };
    for (const Layout& layout : layouts) {
        // Resetting after the model is open leaves the calls of opening out of steps, so failing
        // counts from the first call of the run itself.
        reset_(0);
        ASSERT_EQ(layout.run(), 1) << layout.name;
        EXPECT_EQ(output[0], 0.5f);
        const int steps = calls_();
        EXPECT_EQ(counts_().live[value], 0) << layout.name;
        EXPECT_EQ(counts_().live[shapeInfo], 0) << layout.name;
        for (int failing = 1; failing <= steps; ++failing) {
            reset_(failing);
            EXPECT_EQ(layout.run(), 0) << layout.name << " step " << failing;
            // Only what belongs to a run is checked here, since the model stays open across all
            // rounds. Each failed run must also leave it usable for the next one.
            const FakeRuntimeCounts c = counts_();
            EXPECT_EQ(c.live[value], 0) << layout.name << " step " << failing;
            EXPECT_EQ(c.live[shapeInfo], 0) << layout.name << " step " << failing;
            EXPECT_EQ(c.live[status], 0) << layout.name << " step " << failing;
        }
    }
    hm_close(model);
}

TEST_F(FakeRuntimeTest, DroppingTheWrapperClosesItsSession)
{
    {
        Inference inference(HM_FAKE_RUNTIME, "model.onnx");
        EXPECT_EQ(counts_().live[session], 1);
        // Two tokens with 33 label scores each give 66. The inner block ends the wrapper's life
        // before the counts are checked.
        EXPECT_EQ(inference.predict(std::vector<int64_t>{1, 2}, std::vector<int64_t>{1, 1}).size(), 66u);
    }
    expectNothingLive("after the wrapper");
}

} // namespace
} // namespace hushmark
