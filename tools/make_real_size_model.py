#!/usr/bin/python3
"""Writes models of the real models' size for the model benchmark (bench/model_runtime.cpp),
never for the tests or the repository: each is about 900 MB of real initializers that
the graph reads, with the inputs and output of the local model it stands for.

    /usr/bin/python3 tools/make_real_size_model.py OUTDIR

  OUTDIR/gliner/model_q4.onnx   893,933,650 bytes or a little more, weights inside the
                                file like the GLiNER model's: a 250,000 x 768 float
                                embedding-sized table (the largest tensor of that model)
                                and twelve 10.5 MB layer tables, all gathered by the first
                                piece of each word, so every weight is loaded and read.
  OUTDIR/privacy/model_q4.onnx + model_q4.onnx_data   the PrivacyFilter layout with its
                                ~917 MB of weights in the external data file.

Values are seeded random numbers, so nothing is sparse or compressible.
"""
import os
import sys

import numpy as np
from onnx import TensorProto, helper

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_tiny_models import const, save, span_io  # noqa: E402

EMBEDDING_ROWS = 250_000 * 768 // 156  # the embedding's floats, as rows of 12 x 13 scores
LAYERS = 12
LAYER_ROWS = 10_500_000 // (156 * 4)
SCALE = 1e-3


def weights(rows, width, seed):
    return (np.random.default_rng(seed).standard_normal((rows, width), dtype=np.float32) * SCALE)


def span_model(path):
    inputs, output = span_io()
    nodes = [
        helper.make_node("Gather", ["input_ids", "zero"], ["ids"], axis=0),
        helper.make_node("Gather", ["words_mask", "zero"], ["mask"], axis=0),
        helper.make_node("Greater", ["mask", "zero"], ["first_piece"]),
        helper.make_node("Compress", ["ids", "first_piece"], ["word_ids"], axis=0),
        helper.make_node("Mod", ["word_ids", "embedding_rows"], ["embedding_ids"]),
        helper.make_node("Gather", ["embedding", "embedding_ids"], ["sum0"], axis=0),
        helper.make_node("Mod", ["word_ids", "layer_rows"], ["layer_ids"]),
    ]
    init = [const("zero", np.int64(0)), const("embedding_rows", np.int64(EMBEDDING_ROWS)),
            const("layer_rows", np.int64(LAYER_ROWS)), const("embedding", weights(EMBEDDING_ROWS, 156, 1))]
    for layer in range(LAYERS):
        init.append(const(f"layer{layer}", weights(LAYER_ROWS, 156, 2 + layer)))
        nodes.append(helper.make_node("Gather", [f"layer{layer}", "layer_ids"], [f"rows{layer}"], axis=0))
        nodes.append(helper.make_node("Add", [f"sum{layer}", f"rows{layer}"], [f"sum{layer + 1}"]))
    nodes += [
        helper.make_node("Reshape", [f"sum{LAYERS}", "score_shape"], ["scores"]),
        helper.make_node("Cast", ["span_mask"], ["span_float"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["span_float", "mask_shape"], ["span_weight"]),
        helper.make_node("Mul", ["scores", "span_weight"], ["logits"]),
    ]
    init += [const("score_shape", np.array([1, -1, 12, 13], np.int64)),
             const("mask_shape", np.array([1, -1, 12, 1], np.int64))]
    save(helper.make_graph(nodes, "gliner", inputs, [output], init), path)


def classifier_model(path):
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "n"]),
    ]
    output = helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, "n", 33])
    rows = 917_000_000 // (33 * 4)
    nodes = [
        helper.make_node("Mod", ["input_ids", "rows"], ["ids"]),
        helper.make_node("Gather", ["table", "ids"], ["logits"], axis=0),
    ]
    init = [const("rows", np.int64(rows)), const("table", weights(rows, 33, 20))]
    save(helper.make_graph(nodes, "classifier", inputs, [output], init), path, external="model_q4.onnx_data")


def main(out):
    span_model(os.path.join(out, "gliner", "model_q4.onnx"))
    classifier_model(os.path.join(out, "privacy", "model_q4.onnx"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_real_size_model.py OUTDIR")
    main(sys.argv[1])
