#!/usr/bin/python3
"""Pins the local models: asks the model hub's interface for each repository's current
commit and for the size and SHA-256 of every file the catalog lists, and writes the
catalog with those revisions and digests. Run it on a machine that reaches the hub, then
build with the catalog it wrote:

    /usr/bin/python3 tools/pin_models.py --output pinned-catalog.json
    cmake -S . -B build -DHM_MODEL_CATALOG=$PWD/pinned-catalog.json

The hub reports a file's size and SHA-256 for files stored as large objects, which model
files and their tokenizers are. A file whose size differs from the catalog's exact size,
a file the repository lacks, one without a reported digest or a commit id that is not 40
lower-case hex digits stops the tool before anything is written. A model without a
repository in the catalog (the Windrose model has no public one) stays unpinned.

Options:
  --catalog FILE   the catalog to read (default: src/inference/ModelCatalog.json)
  --output FILE    where to write the pinned catalog (default: the catalog read)
  --hub URL        the hub's address (default: the catalog's "hub")
  --branch NAME    the branch whose current commit is pinned (default: main)
"""
import argparse
import ipaddress
import json
import os
import re
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CATALOG = os.path.join(ROOT, "src", "inference", "ModelCatalog.json")
REVISION = re.compile(r"[0-9a-f]{40}")
DIGEST = re.compile(r"[0-9a-f]{64}")
TIMEOUT_SECONDS = 60


class PinError(Exception):
    pass


def check_hub(hub):
    """An https address ending in "/"; plain http only on this machine (tests)."""
    parts = urllib.parse.urlsplit(hub)
    if not hub.endswith("/") or not parts.hostname:
        raise PinError(f"the hub address {hub!r} is not an address ending in '/'")
    if parts.scheme == "https":
        return
    if parts.scheme == "http":
        host = parts.hostname
        try:
            if host == "localhost" or ipaddress.ip_address(host).is_loopback:
                return
        except ValueError:
            pass
    raise PinError(f"the hub address {hub!r} is not secure (https)")


def model_info(hub, repository, branch):
    """The hub's description of the repository at the branch's current commit, with the
    size and large-object details of every file."""
    address = (f"{hub}api/models/{repository}/revision/{urllib.parse.quote(branch, safe='')}"
               "?blobs=true")
    request = urllib.request.Request(address, headers={"Accept": "application/json",
                                                       "User-Agent": "hushmark-pin-models"})
    try:
        with urllib.request.urlopen(request, timeout=TIMEOUT_SECONDS) as response:
            body = response.read()
    except urllib.error.HTTPError as error:
        raise PinError(f"{repository}: the hub answered {error.code} for {address}") from None
    except (urllib.error.URLError, OSError) as error:
        raise PinError(f"{repository}: the hub could not be reached: {error}") from None
    try:
        info = json.loads(body)
    except ValueError:
        raise PinError(f"{repository}: the hub's answer is not JSON") from None
    if not isinstance(info, dict):
        raise PinError(f"{repository}: the hub's answer is not a model description")
    return info


def pin_model(name, model, hub, branch):
    """The model's entry with the current revision and every file's digest."""
    repository = model["repository"]
    info = model_info(hub, repository, branch)
    revision = info.get("sha")
    if not isinstance(revision, str) or not REVISION.fullmatch(revision):
        raise PinError(f"{name}: the hub's commit id {revision!r} is not 40 lower-case hex digits")
    siblings = info.get("siblings")
    if not isinstance(siblings, list):
        raise PinError(f"{name}: the hub listed no files for {repository}")
    listed = {s.get("rfilename"): s for s in siblings if isinstance(s, dict)}

    pinned = dict(model, revision=revision, files=[])
    for file in model["files"]:
        path, size = file["path"], file["size"]
        sibling = listed.get(path)
        if sibling is None:
            raise PinError(f"{name}: {repository} has no file {path} at {revision}")
        lfs = sibling.get("lfs")
        if not isinstance(lfs, dict) or not isinstance(lfs.get("sha256"), str):
            raise PinError(f"{name}: the hub reports no SHA-256 for {path} (not a large object)")
        reported = lfs.get("size", sibling.get("size"))
        if isinstance(reported, bool) or not isinstance(reported, int) or reported != size:
            raise PinError(f"{name}: {path} has {reported} bytes at {revision}, the catalog expects {size}")
        digest = lfs["sha256"]
        if not DIGEST.fullmatch(digest):
            raise PinError(f"{name}: the hub's digest {digest!r} of {path} is not 64 lower-case hex digits")
        pinned["files"].append(dict(file, sha256=digest))
    return pinned


def pin(catalog, hub, branch, say):
    check_hub(hub)
    out = dict(catalog, hub=hub, models={})
    for name, model in catalog["models"].items():
        if not model.get("repository"):
            say(f"{name}: no repository in the catalog, left unpinned")
            out["models"][name] = model
            continue
        out["models"][name] = pin_model(name, model, hub, branch)
        say(f"{name}: {model['repository']} at {out['models'][name]['revision']}")
    return out


def write_atomically(path, text):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(dir=folder, prefix=".pin-", suffix=".json")
    try:
        with os.fdopen(handle, "w", encoding="utf-8") as out:
            out.write(text)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--catalog", default=DEFAULT_CATALOG)
    parser.add_argument("--output")
    parser.add_argument("--hub")
    parser.add_argument("--branch", default="main")
    args = parser.parse_args(argv)
    try:
        with open(args.catalog, encoding="utf-8") as source:
            catalog = json.load(source)
        pinned = pin(catalog, args.hub or catalog["hub"], args.branch, lambda line: print(line))
    except PinError as error:
        print(f"pin_models: {error}; nothing written", file=sys.stderr)
        return 1
    except (OSError, ValueError, KeyError, TypeError) as error:
        print(f"pin_models: cannot read the catalog {args.catalog}: {error!r}", file=sys.stderr)
        return 1
    write_atomically(args.output or args.catalog, json.dumps(pinned, indent=2, ensure_ascii=False) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
