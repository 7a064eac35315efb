// The files of each downloadable model in tiny form: the models that
// tools/make_tiny_models.py writes with tokenizer files and word vectors made here, so
// the real runtime loads and runs them. The tiny tagger scores a token opening with 'A'
// as a person's beginning and one opening with 'a' as its continuation.
#pragma once

#include "inference/StubModels.h"
#include "inference/TinyModels.h"
#include "inference/detectors/DetectorFixtures.h"

#include <nlohmann/json.hpp>

namespace hushmark::testing {

// Word vectors with no word: every feature is 0, so the tiny tagger's scores stand.
inline std::string emptyVectors()
{
    const Bytes archive = vectorArchive({}, true);
    return std::string(archive.begin(), archive.end());
}

// The tiny span model scores 8 for a word whose first piece has id v at flat index
// v mod 156 (width (v mod 156) div 13, label v mod 13). "▁zorblat" (156) is one word of
// label 0, person; "▁call" and "▁now" (100, 101) score only spans four words or longer.
inline std::string glinerTokenizer()
{
    nlohmann::json vocab = nlohmann::json::array();
    for (int id = 0; id < 157; ++id) vocab.push_back(nlohmann::json::array({"<" + std::to_string(id) + ">", -50.0}));
    vocab[4][0] = "\u2581";
    vocab[100][0] = "\u2581call";
    vocab[101][0] = "\u2581now";
    vocab[156][0] = "\u2581zorblat";
    return unigramJson(vocab);
}

// The tiny classifier scores 8 for a token of id v at label v mod 33. Every byte has id
// 33 (outside), except "x" (50, a person begins) and "y" (52, a person ends).
inline std::string privacyTokenizer()
{
    nlohmann::json root = nlohmann::json::parse(byteTokenizerJson({}, R"( ?\p{L}+| ?[^\s\p{L}]+|\s+)"));
    for (auto& [piece, id] : root["model"]["vocab"].items()) id = 33;
    root["model"]["vocab"]["x"] = 50;
    root["model"]["vocab"]["y"] = 52;
    return root.dump();
}

// The files of a model that the real runtime runs, as the hub would serve them.
inline StubModel tinyModel(DetectorChoice choice)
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

} // namespace hushmark::testing
