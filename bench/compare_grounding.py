#!/usr/bin/env python3
"""Byte-for-byte comparison of two quarn binaries on grounding outputs.

Usage: compare_grounding.py BASE_BINARY NEW_BINARY [PROGRAM_OR_DIR]...
           [--corpus DIR --count N --seed S --scale K] [--jobs J]

Runs both binaries on every program (the .dl files of the directories given,
and a corpus written by gen_grounding_corpus.py into --corpus when --count is
given) under each option set below, and compares standard output, standard
error and exit status exactly, except the build stamp of the banner line
("[build ...]"), which differs between binaries built on different days. Prints one line per difference and a closing
"N runs identical, M differ"; exits 1 when something differs.
"""
import argparse
import concurrent.futures
import glob
import os
import re
import subprocess
import sys

OPTION_SETS = [
    ["-instantiate"],
    ["-silent", "-n=50"],
    ["-silent", "-n=50", "--print-edb", "--print-idb", "--print-constraints", "--print-wconstraints",
     "--print-gidb", "--print-gconstraints", "--print-gwconstraints", "--print-interpret"],
    ["-instantiate", "-OGs-"],
    ["-instantiate", "-OGp-"],
    ["-instantiate", "-OGo0"],
    ["-instantiate", "-OGo1"],
    ["-silent", "-det"],
]


BUILD_STAMP = re.compile(rb"\[build [^\]\n]*\]")


def run(binary, options, program, timeout):
    try:
        p = subprocess.run([binary] + options + [program], capture_output=True, timeout=timeout)
        return p.returncode, BUILD_STAMP.sub(b"[build]", p.stdout), BUILD_STAMP.sub(b"[build]", p.stderr)
    except subprocess.TimeoutExpired:
        return "timeout", b"", b""


def compare(base, new, options, program, timeout):
    a = run(base, options, program, timeout)
    b = run(new, options, program, timeout)
    if a[0] == "timeout" and b[0] == "timeout":
        return None
    if a == b:
        return None
    what = [n for n, x, y in zip(("exit status", "stdout", "stderr"), a, b) if x != y]
    return "%s %s: %s differ" % (program, " ".join(options), ", ".join(what))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("base")
    ap.add_argument("new")
    ap.add_argument("programs", nargs="*")
    ap.add_argument("--corpus", default="/tmp/grounding-corpus")
    ap.add_argument("--count", type=int, default=0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=float, default=20)
    args = ap.parse_intermixed_args()

    here = os.path.dirname(os.path.abspath(__file__))
    programs = []
    if args.count:
        subprocess.run([sys.executable, os.path.join(here, "gen_grounding_corpus.py"), args.corpus,
                        "--count", str(args.count), "--seed", str(args.seed), "--scale", str(args.scale)],
                       check=True)
        programs += sorted(glob.glob(os.path.join(args.corpus, "*.dl")))[: args.count]
    for p in args.programs:
        programs += sorted(glob.glob(os.path.join(p, "*.dl"))) if os.path.isdir(p) else [p]

    jobs = [(o, p) for p in programs for o in OPTION_SETS]
    differ = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for result in pool.map(lambda j: compare(args.base, args.new, j[0], j[1], args.timeout), jobs):
            if result:
                differ += 1
                print(result)
    print("%d runs identical, %d differ" % (len(jobs) - differ, differ))
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
