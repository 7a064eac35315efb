#!/usr/bin/python3
"""Writes tests/inference/detectors/fixtures/gliner_tokenizer.json: a small unigram
tokenizer file in the layout of the GLiNER model's own "tokenizer.json" on the hub (a
multilingual DeBERTa vocabulary with GLiNER's three added tokens): the added tokens
with their ids, normalizer, Metaspace pre-tokenizer, template post-processor, decoder
and a Unigram model whose vocabulary is a list of [piece, log probability] pairs.

The pieces cover the label words of the prompt and a few test words; their scores are
made up, so the splits they give are the fixture's own.

    /usr/bin/python3 tools/make_unigram_fixture.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "tests", "inference", "detectors", "fixtures", "gliner_tokenizer.json")

SPECIAL = ["[PAD]", "[CLS]", "[SEP]", "[UNK]"]
# The vocabulary proper ends before [MASK]; GLiNER appended its tokens after it.
ADDED_AFTER_VOCABULARY = [("[MASK]", 250101), ("[FLERT]", 250102), ("<<ENT>>", 250103), ("<<SEP>>", 250104)]

PIECES = [
    ("\u2581", -3.0),
    ("\u2581person", -8.0), ("\u2581organization", -9.5), ("\u2581email", -9.0), ("\u2581phone", -9.0),
    ("\u2581number", -8.5), ("\u2581address", -9.0), ("\u2581date", -8.8), ("\u2581bank", -9.1),
    ("\u2581account", -9.2), ("\u2581credit", -9.3), ("\u2581card", -9.0), ("\u2581ID", -9.4),
    ("\u2581URL", -10.0), ("\u2581IP", -10.0), ("\u2581money", -9.0), ("\u2581pass", -9.0), ("word", -9.5),
    ("\u2581Jane", -10.5), ("\u2581Doe", -11.0), ("\u2581Berlin", -10.0), ("\u2581Acme", -12.0),
    ("\u2581M\u00fcller", -12.5), ("\u2581call", -9.0), ("\u2581now", -8.0),
    ("a", -5.0), ("e", -5.0), ("i", -5.5), ("o", -5.5), ("n", -5.6), ("r", -5.7), ("s", -5.8), ("t", -5.8),
    (",", -4.0), (".", -4.0), ("-", -6.0), ("@", -8.0),
]


def tokenizer():
    vocab = [[piece, 0.0] for piece in SPECIAL] + [[piece, score] for piece, score in PIECES]
    added = [{"id": i, "content": piece, "single_word": False, "lstrip": False, "rstrip": False,
              "normalized": False, "special": True} for i, piece in enumerate(SPECIAL)]
    added += [{"id": i, "content": piece, "single_word": False, "lstrip": False, "rstrip": False,
               "normalized": piece.startswith("<<"), "special": not piece.startswith("<<")}
              for piece, i in ADDED_AFTER_VOCABULARY]
    return {
        "version": "1.0",
        "truncation": None,
        "padding": None,
        "added_tokens": added,
        "normalizer": {"type": "Sequence", "normalizers": [
            {"type": "Replace", "pattern": {"Regex": " {2,}"}, "content": " "}]},
        "pre_tokenizer": {"type": "Sequence", "pretokenizers": [
            {"type": "WhitespaceSplit"},
            {"type": "Metaspace", "replacement": "\u2581", "prepend_scheme": "always", "split": True}]},
        "post_processor": {"type": "TemplateProcessing",
                           "single": [{"SpecialToken": {"id": "[CLS]", "type_id": 0}},
                                      {"Sequence": {"id": "A", "type_id": 0}},
                                      {"SpecialToken": {"id": "[SEP]", "type_id": 0}}],
                           "pair": [],
                           "special_tokens": {name: {"id": name, "ids": [i], "tokens": [name]}
                                              for i, name in ((1, "[CLS]"), (2, "[SEP]"))}},
        "decoder": {"type": "Metaspace", "replacement": "\u2581", "prepend_scheme": "always", "split": True},
        "model": {"type": "Unigram", "unk_id": 3, "vocab": vocab, "byte_fallback": False},
    }


def main():
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as out:
        json.dump(tokenizer(), out, ensure_ascii=False, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
