#!/usr/bin/env python3
"""Reads back what -instantiate writes and compares the answer sets.

Usage: readback_instantiation.py QUARN_BINARY [--count N] [--seed S] [--jobs J]
           [--timeout T] [--no-cases]

For every program P, `quarn -instantiate P` writes a ground program G; then
`quarn -silent G` must print the answer sets (and, with weak constraints, the
best models with their costs) of `quarn -silent P`. G holds the internal
predicates of P's rewritings and those that carry the elements of ground
aggregates under names P does not use; their atoms are left out of G's answer
sets before the comparison, as an atom whose predicate name is no word of P.

The programs: N programs (default 100) of the grounding corpus
(gen_grounding_corpus.py) and N of the search corpus (corpus.py), both from
seed S (default 1), and the single-file programs of tests/cases/*.txt, run
without their case arguments except -N (not those with objects, whose ground
program keeps the object arguments, nor the long searches that the cases stop
by a signal, nor those with two queries, where the
parser's notice of the replaced query is part of the output). A program whose direct run fails,
times out or has more than LIMIT answer sets is passed over. Exits 1 when a
program's answer sets differ, its instantiation cannot be read back, or
nothing was compared.
"""
import argparse
import collections
import concurrent.futures
import os
import random
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus  # noqa: E402
import gen_grounding_corpus  # noqa: E402

LIMIT = 200
# Case files whose programs are not compared: the ground program of an object
# program keeps the object argument that its answers leave out, and the runs
# that a signal stops search for minutes on purpose (each would only use up
# the timeout).
PASSED_OVER = {"objects.txt", "interrupted-runs.txt"}
WORD = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
COST = re.compile(r"\[(\d+):(\d+)\]")


def programs(count, seed, with_cases):
    """(name, text, extra arguments) of every program."""
    out = []
    for i in range(count):
        rng = random.Random(seed * 1000003 + i)
        out.append(("grounding %d" % i, gen_grounding_corpus.Gen(rng, 1).program(), []))
    for i in range(count):
        kind, text = corpus.program(i, seed)
        out.append(("%s %d" % (kind, i), text, []))
    if with_cases:
        for path in sorted(os.listdir(corpus.CASES)):
            if not path.endswith(".txt"):
                continue
            if path in PASSED_OVER:
                continue
            for name, files, args in corpus.cases(os.path.join(corpus.CASES, path)):
                if len(files) == 1 and files[0][0].endswith(".dl") and files[0][1].count("?") < 2:
                    out.append((name, files[0][1], [a for a in args if a.startswith("-N=")]))
    return out


def answer_sets(output, words):
    """The answer sets of a run's output, each as (atoms, cost), atoms of
    predicates outside `words` left out and the cost as its levels of
    non-zero weight (a program whose weak constraints all ground away
    prints its models as best models of cost 0)."""
    sets, lines = [], output.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("Best model: "):
            line = line[len("Best model: "):]
        if not line.startswith("{") or "}" not in line:
            continue
        atoms, atom, depth = set(), "", 0
        for ch in line[1:line.rindex("}")]:
            depth += 1 if ch == "(" else -1 if ch == ")" else 0
            if ch == "," and depth == 0:
                atoms.add(atom.strip())
                atom = ""
            else:
                atom += ch
        if atom.strip():
            atoms.add(atom.strip())
        kept = frozenset(a for a in atoms if words is None or re.match(r"-?([^(]*)", a).group(1) in words)
        cost = lines[i + 1] if i + 1 < len(lines) and lines[i + 1].startswith("Cost") else ""
        sets.append((kept, tuple(w for w in COST.findall(cost) if int(w[0]) != 0)))
    return sets


def run(binary, args, directory, timeout):
    try:
        p = subprocess.run([binary] + args, cwd=directory, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=timeout)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return None, "", ""


def check(binary, program, timeout):
    """None when the program was passed over, "" when it agrees, else the problem."""
    name, text, extra = program
    with tempfile.TemporaryDirectory(prefix="readback") as d:
        with open(os.path.join(d, "p.dl"), "w") as f:
            f.write(text)
        status, direct, _ = run(binary, ["-silent", "-n=%d" % (LIMIT + 1)] + extra + ["p.dl"], d, timeout)
        if status != 0:
            return None
        expected = answer_sets(direct, None)
        if len(expected) > LIMIT:
            return None
        status, ground, err = run(binary, ["-instantiate"] + extra + ["p.dl"], d, timeout)
        if status is None:
            return None
        if status != 0:
            return "%s: -instantiate ended with status %s\n%s" % (name, status, err)
        with open(os.path.join(d, "g.dl"), "w") as f:
            f.write(ground)
        status, again, err = run(binary, ["-silent", "-n=%d" % (LIMIT + 1), "g.dl"], d, timeout)
        if status != 0:
            return "%s: reading back the instantiation ended with status %s\n%s\n--- instantiation\n%s" % (
                name, status, err, ground)
        got = answer_sets(again, set(WORD.findall(text)))
        if collections.Counter(got) == collections.Counter(expected):
            return ""
        return "%s: answer sets differ\n--- program\n%s--- instantiation\n%s--- direct\n%s--- read back\n%s" % (
            name, text, ground, direct, again)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("--count", type=int, default=100)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--no-cases", action="store_true")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    todo = programs(args.count, args.seed, not args.no_cases)
    compared = failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for problem in pool.map(lambda p: check(binary, p, args.timeout), todo):
            if problem is None:
                continue
            compared += 1
            if problem:
                failed += 1
                print(problem)
    print("%d programs compared, %d differ, %d passed over" % (compared, failed, len(todo) - compared))
    sys.exit(1 if failed or compared == 0 else 0)


if __name__ == "__main__":
    main()
