#!/usr/bin/env python3
"""Compares the speed of two Hushmark builds, run by run on the same machine.

    bench/compare/compare.py BASE_BUILD NEW_BUILD [--runs N] [--platform xcb|offscreen]

BASE_BUILD and NEW_BUILD are build folders of two checkouts (for example main in a
second git worktree), configured with -DCMAKE_BUILD_TYPE=Release and built with at
least the targets hm_engine, hm_protect and hushmark:

    git worktree add /tmp/hm-base main
    cmake -S /tmp/hm-base -B /tmp/hm-base/build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build /tmp/hm-base/build/release --target hm_engine hm_protect hushmark
    (the same for this checkout into build/release)
    bench/compare/compare.py /tmp/hm-base/build/release build/release

It compiles bench/compare/protect_timing.cpp against each build's engine library, then
runs every measurement once per build and round, the two builds alternating, and prints
the median of the rounds (at least 5; 7 by default) with the ratio new / base:

  - protect on the 150,000-unit benchmark text and on 1,000,000 units of a varied
    mixed text (steady state: the median of several calls after a first one);
  - the first protect in a process against a later one, in protect_timing and as the
    wall time of hm_protect on a short text;
  - peak resident memory of one protect of the 1,000,000-unit text;
  - start-up of the application to its first exposed window, and of a bare Qt window
    with two plain-text panes (bench/compare/bare_window.cpp), both timed by a
    preloaded library (bench/compare/first_window.cpp) that ends the process there.
    With xcb (the default when Xvfb is installed) the windows go to a private Xvfb.

Before timing it compares the whole output (protected text, findings, mapping,
warnings; plain and strict) of both builds on both texts and the 1,000,000-unit
benchmark text, and says where they differ first. Needs g++, pkg-config and the build's
packages (scripts/setup-debian.sh). Not part of the tests: it takes several minutes.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SHORT_TEXT = ("Dear Mr. Jonathan Whitfield, thank you for your order 2024-03-17 of 1,250.00 EUR.\n"
              "You can reach Anna Schneider at anna.schneider@example.com or +49 30 12345678.\n")


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def pkg(*names):
    return run(["pkg-config", "--cflags", "--libs", *names]).split()


def source_dir(build):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                return line.split("=", 1)[1].strip()
    sys.exit(f"{build} is no CMake build folder")


class Build:
    def __init__(self, name, folder, work):
        self.name = name
        self.folder = os.path.abspath(folder)
        self.source = source_dir(self.folder)
        self.timing = os.path.join(work, f"protect_timing_{name}")
        self.app = os.path.join(self.folder, "bin", "hushmark")
        self.protect_tool = os.path.join(self.folder, "bin", "hm_protect")
        self.data = os.path.join(work, f"home_{name}")
        engine = os.path.join(self.folder, "src", "core", "engine", "libhm_engine.a")
        for path in (engine, self.app, self.protect_tool):
            if not os.path.exists(path):
                sys.exit(f"missing {path}: build hm_engine, hm_protect and hushmark in {self.folder}")
        print(f"compiling the timing driver against {self.name} ({self.source})", flush=True)
        run(["g++", "-std=c++20", "-O2", "-DNDEBUG", "-I", os.path.join(self.source, "src"),
             os.path.join(HERE, "protect_timing.cpp"), engine, "-o", self.timing,
             *pkg("icu-uc", "icu-i18n"), "-lcld2"])

    def environment(self, runtime):
        env = dict(os.environ)
        env.update(XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=os.path.join(self.data, "data"),
                   XDG_CONFIG_HOME=os.path.join(self.data, "config"), XDG_CACHE_HOME=os.path.join(self.data, "cache"))
        return env


def window_seconds(cmd, env, shim):
    """Seconds from launch to the first exposed window."""
    env = dict(env, LD_PRELOAD=shim)
    start = time.monotonic()
    out = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=60)
    lines = out.stdout.split()
    if not lines:
        sys.exit(f"{cmd[0]} showed no window: {out.stderr.strip()}")
    return float(lines[-1]) - start


def wall_seconds(cmd, stdin_text, env=None):
    start = time.monotonic()
    subprocess.run(cmd, input=stdin_text, capture_output=True, text=True, check=True, env=env)
    return time.monotonic() - start


def first_difference(a_path, b_path):
    with open(a_path, encoding="utf-8", errors="replace") as a, open(b_path, encoding="utf-8", errors="replace") as b:
        for number, (x, y) in enumerate(zip(a, b), 1):
            if x != y:
                return f"line {number}:\n  base: {x.rstrip()[:300]}\n  new:  {y.rstrip()[:300]}"
    return "one output is longer"


def start_xvfb():
    for display in range(91, 120):
        if os.path.exists(f"/tmp/.X11-unix/X{display}") or os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                return server, f":{display}"
            if server.poll() is not None:
                break
            time.sleep(0.05)
        server.send_signal(signal.SIGTERM)
        server.wait()
    sys.exit("could not start Xvfb")


def main():
    parser = argparse.ArgumentParser(description="Compares the speed of two Hushmark builds.")
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--platform", choices=["xcb", "offscreen"],
                        default="xcb" if shutil.which("Xvfb") else "offscreen")
    args = parser.parse_args()
    if args.runs < 5:
        sys.exit("at least 5 runs")

    work = tempfile.mkdtemp(prefix="hm-compare-")
    server = None
    try:
        builds = [Build("base", args.base, work), Build("new", args.new, work)]
        shim = os.path.join(work, "first_window.so")
        bare = os.path.join(work, "bare_window")
        qt = pkg("Qt6Widgets")
        run(["g++", "-std=c++20", "-O2", "-fPIC", "-shared", os.path.join(HERE, "first_window.cpp"), "-o", shim, *qt])
        run(["g++", "-std=c++20", "-O2", "-fPIC", os.path.join(HERE, "bare_window.cpp"), "-o", bare, *qt])

        texts = {"bench150k": ("bench", 150000), "varied1M": ("varied", 1000000), "bench1M": ("bench", 1000000)}
        paths = {}
        for key, (kind, units) in texts.items():
            paths[key] = os.path.join(work, key + ".txt")
            run([builds[1].timing, "text", kind, str(units), paths[key]])
        short = os.path.join(work, "short.txt")
        with open(short, "w", encoding="utf-8") as f:
            f.write(SHORT_TEXT)

        print("comparing the whole output of both builds", flush=True)
        same = True
        for key in texts:
            outs = []
            for b in builds:
                outs.append(os.path.join(work, f"out_{key}_{b.name}.txt"))
                run([b.timing, "output", paths[key], outs[-1]])
            if open(outs[0], "rb").read() == open(outs[1], "rb").read():
                print(f"  {key}: identical")
            else:
                same = False
                print(f"  {key}: DIFFERENT, {first_difference(*outs)}")

        env_base = dict(os.environ)
        if args.platform == "xcb":
            server, display = start_xvfb()
            env_base.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        else:
            env_base.update(QT_QPA_PLATFORM="offscreen")
        env_base.pop("WAYLAND_DISPLAY", None)
        os.environ.update(env_base)

        # One launch of each to create the settings files and warm the caches.
        for b in builds:
            window_seconds([b.app], b.environment(tempfile.mkdtemp(dir=work)), shim)
        window_seconds([bare], env_base, shim)

        results = {b.name: {} for b in builds}
        results["bare"] = {}

        def add(name, key, value):
            results[name].setdefault(key, []).append(value)

        for round_number in range(args.runs):
            order = builds if round_number % 2 == 0 else builds[::-1]
            print(f"round {round_number + 1} of {args.runs}", flush=True)
            for b in order:
                add(b.name, "protect 150k bench text (ms)", float(run([b.timing, "steady", paths["bench150k"], "5"])))
                add(b.name, "protect 1M varied text (ms)", float(run([b.timing, "steady", paths["varied1M"], "3"])))
                add(b.name, "protect 1M bench text (ms)", float(run([b.timing, "steady", paths["bench1M"], "3"])))
                first, later = map(float, run([b.timing, "first", short]).split())
                add(b.name, "first protect (ms)", first)
                add(b.name, "later protect (ms)", later)
                add(b.name, "first minus later (ms)", first - later)
                add(b.name, "hm_protect short text (ms)",
                    1000 * wall_seconds([b.protect_tool], SHORT_TEXT, b.environment(tempfile.mkdtemp(dir=work))))
                before, after = map(int, run([b.timing, "peak", paths["varied1M"]]).split())
                add(b.name, "peak RSS 1M varied text (MiB)", after / 1024)
                add(b.name, "RSS added by protect (MiB)", (after - before) / 1024)
                add(b.name, "start-up to window (ms)",
                    1000 * window_seconds([b.app], b.environment(tempfile.mkdtemp(dir=work)), shim))
            add("bare", "start-up to window (ms)", 1000 * window_seconds([bare], env_base, shim))

        print(f"\nmedians of {args.runs} rounds ({args.platform})")
        print(f"{'measure':34} {'base':>10} {'new':>10} {'new/base':>9}")
        for key in results["base"]:
            base = statistics.median(results["base"][key])
            new = statistics.median(results["new"][key])
            ratio = f"{new / base:9.3f}" if base > 0 else ""
            print(f"{key:34} {base:10.2f} {new:10.2f} {ratio}")
        bare_ms = statistics.median(results["bare"]["start-up to window (ms)"])
        print(f"{'bare Qt window start-up (ms)':34} {bare_ms:10.2f}")
        for b in builds:
            app_ms = statistics.median(results[b.name]["start-up to window (ms)"])
            print(f"{b.name} start-up / bare window: {app_ms / bare_ms:.3f}")
        print("outputs identical" if same else "OUTPUTS DIFFER")
    finally:
        if server:
            server.send_signal(signal.SIGTERM)
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
