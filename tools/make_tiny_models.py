#!/usr/bin/python3
"""Writes tiny ONNX models with the exact input and output names, types and shapes of
the three local models, so the real runtime can run them in the tests.

Run with Debian's interpreter and python3-onnx:  /usr/bin/python3 tools/make_tiny_models.py OUTDIR

  tagger.int8.onnx   "words" [1,n], "chars" [1,n,20], "vecs" [1,n,1200] -> [1,n,15]
                     = table[chars[...,0]] + sum(vecs). Character 'A'+t scores the begin
                     label 1+2t, 'a'+t the inside label 2+2t (t = 0..6), all else label 0.
  gliner/model_q4.onnx   the six span inputs -> [1,W,12,13]
                     = table[first piece id of each word] * span_mask; id v scores 8 at
                     flat index v % 156 of its 12x13 block.
  privacy/model_q4.onnx (+ model_q4.onnx_data)   "input_ids", "attention_mask" [1,n] -> [1,n,33]
                     = table[input_ids]; id v scores 8 at label v % 33.
Broken variants for the error paths of the wrapper:
  classifier_nan.onnx    privacy layout; id 1 gives NaN scores, id 2 +inf.
  classifier_32.onnx     privacy layout with 32 scores per token.
  classifier_int.onnx    privacy layout with an int64 output.
  gliner_nan.onnx        span layout; a word whose first piece is id 1 scores NaN.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
IR_VERSION = 8
HIGH = 8.0


def save(graph, path, external=None):
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name="hushmark-tiny")
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    if external:
        for leftover in (path, os.path.join(os.path.dirname(path), external)):
            if os.path.exists(leftover):
                os.remove(leftover)
        onnx.save_model(model, path, save_as_external_data=True, all_tensors_to_one_file=True,
                        location=external, size_threshold=0)
    else:
        onnx.save_model(model, path)


def const(name, array):
    return numpy_helper.from_array(np.asarray(array), name)


def tagger_table():
    table = np.zeros((320, 15), dtype=np.float32)
    table[:, 0] = HIGH
    for t in range(7):
        for char, label in ((ord("A") + t, 1 + 2 * t), (ord("a") + t, 2 + 2 * t)):
            table[char, :] = 0.0
            table[char, label] = HIGH
    return table


def tagger(path):
    inputs = [
        helper.make_tensor_value_info("words", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("chars", TensorProto.INT64, [1, "n", 20]),
        helper.make_tensor_value_info("vecs", TensorProto.FLOAT, [1, "n", 1200]),
    ]
    output = helper.make_tensor_value_info("scores", TensorProto.FLOAT, [1, "n", 15])
    nodes = [
        helper.make_node("Gather", ["chars", "zero"], ["first"], axis=2),
        helper.make_node("Gather", ["table", "first"], ["picked"], axis=0),
        helper.make_node("ReduceSum", ["vecs", "axis2"], ["features"], keepdims=1),
        helper.make_node("Add", ["picked", "features"], ["scores"]),
    ]
    init = [const("zero", np.int64(0)), const("table", tagger_table()), const("axis2", np.array([2], np.int64))]
    save(helper.make_graph(nodes, "tagger", inputs, [output], init), path)


def span_io():
    """The span model's six inputs and its logits output, as the detector feeds and reads them."""
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "T"]),
        helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "T"]),
        helper.make_tensor_value_info("words_mask", TensorProto.INT64, [1, "T"]),
        helper.make_tensor_value_info("text_lengths", TensorProto.INT64, [1, 1]),
        helper.make_tensor_value_info("span_idx", TensorProto.INT64, [1, "S", 2]),
        helper.make_tensor_value_info("span_mask", TensorProto.BOOL, [1, "S"]),
    ]
    return inputs, helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, "W", 12, 13])


def span_graph(table):
    inputs, output = span_io()
    nodes = [
        helper.make_node("Gather", ["input_ids", "zero"], ["ids"], axis=0),
        helper.make_node("Gather", ["words_mask", "zero"], ["mask"], axis=0),
        helper.make_node("Greater", ["mask", "zero"], ["first_piece"]),
        helper.make_node("Compress", ["ids", "first_piece"], ["word_ids"], axis=0),
        helper.make_node("Gather", ["table", "word_ids"], ["rows"], axis=0),
        helper.make_node("Reshape", ["rows", "score_shape"], ["scores"]),
        helper.make_node("Cast", ["span_mask"], ["span_float"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["span_float", "mask_shape"], ["span_weight"]),
        helper.make_node("Mul", ["scores", "span_weight"], ["logits"]),
    ]
    init = [const("zero", np.int64(0)), const("table", table),
            const("score_shape", np.array([1, -1, 12, 13], np.int64)),
            const("mask_shape", np.array([1, -1, 12, 1], np.int64))]
    return helper.make_graph(nodes, "gliner", inputs, [output], init)


def gliner_table(rows=200):
    table = np.zeros((rows, 156), dtype=np.float32)
    for v in range(rows):
        table[v, v % 156] = HIGH
    return table


def classifier_graph(table, output_type=TensorProto.FLOAT):
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "n"]),
    ]
    width = table.shape[1]
    output = helper.make_tensor_value_info("logits", output_type, [1, "n", width])
    nodes = [helper.make_node("Gather", ["table", "input_ids"], ["logits"], axis=0)]
    return helper.make_graph(nodes, "classifier", inputs, [output], [const("table", table)])


def classifier_table(rows=300, width=33):
    table = np.zeros((rows, width), dtype=np.float32)
    for v in range(rows):
        table[v, v % width] = HIGH
    return table


def main(out):
    tagger(os.path.join(out, "windrose", "tagger.int8.onnx"))
    save(span_graph(gliner_table()), os.path.join(out, "gliner", "model_q4.onnx"))
    save(classifier_graph(classifier_table()), os.path.join(out, "privacy", "model_q4.onnx"),
         external="model_q4.onnx_data")

    broken = classifier_table(8)
    broken[1, :] = np.nan
    broken[2, :] = np.inf
    save(classifier_graph(broken), os.path.join(out, "broken", "classifier_nan.onnx"))
    save(classifier_graph(classifier_table(8, 32)), os.path.join(out, "broken", "classifier_32.onnx"))
    save(classifier_graph(classifier_table(8).astype(np.int64), TensorProto.INT64),
         os.path.join(out, "broken", "classifier_int.onnx"))
    broken_spans = gliner_table(8)
    broken_spans[1, :] = np.nan
    save(span_graph(broken_spans), os.path.join(out, "broken", "gliner_nan.onnx"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_tiny_models.py OUTDIR")
    main(sys.argv[1])
