#!/usr/bin/python3
"""tools/pin_models.py against a hub on this machine that answers the model interface's
requests in the hub's own shape: the commit id as "sha", every file under "siblings"
with its "size" and, for large objects, "lfs" with "sha256" and "size"."""
import copy
import http.server
import json
import os
import subprocess
import sys
import tempfile
import threading
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "pin_models.py")
SOURCE_CATALOG = os.path.join(ROOT, "src", "inference", "ModelCatalog.json")

GLINER = "onnx-community/gliner_multi_pii-v1"
PRIVACY = "openai/privacy-filter"
GLINER_COMMIT = "0123456789abcdef0123456789abcdef01234567"
PRIVACY_COMMIT = "fedcba9876543210fedcba9876543210fedcba98"


def digest(n):
    return f"{n:x}".rjust(64, "a")


def sibling(path, size, sha=None):
    entry = {"rfilename": path, "blobId": "b" * 40, "size": size}
    if sha:
        entry["lfs"] = {"sha256": sha, "size": size, "pointerSize": 134}
    return entry


def repository(commit, files):
    return {"_id": "x", "id": "repo", "sha": commit, "private": False,
            "siblings": [sibling(".gitattributes", 1519), sibling("README.md", 4000)] + files}


def public_hub():
    """Both public repositories at the sizes the catalog expects, as the hub lists them."""
    return {
        f"/api/models/{GLINER}/revision/main?blobs=true": repository(GLINER_COMMIT, [
            sibling("tokenizer.json", 16331948, digest(1)),
            sibling("onnx/model_q4.onnx", 893933650, digest(2)),
            sibling("onnx/model.onnx", 1157000000, digest(3))]),
        f"/api/models/{PRIVACY}/revision/main?blobs=true": repository(PRIVACY_COMMIT, [
            sibling("tokenizer.json", 27868174, digest(4)),
            sibling("onnx/model_q4.onnx", 160219, digest(5)),
            sibling("onnx/model_q4.onnx_data", 917120144, digest(6))]),
    }


class Hub(http.server.BaseHTTPRequestHandler):
    answers = {}
    requested = []

    def do_GET(self):
        Hub.requested.append(self.path)
        answer = Hub.answers.get(self.path)
        body = json.dumps(answer).encode() if answer is not None else b'{"error":"Repository not found"}'
        self.send_response(200 if answer is not None else 404)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class PinModelsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Hub)
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()
        cls.hub = f"http://127.0.0.1:{cls.server.server_address[1]}/"

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.output = os.path.join(self.folder.name, "pinned.json")
        Hub.answers = public_hub()
        Hub.requested = []

    def tearDown(self):
        self.folder.cleanup()

    def run_tool(self, *extra, hub=None):
        return subprocess.run([sys.executable, TOOL, "--catalog", SOURCE_CATALOG, "--output", self.output,
                               "--hub", hub or self.hub, *extra],
                              capture_output=True, text=True, timeout=60)

    def test_pins_every_public_model(self):
        result = self.run_tool()
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(SOURCE_CATALOG, encoding="utf-8") as f:
            source = json.load(f)
        with open(self.output, encoding="utf-8") as f:
            pinned = json.load(f)
        self.assertEqual(pinned["hub"], self.hub)
        self.assertEqual(pinned["models"]["gliner"]["revision"], GLINER_COMMIT)
        self.assertEqual([f["sha256"] for f in pinned["models"]["gliner"]["files"]], [digest(1), digest(2)])
        self.assertEqual(pinned["models"]["privacy"]["revision"], PRIVACY_COMMIT)
        self.assertEqual([f["sha256"] for f in pinned["models"]["privacy"]["files"]],
                         [digest(4), digest(5), digest(6)])
        # Paths and sizes stay the catalog's; the model without a repository stays as it was.
        for name in ("gliner", "privacy"):
            self.assertEqual([(f["path"], f["size"]) for f in pinned["models"][name]["files"]],
                             [(f["path"], f["size"]) for f in source["models"][name]["files"]])
        self.assertEqual(pinned["models"]["windrose"], source["models"]["windrose"])
        self.assertIn("windrose: no repository", result.stdout)
        self.assertEqual(sorted(Hub.requested), sorted(public_hub()))

    def test_refusals_write_nothing(self):
        def change(repo, edit):
            def apply(answers):
                edit(answers[f"/api/models/{repo}/revision/main?blobs=true"])
            return apply

        def files(info):
            return {s["rfilename"]: s for s in info["siblings"]}

        cases = {
            "size mismatch": (change(PRIVACY, lambda i: files(i)["onnx/model_q4.onnx_data"]["lfs"].update(size=917120145)),
                              "917120145 bytes"),
            "missing file": (change(GLINER, lambda i: i["siblings"].remove(files(i)["tokenizer.json"])),
                             "has no file tokenizer.json"),
            "revision a branch name": (change(GLINER, lambda i: i.update(sha="main")), "not 40 lower-case hex"),
            "revision too short": (change(GLINER, lambda i: i.update(sha=GLINER_COMMIT[:39])), "not 40 lower-case hex"),
            "revision upper case": (change(PRIVACY, lambda i: i.update(sha=PRIVACY_COMMIT.upper())),
                                    "not 40 lower-case hex"),
            "no revision": (change(PRIVACY, lambda i: i.pop("sha")), "not 40 lower-case hex"),
            "not a large object": (change(GLINER, lambda i: files(i)["tokenizer.json"].pop("lfs")), "no SHA-256"),
            "digest malformed": (change(GLINER, lambda i: files(i)["tokenizer.json"]["lfs"].update(sha256="abc")),
                                 "not 64 lower-case hex"),
            "repository unknown": (lambda a: a.pop(f"/api/models/{PRIVACY}/revision/main?blobs=true"), "answered 404"),
        }
        for name, (edit, message) in cases.items():
            with self.subTest(name):
                Hub.answers = copy.deepcopy(public_hub())
                edit(Hub.answers)
                result = self.run_tool()
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertFalse(os.path.exists(self.output))

    def test_only_a_secure_hub(self):
        for hub in ("http://hub.example/", "ftp://127.0.0.1/", self.hub.rstrip("/")):
            with self.subTest(hub):
                result = self.run_tool(hub=hub)
                self.assertEqual(result.returncode, 1)
                self.assertFalse(os.path.exists(self.output))
        self.assertEqual(Hub.requested, [])


if __name__ == "__main__":
    unittest.main()
