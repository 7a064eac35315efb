// The three detectors opened from a model folder with the real runtime over the tiny
// models: what a folder lacking a file, or holding a damaged one, makes them throw.
#include "inference/ModelError.h"
#include "inference/detectors/DetectorFixtures.h"
#include "inference/detectors/GLiNER.h"
#include "inference/detectors/PrivacyFilter.h"
#include "inference/detectors/Windrose.h"

#include "../../engine/TemporaryFolder.h"
#include "../TinyModels.h"

#include <gtest/gtest.h>

#include <system_error>

namespace hushmark {
namespace {

namespace fs = std::filesystem;

// The copy keeps its file name, because the detectors look for fixed names in the folder. A
// missing source or an already existing target throws here.
void copyInto(const fs::path& folder, const fs::path& file)
{
    fs::copy_file(file, folder / file.filename());
}

// Turns the outcome of opening into one word, so a table can compare it. The order of the handlers
// matters: std::system_error derives from std::exception, so the general handler would otherwise
// take it and "file" would become "other".
std::string kindOf(const std::function<void()>& open)
{
    try {
        open();
    } catch (const ModelError& e) {
        return e.kind() == ModelError::Kind::load ? "load" : e.kind() == ModelError::Kind::run ? "run" : "invalid";
    } catch (const std::system_error&) {
        return "file";
    } catch (const std::exception&) {
        return "other";
    }
    return "opened";
}

TEST(DetectorLoadTest, MissingAndDamagedFiles)
{
    const fs::path library = testing::runtimeLibrary();
    const nlohmann::json publicFile = testing::jsonFile(testing::tokenizerFixture("gliner_tokenizer.json"));
    const std::string unigram = publicFile.dump();
    nlohmann::json otherModel = publicFile;
    // Only this id differs from the file that opens in the "gliner" case, so the refusal must come
    // from comparing ids, not from the file's shape.
    otherModel["added_tokens"][6]["id"] = 250110;  // "<<ENT>>" of another vocabulary
    const std::string bytes = testing::byteTokenizerJson({}, ".");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> fill;
        std::function<void(const fs::path&)> open;
        std::string expected;
    };
    // Each of these builds a temporary that is destroyed at the end of the statement, so the cases
    // cover construction alone and no detector outlives its folder.
    const auto windrose = [&](const fs::path& d) { Windrose(library, d); };
    const auto gliner = [&](const fs::path& d) { GLiNER(library, d); };
    const auto privacy = [&](const fs::path& d) { PrivacyFilter(library, d); };
    // "windrose without its model" also has an empty archive, yet expects "load": the model's
    // failure has to surface before the archive is judged.
    const Case cases[] = {
        {"windrose without vectors", [](auto& d) { copyInto(d, testing::tinyTagger()); }, windrose, "file"},
        {"windrose with a damaged archive",
         [](auto& d) {
             copyInto(d, testing::tinyTagger());
             testing::writeFile(d / "vectors.npz", "PK not an archive");
         },
         windrose, "invalid"},
        {"windrose without its model", [](auto& d) { testing::writeFile(d / "vectors.npz", ""); }, windrose, "load"},
        {"gliner with a tokenizer of another shape",
         [](auto& d) {
             copyInto(d, testing::tinyGliner());
             // Valid JSON, but the vocabulary is an object instead of a list of pairs, and there
             // are no added tokens.
             testing::writeFile(d / "tokenizer.json", R"({"model":{"vocab":{}}})");
         },
         gliner, "invalid"},
        {"gliner with another model's tokenizer",
         [&](auto& d) {
             copyInto(d, testing::tinyGliner());
             testing::writeFile(d / "tokenizer.json", otherModel.dump());
         },
         gliner, "invalid"},
        {"gliner", [&](auto& d) {
             copyInto(d, testing::tinyGliner());
             testing::writeFile(d / "tokenizer.json", unigram);
         },
         gliner, "opened"},
        {"privacy without its external weights",
         [&](auto& d) {
             // The tokenizer is good here, so the missing weights are the sole cause of the
             // failure.
             copyInto(d, testing::tinyClassifier());
             testing::writeFile(d / "tokenizer.json", bytes);
         },
         privacy, "load"},
        {"privacy without its tokenizer",
         [](auto& d) {
             copyInto(d, testing::tinyClassifier());
             // The weights must lie beside the model under their own name, since an ONNX model
             // refers to external data by a relative path.
             copyInto(d, testing::tinyClassifier().parent_path() / "model_q4.onnx_data");
         },
         privacy, "file"},
        {"privacy", [&](auto& d) {
             copyInto(d, testing::tinyClassifier());
             copyInto(d, testing::tinyClassifier().parent_path() / "model_q4.onnx_data");
             testing::writeFile(d / "tokenizer.json", bytes);
         },
         privacy, "opened"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that a file left by one case cannot supply what the next
        // one lacks.
        testing::TemporaryFolder folder;
        // Filling happens outside kindOf: a failed copy ends the test instead of passing as the
        // expected "file".
        c.fill(folder.path());
        EXPECT_EQ(kindOf([&] { c.open(folder.path()); }), c.expected) << c.name;
    }
}

} // namespace
} // namespace hushmark
