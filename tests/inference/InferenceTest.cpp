// The C layer and its wrapper against the real runtime library and the tiny models.
#include "inference/Inference.h"
#include "inference/ModelError.h"
#include "inference/hm_inference.h"

#include "TinyModels.h"
#include "engine/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numeric>

namespace hushmark {
namespace {

using testing::brokenModel;
using testing::runtimeLibrary;
using testing::tinyClassifier;
using testing::tinyGliner;
using testing::tinyTagger;

// Only ModelError is caught, so any other exception escapes and fails the test. When nothing is
// thrown, the value returned at the end merely completes the function: ADD_FAILURE has already
// failed the test, even if the caller expected load.
ModelError::Kind kindOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ModelError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no ModelError thrown";
    return ModelError::Kind::load;
}

// Serves as an attention mask with every token switched on, and as filler where only the length of
// an argument matters.
std::vector<int64_t> ones(std::size_t n) { return std::vector<int64_t>(n, 1); }

TEST(InferenceTest, RuntimeLibraryIsInTheBuildTree)
{
    // Without it every model test below fails: scripts/fetch-onnxruntime.sh fetches it.
    ASSERT_TRUE(std::filesystem::is_regular_file(runtimeLibrary())) << runtimeLibrary();
}

TEST(InferenceTest, ClassifierScoresComeBackPerToken)
{
    Inference inference(runtimeLibrary(), tinyClassifier());
    // The tiny classifier scores 8 at label id % 33 and 0 elsewhere. Id 40 wraps to label 7, so
    // the fourth token's 8 sits at 3 * 33 + 7 = 106; a row or column mix-up would move it.
    const std::vector<int64_t> ids = {0, 1, 5, 40};
    const std::vector<float> scores = inference.predict(ids, ones(ids.size()));
    ASSERT_EQ(scores.size(), ids.size() * 33);
    for (std::size_t token = 0; token < ids.size(); ++token)
        for (std::size_t label = 0; label < 33; ++label)
            EXPECT_EQ(scores[token * 33 + label], label == std::size_t(ids[token] % 33) ? 8.0f : 0.0f)
                << token << "/" << label;
}

TEST(InferenceTest, TaggerSeesWordsCharactersAndVectors)
{
    Inference inference(runtimeLibrary(), tinyTagger());
    const std::vector<int64_t> ids = {11, 12, 13};
    // Each word owns 20 consecutive character ids, so indexes 0, 20 and 40 are the first
    // characters of the three words.
    std::vector<int64_t> chars(3 * 20, 0);
    chars[0] = 'A';       // person begins
    chars[20] = 'b';      // organization continues
    chars[40] = 'x';      // outside
    chars[41] = 'A';      // only the first character picks the row
    std::vector<float> vectors(3 * 1200, 0.0f);
    vectors[1199] = 1.5f; // the last feature of the first token
    const std::vector<float> scores = inference.predict(ids, chars, &vectors);
    ASSERT_EQ(scores.size(), 3u * 15);
    // Label 1 of the first token gets 8 for its 'A' plus the 1.5 from its last feature, and label
    // 0 gets the 1.5 alone. Both inputs must therefore arrive, and the vectors must arrive up to
    // their last element.
    EXPECT_EQ(scores[1], 9.5f);
    EXPECT_EQ(scores[0], 1.5f);
    EXPECT_EQ(scores[15 + 4], 8.0f);
    EXPECT_EQ(scores[30 + 0], 8.0f);
    // The third row adds up to exactly 8, so the 'A' at index 41 contributed nothing.
    EXPECT_EQ(std::accumulate(scores.begin() + 30, scores.end(), 0.0f), 8.0f);
}

TEST(InferenceTest, GlinerOffersEverySpanOfUpToTwelveWordsInsideTheText)
{
    Inference inference(runtimeLibrary(), tinyGliner());
    // Id 5 scores width 0 / label 5; id 16 = 13 + 3 scores width 1 / label 3.
    struct Case {
        // The mask gives each word's token its number, counting from 1, and 0 to the tokens around
        // the text.
        std::vector<int64_t> ids, mask;
        std::size_t words;
        // A score lies at word * 156 + width * 13 + label, where 156 is 12 widths of 13 labels and
        // width 0 means a single word. The last case reads word 1, width 1, label 3: 156 + 13 + 3
        // = 172.
        std::size_t index;
        float expected;
    };
    const Case cases[] = {
        {{1, 5, 2}, {0, 1, 0}, 1, 5, 8.0f},          // one word: span (0,0) is open
        {{1, 16, 2}, {0, 1, 0}, 1, 16, 0.0f},        // one word: width 1 is masked
        {{1, 16, 9, 2}, {0, 1, 2, 0}, 2, 16, 8.0f},  // first of two words: width 1 fits
        {{1, 9, 16, 2}, {0, 1, 2, 0}, 2, 156 + 16, 0.0f}, // last word: width 1 runs past the end
    };
    for (const Case& c : cases) {
        const std::vector<float> scores = inference.gliner(c.ids, c.mask, c.words);
        ASSERT_EQ(scores.size(), c.words * 156);
        EXPECT_EQ(scores[c.index], c.expected) << c.index;
        // Every word scores one 8 unless its span is masked. With two words the third case adds up
        // to 16, and the fourth to 8 because the last word's span would pass the end. The sum also
        // catches a score that turns up at another index.
        EXPECT_EQ(std::accumulate(scores.begin(), scores.end(), 0.0f), 8.0f * float(c.words) -
                                                                             (c.expected == 0.0f ? 8.0f : 0.0f));
    }

    // The largest request: 256 words offer 3,072 spans.
    std::vector<int64_t> ids(258, 5), mask(258, 0);
    // 256 words plus one unnumbered token at each end make 258 ids, which is why word w sits at
    // mask[w + 1].
    for (std::size_t w = 0; w < 256; ++w) mask[w + 1] = int64_t(w + 1);
    EXPECT_EQ(inference.gliner(ids, mask, 256).size(), 256u * 156);
}

TEST(InferenceTest, RequestsOfTheWrongShapeNeverReachTheRuntime)
{
    Inference classifier(runtimeLibrary(), tinyClassifier());
    Inference tagger(runtimeLibrary(), tinyTagger());
    Inference gliner(runtimeLibrary(), tinyGliner());
    // Feature vectors for one token and for two, at 1,200 each; the second set is the mismatch in
    // one of the cases.
    const std::vector<float> vectors1(1200), vectors2(2400);
    // The length wanted for the second argument depends on the vectors: n attention values without
    // them, 20 * n character ids with them. Several cases pass a length that would be right for
    // the other layout. The remaining ones step just outside the limits of 1 to 1,024 tokens, 512
    // span tokens and 1 to 256 words.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"no tokens", [&] { classifier.predict({}, {}); }},
        {"1025 tokens", [&] { classifier.predict(std::vector<int64_t>(1025), ones(1025)); }},
        {"attention of the wrong length", [&] { classifier.predict(std::vector<int64_t>(2), ones(3)); }},
        {"character ids without vectors", [&] { classifier.predict(std::vector<int64_t>(1), ones(20)); }},
        {"n attention values with vectors", [&] { tagger.predict(std::vector<int64_t>(1), ones(1), &vectors1); }},
        {"vectors of another token count", [&] { tagger.predict(std::vector<int64_t>(1), ones(20), &vectors2); }},
        {"no span tokens", [&] { gliner.gliner({}, {}, 1); }},
        {"513 span tokens", [&] { gliner.gliner(std::vector<int64_t>(513), std::vector<int64_t>(513), 1); }},
        {"no words", [&] { gliner.gliner(ones(2), ones(2), 0); }},
        {"257 words", [&] { gliner.gliner(ones(2), ones(2), 257); }},
        {"words mask of another length", [&] { gliner.gliner(ones(2), ones(3), 1); }},
    };
    // The kind matters: invalid means the wrapper refused the request, while a request that failed
    // inside the runtime would be reported as run.
    for (const auto& [name, action] : cases) EXPECT_EQ(kindOf(action), ModelError::Kind::invalid) << name;

    // The largest token count is accepted.
    EXPECT_EQ(classifier.predict(std::vector<int64_t>(1024, 3), ones(1024)).size(), 1024u * 33);
}

TEST(InferenceTest, TheLayerRepeatsOnlyItsBounds)
{
    // Going through model() passes the raw handle to the C functions, around the wrapper's own
    // checks. The layer has no exceptions to offer and answers 0 instead.
    Inference gliner(runtimeLibrary(), tinyGliner());
    Inference classifier(runtimeLibrary(), tinyClassifier());
    std::vector<int64_t> ids(1025, 1);
    // Both buffers are sized for the oversized requests, room for 257 words of spans and 1,025
    // rows of labels, so a missing bound would show as a wrong return value and not as a write
    // past the end.
    std::vector<float> out(257 * 156 + 1025 * 33);
    EXPECT_EQ(hm_gliner(gliner.model(), 513, 1, ids.data(), ids.data(), out.data()), 0);
    EXPECT_EQ(hm_gliner(gliner.model(), 2, 257, ids.data(), ids.data(), out.data()), 0);
    EXPECT_EQ(hm_predict(classifier.model(), 1025, ids.data(), ids.data(), nullptr, out.data()), 0);
    EXPECT_EQ(hm_predict(classifier.model(), 0, ids.data(), ids.data(), nullptr, out.data()), 0);
    EXPECT_EQ(hm_predict(nullptr, 1, ids.data(), ids.data(), nullptr, out.data()), 0);
    EXPECT_EQ(hm_gliner(nullptr, 1, 1, ids.data(), ids.data(), out.data()), 0);
    // Closing null has to be harmless; there is no result to compare, so the check is that the
    // call returns.
    hm_close(nullptr);
}

TEST(InferenceTest, WrongOrNonFiniteOutputsAreRunFailures)
{
    Inference nan(runtimeLibrary(), brokenModel("classifier_nan.onnx"));
    // The same model succeeds for ids 0 and 3, which shows that the failures below come from the
    // output values and not from opening the file. The offending id stands second in one call and
    // first in the other, so scanning just one row would miss a case.
    EXPECT_EQ(nan.predict(std::vector<int64_t>{0, 3}, ones(2)).size(), 66u);
    EXPECT_EQ(kindOf([&] { nan.predict(std::vector<int64_t>{0, 1}, ones(2)); }), ModelError::Kind::run);
    EXPECT_EQ(kindOf([&] { nan.predict(std::vector<int64_t>{2, 0}, ones(2)); }), ModelError::Kind::run);

    Inference gliner(runtimeLibrary(), brokenModel("gliner_nan.onnx"));
    EXPECT_EQ(kindOf([&] { gliner.gliner(std::vector<int64_t>{0, 1, 2}, std::vector<int64_t>{0, 1, 0}, 1); }),
              ModelError::Kind::run);

    // These models open without complaint and fail only once their output is looked at. The
    // constructors stay outside kindOf, so a load failure would escape and fail the test.
    Inference narrow(runtimeLibrary(), brokenModel("classifier_32.onnx"));
    EXPECT_EQ(kindOf([&] { narrow.predict(std::vector<int64_t>{0}, ones(1)); }), ModelError::Kind::run);
    Inference integers(runtimeLibrary(), brokenModel("classifier_int.onnx"));
    EXPECT_EQ(kindOf([&] { integers.predict(std::vector<int64_t>{0}, ones(1)); }), ModelError::Kind::run);

    // A model without the inputs of the layout fails in the run.
    Inference classifier(runtimeLibrary(), tinyClassifier());
    // One token with 20 character ids and 1,200 features satisfies the wrapper's length checks, so
    // this request gets as far as the runtime and fails as run, not as invalid.
    const std::vector<float> vectors(1200);
    EXPECT_EQ(kindOf([&] { classifier.predict(std::vector<int64_t>{0}, ones(20), &vectors); }),
              ModelError::Kind::run);
}

TEST(InferenceTest, WhatDoesNotOpenIsALoadFailure)
{
    testing::TemporaryFolder folder;
    testing::writeFile(folder / "garbage.onnx", "not a model at all");
    std::filesystem::copy_file(tinyClassifier(), folder / "model_q4.onnx"); // without its external data
    // The first three pairs vary the library with a good model, the last three the model with a
    // good library, so just one side can be at fault in each. Where the libz path doesn't exist,
    // that pair still ends in a load failure like the missing library.
    const std::pair<std::filesystem::path, std::filesystem::path> cases[] = {
        {folder / "missing.so", tinyClassifier()},
        {tinyClassifier(), tinyClassifier()},  // a file that is no library
        {"/lib/x86_64-linux-gnu/libz.so.1", tinyClassifier()},  // a library without the entry point
        {runtimeLibrary(), folder / "missing.onnx"},
        {runtimeLibrary(), folder / "garbage.onnx"},
        {runtimeLibrary(), folder / "model_q4.onnx"},
    };
    for (const auto& [library, model] : cases) {
        EXPECT_EQ(kindOf([&] { Inference(library, model); }), ModelError::Kind::load) << library << " " << model;
        // Both surfaces must agree: the wrapper throws, and the C function reports the same
        // failure as a null handle.
        EXPECT_EQ(hm_open(library.c_str(), model.c_str()), nullptr);
    }
    EXPECT_EQ(hm_open(nullptr, tinyClassifier().c_str()), nullptr);
}

TEST(InferenceTest, HandlesOpenAndCloseRepeatedlyAndSideBySide)
{
    for (int round = 0; round < 3; ++round) {
        Inference first(runtimeLibrary(), tinyClassifier());
        {
            // The second handle closes at the end of this block while the first is still in use.
            // Closing one must not take down anything the other needs, which the predict after the
            // block checks.
            Inference second(runtimeLibrary(), tinyTagger());
            EXPECT_EQ(first.predict(std::vector<int64_t>{4}, ones(1))[4], 8.0f);
        }
        EXPECT_EQ(first.predict(std::vector<int64_t>{7}, ones(1))[7], 8.0f);
    }
}

TEST(ModelErrorTest, SentencesAreTheOnesShown)
{
    EXPECT_STREQ(ModelError(ModelError::Kind::load).what(),
                 "The selected model couldn\u2019t start. Reinstall it or choose Standard.");
    EXPECT_STREQ(ModelError(ModelError::Kind::run).what(),
                 "Local inference failed. Try a shorter passage or switch to Standard.");
    EXPECT_STREQ(ModelError(ModelError::Kind::invalid).what(),
                 "Model verification failed. Please download the model again.");
}

} // namespace
} // namespace hushmark
