// Each local detector end to end: its tiny model and tokenizer files installed in a
// Models folder, loaded by the model runtime with the real ONNX Runtime, and a text
// protected through the session, where the model's spans become tags.
#include "SessionFakes.h"

#include "app/Session.h"
#include "engine/Text.h"
#include "inference/ModelRuntime.h"

#include "../engine/TemporaryFolder.h"
#include "../inference/StubModels.h"
#include "../inference/TinyModels.h"
#include "../inference/detectors/DetectorFixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace hushmark::testing {
namespace {

// Word vectors with no word: every feature is 0, so the tiny tagger's scores stand.
std::string emptyVectors()
{
    const Bytes archive = vectorArchive({}, true);
    return std::string(archive.begin(), archive.end());
}

// The tiny span model scores 8 for a word whose first piece has id v at flat index
// v mod 156 (width (v mod 156) div 13, label v mod 13). "▁zorblat" (156) is one word of
// label 0, person; "▁call" and "▁now" (100, 101) score only spans four words or longer.
std::string glinerTokenizer()
{
    nlohmann::json vocab = nlohmann::json::array();
    for (int id = 0; id < 157; ++id) vocab.push_back(nlohmann::json::array({"<" + std::to_string(id) + ">", -50.0}));
    vocab[4][0] = "\u2581";
    vocab[100][0] = "\u2581call";
    vocab[101][0] = "\u2581now";
    vocab[156][0] = "\u2581zorblat";
    return nlohmann::json{{"model", {{"vocab", vocab}}}}.dump();
}

// The tiny classifier scores 8 for a token of id v at label v mod 33. Every byte has id
// 33 (outside), except "x" (50, a person begins) and "y" (52, a person ends).
std::string privacyTokenizer()
{
    nlohmann::json root = nlohmann::json::parse(byteTokenizerJson({}, R"( ?\p{L}+| ?[^\s\p{L}]+|\s+)"));
    for (auto& [piece, id] : root["model"]["vocab"].items()) id = 33;
    root["model"]["vocab"]["x"] = 50;
    root["model"]["vocab"]["y"] = 52;
    return root.dump();
}

StubModel installed(DetectorChoice choice)
{
    switch (choice) {
    case DetectorChoice::windrose:
        return {choice, {{"tagger.int8.onnx", fileBytes(tinyTagger())}, {"vectors.npz", emptyVectors()}}};
    case DetectorChoice::gliner:
        return {choice, {{"tokenizer.json", glinerTokenizer()}, {"onnx/model_q4.onnx", fileBytes(tinyGliner())}}};
    case DetectorChoice::privacy:
    default: {
        const auto data = tinyClassifier().parent_path() / "model_q4.onnx_data";
        return {choice,
                {{"tokenizer.json", privacyTokenizer()},
                 {"onnx/model_q4.onnx", fileBytes(tinyClassifier())},
                 {"onnx/model_q4.onnx_data", fileBytes(data)}}};
    }
    }
}

struct Case {
    DetectorChoice choice;
    QString text;
    QString found;       // what the model marks
    std::u16string category;
};

TEST(LocalDetectorsTest, ModelSpansBecomeTagsThroughTheSession)
{
    // The tiny tagger: a token opening with 'A' begins a person, with 'a' continues one.
    const Case cases[] = {
        {DetectorChoice::windrose, QStringLiteral("see Axq azz soon"), QStringLiteral("Axq azz"), u"person"},
        {DetectorChoice::gliner, QStringLiteral("call zorblat now"), QStringLiteral("zorblat"), u"person"},
        {DetectorChoice::privacy, QStringLiteral("cc x y cc"), QStringLiteral("x y"), u"person"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(detector::raw(c.choice));
        TemporaryFolder models;
        const StubModel stub = installed(c.choice);
        installStub(models.path(), stub);
        const ModelCatalog catalog = stubCatalog({stub});
        ModelRuntime runtime(catalog, models.path(), runtimeLibrary());

        SessionHarness h;
        SessionServices services = h.services();
        services.makeProtector = nullptr;  // the session's own protector
        services.detectModel = [&](std::u16string_view text, DetectorChoice choice) {
            return runtime.detect(text, choice);
        };
        services.unloadModel = [&] { runtime.unload(); };
        Session s(h.settingsFile(), services);
        s.setModel(c.choice);
        s.setSource(c.text);
        h.scheduler->advance(Session::scanDelay);
        ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));

        ASSERT_TRUE(s.result());
        const Protection& p = *s.result();
        ASSERT_NE(p, Protection::modelFailure());
        ASSERT_EQ(p.findings.size(), 1u) << QString::fromStdU16String(p.text).toStdString();
        EXPECT_EQ(p.findings[0].method, u"Local model");
        EXPECT_EQ(p.findings[0].category, c.category);
        EXPECT_EQ(QString::fromStdU16String(std::u16string(text::slice(c.text.toStdU16String(), p.sourceRanges[0]))),
                  c.found);
        EXPECT_EQ(QString::fromStdU16String(p.text), QString(c.text).replace(c.found, QStringLiteral("[PERSON_1]")));
        EXPECT_EQ(runtime.active(), c.choice);
    }
}

} // namespace
} // namespace hushmark::testing
