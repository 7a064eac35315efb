// A model that cannot be used never yields a rules-only protection: every failure of
// the runtime, with the real library over the tiny models, becomes the model-unavailable
// result of the session's protector.
#include "app/session/Session.h"
#include "inference/Inference.h"
#include "inference/ModelRuntime.h"

#include "engine/TemporaryFolder.h"
#include "inference/StubModels.h"
#include "inference/TinyModels.h"

#include <gtest/gtest.h>

namespace hushmark {
namespace {

// Marks every unit whose tiny-model label is 1 ('C', for one) as a person.
class TinyDetector final : public LocalDetector {
public:
    TinyDetector(const std::filesystem::path& library, const std::filesystem::path& weights)
        : inference_(library, weights)
    {
    }
    // Skips tokenizing: each UTF-16 unit is passed as its own token id, so token i is also text
    // position i and a span needs no mapping back.
    std::vector<ModelSpan> detect(std::u16string_view text) override
    {
        const std::vector<int64_t> ids(text.begin(), text.end());
        const std::vector<float> scores = inference_.predict(ids, std::vector<int64_t>(ids.size(), 1));
        std::vector<ModelSpan> spans;
        // The scores lie flat, 33 to a unit, so label 1 of unit 3 is at 3 * 33 + 1 = 100. A NaN
        // compares false here and would pass for no finding, so the NaN case depends on the
        // failure being raised before this loop.
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (scores[i * 33 + 1] > 0.0f) spans.push_back({TextRange{int32_t(i), 1}, Category::person});
        return spans;
    }

private:
    Inference inference_;
};

// The defaults describe a working install, the real library and no damage, so a case names just
// the part it spoils.
struct Install {
    std::filesystem::path weights;
    std::filesystem::path library = testing::runtimeLibrary();
    std::function<void(const std::filesystem::path& folder)> damage = [](auto&) {};
};

// Installs the weights in a temporary Models folder, damages them if asked, and runs the text
// through the session's own protector with a real runtime behind it. Whatever the runtime throws
// has to come out as a Protection.
Protection protectWith(const Install& install, const std::u16string& text)
{
    testing::TemporaryFolder models;
    std::vector<std::pair<std::string, std::string>> files = {
        {"onnx/model_q4.onnx", testing::fileBytes(install.weights)}};
    const auto data = install.weights.parent_path() / "model_q4.onnx_data";
    // The weights may keep their tensors in a second file beside them; it is installed and pinned
    // just when it exists.
    if (std::filesystem::exists(data)) files.push_back({"onnx/model_q4.onnx_data", testing::fileBytes(data)});
    const testing::StubModel stub{DetectorChoice::privacy, files};
    testing::installStub(models.path(), stub);
    // The damage comes after the install, while the catalog is built from the undamaged bytes in
    // stub. The folder therefore disagrees with its pins, which is what the size and digest cases
    // need.
    install.damage(models.path() / testing::stubRevision(DetectorChoice::privacy));
    const ModelCatalog catalog = testing::stubCatalog({stub});
    // The factory replaces the detector for this choice, so no tokenizer file has to be installed.
    // The runtime still deals with the folder and the library around it.
    ModelRuntime runtime(catalog, models.path(), install.library, [](DetectorChoice, auto& library, auto& folder) {
        return std::make_unique<TinyDetector>(library, folder / "model_q4.onnx");
    });
    const Protector protector = Session::standardProtector(
        Preferences::defaults(), DetectorChoice::privacy,
        [&](std::u16string_view t, DetectorChoice choice) { return runtime.detect(t, choice); });
    return protector(text);
}

TEST(ModelProtectionTest, TheTinyModelsFindingsAreProtected)
{
    const Protection p = protectWith({testing::tinyClassifier()}, u"xx C xx");
    EXPECT_NE(p, Protection::modelFailure());
    // The single C is the one unit marked, so its place in the text must have changed and the
    // count must be exactly one.
    EXPECT_EQ(p.text.find(u" C "), std::u16string::npos);
    EXPECT_EQ(p.count, 1);
}

TEST(ModelProtectionTest, EveryFailureGivesTheModelUnavailableResult)
{
    const auto write = [](const char* name, std::string bytes) {
        return [=](const std::filesystem::path& folder) { testing::writeFile(folder / name, bytes); };
    };
    const std::pair<const char*, Install> cases[] = {
        {"missing library", {testing::tinyClassifier(), "/nonexistent/libonnxruntime.so.1"}},
        {"missing file",
         {testing::tinyClassifier(), testing::runtimeLibrary(),
          [](auto& folder) { std::filesystem::remove(folder / "model_q4.onnx_data"); }}},
        {"wrong size", {testing::tinyClassifier(), testing::runtimeLibrary(), write("model_q4.onnx", "short")}},
        {"wrong digest",
         {testing::tinyClassifier(), testing::runtimeLibrary(),
          [](auto& folder) {
              // Flips the lowest bit of the middle byte. The size stays the same, so the digest is
              // the one check that can notice.
              std::string bytes = testing::fileBytes(folder / "model_q4.onnx_data");
              bytes[bytes.size() / 2] ^= 1;
              testing::writeFile(folder / "model_q4.onnx_data", bytes);
          }}},
        {"wrong output shape", {testing::brokenModel("classifier_32.onnx")}},
        {"NaN output", {testing::brokenModel("classifier_nan.onnx")}},
    };
    for (const auto& [name, install] : cases)
        EXPECT_EQ(protectWith(install, u"\u0001\u0003"), Protection::modelFailure()) << name;
}

} // namespace
} // namespace hushmark
