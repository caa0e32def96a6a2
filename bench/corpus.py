#!/usr/bin/env python3
"""A seeded corpus of random programs and the end-to-end cases, run through one
quarn binary, for checking that a change to the search leaves its results
byte-identical.

Usage:
  corpus.py record QUARN_BINARY OUT [--count N] [--seed S] [--jobs J]
      runs every program of the corpus under every mode and writes the
      outputs (standard output, standard error and exit status, the figures
      of the timing lines and the banner's build date blanked) to OUT, one
      block per run
  corpus.py compare QUARN_BINARY RECORDED [--count N] [--seed S] [--jobs J]
                    [--ignore-counters]
      runs the same corpus and lists the runs whose output differs from the
      recorded one; exit status 1 when any does. With --ignore-counters the
      counter lines of -stats (recursion levels, choices, choice points,
      look-aheads, partial checks, candidates, model checks and the checker's
      "Max. atoms for inner MC") are left out of both sides, so that a change
      to how much search is done is checked on its answer sets, costs and
      verdicts alone
  corpus.py show N [--seed S]
      prints program N of the corpus

The corpus: N programs (default 2400) from seed S (default 1), in turn of six
kinds -- normal, disjunctive with head cycles, weak constraints, aggregates
(#count, #sum, #times, #min, #max), brave and cautious queries, non-ground
with a small domain -- each run as "-stats++" with the default options,
"-OH-", "-OPf-" and "-n=5"; every eighth program is instead a larger search
problem (3-colouring near the threshold, Hamiltonian cycle, strategic
companies, vertex cover with weak constraints) run with "-n=20" under the
first three modes and with "-n=1"; then every case of tests/cases/*.txt with
"-stats++" added to its arguments (cases that read a database or standard
input are passed over). Record with the binary before a change, compare with
the binary after it.
"""
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_hamcycle import RULES as HAMCYCLE_RULES  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.join(HERE, "..", "tests", "cases")
MODES = [[], ["-OH-"], ["-OPf-"], ["-n=5"]]
KINDS = ["normal", "headcycle", "weak", "aggregate", "query", "nonground"]
GROUNDING_TIME = re.compile(r"^\s*[0-9]+\.[0-9]+(?=\s+inst\. time)")
COUNTER = re.compile(r"^(Maximum recursion level|\s+Reached level|=> Consistent choices|Inconsistent choices|"
                     r"Choice Points|Lookaheads performed| Inconsistent lookaheads| Pruning lookaheads|"
                     r"Partial checks|\s+forwards \(failed\)|\s+backtracking \(quick\)|Answer set candidates|"
                     r"Total model checks|Max\. atoms for inner MC)")
# The banner names the day the binary was built: two builds of one source
# made on different days give the same search.
BUILD_DATE = re.compile(r"(\[build [^/\]]*/)[A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}")
TIMING = re.compile(r"^(.*?:\s*)([0-9]+\.[0-9]*(e[+-]?[0-9]+)?s?|[0-9]+e[+-]?[0-9]+s?|[0-9]+s)\s*$")


def literal(rng, atoms, negation=0.35):
    return ("not " if rng.random() < negation else "") + rng.choice(atoms)


def ground_rules(rng, atoms, heads=(1, 1, 1, 2, 2, 3), negation=0.35, bodies=(0, 1, 1, 2, 2, 3)):
    lines = []
    for _ in range(rng.randint(len(atoms), 2 * len(atoms))):
        head = rng.sample(atoms, min(rng.choice(heads), len(atoms)))
        body = [literal(rng, atoms, negation) for _ in range(rng.choice(bodies))]
        lines.append(" v ".join(head) + (" :- " + ", ".join(body) if body else "") + ".")
    for _ in range(rng.choice([0, 0, 1, 2])):
        body = [literal(rng, atoms) for _ in range(rng.randint(1, 3))]
        lines.append(":- " + ", ".join(body) + ".")
    return lines


def weak_constraints(rng, atoms, count):
    lines = []
    for _ in range(count):
        body = [literal(rng, atoms, 0.3) for _ in range(rng.randint(1, 2))]
        lines.append(":~ %s. [%d:%d]" % (", ".join(body), rng.randint(1, 4), rng.randint(1, 3)))
    return lines


def normal(rng):
    atoms = ["a%d" % i for i in range(rng.randint(4, 14))]
    return ground_rules(rng, atoms, heads=(1,), negation=0.5)


def headcycle(rng):
    atoms = ["h%d" % i for i in range(rng.randint(4, 10))]
    return ground_rules(rng, atoms, heads=(1, 2, 2, 3, 4), negation=0.15, bodies=(0, 1, 1, 2, 3))


def weak(rng):
    atoms = ["w%d" % i for i in range(rng.randint(4, 12))]
    return ground_rules(rng, atoms) + weak_constraints(rng, atoms, rng.randint(1, 5))


def aggregate(rng):
    n = rng.randint(3, 6)
    lines = ["d(%d)." % i for i in range(1, n + 1)]
    lines.append("q(X) v r(X) :- d(X).")
    if rng.random() < 0.5:
        lines.append("r(X) :- d(X), not q(X), X > %d." % rng.randint(1, n))
    for k, name in enumerate(["x", "y", "z"]):
        fn = rng.choice(["#count{X : q(X)}", "#sum{X : q(X)}", "#times{X : q(X)}", "#min{X : q(X)}",
                         "#max{X : r(X)}", "#count{X : r(X), X > 1}", "#sum{X : r(X)}"])
        guard = rng.choice(["%d <= %s", "%s <= %d", "%d < %s", "%s < %d", "%s = %d"])
        bound = rng.randint(0, 3 * n)
        g = guard % ((bound, fn) if guard.startswith("%d") else (fn, bound))
        lines.append("%s :- %s." % (name, g) if rng.random() < 0.7 else ":- %s, not %s." % (g, name))
    if rng.random() < 0.4:
        lines.append(":- x, y, not z.")
    if rng.random() < 0.4:
        lines += weak_constraints(rng, ["q(1)", "r(2)", "x", "y", "z"], rng.randint(1, 3))
    return lines


def query(rng):
    atoms = ["b%d" % i for i in range(rng.randint(3, 9))]
    lines = ground_rules(rng, atoms)
    lines.append(", ".join(literal(rng, atoms, 0.3) for _ in range(rng.randint(1, 2))) + "?")
    return lines


def nonground(rng):
    n = rng.randint(2, 4)
    lines = ["e(%d,%d)." % (rng.randint(1, n), rng.randint(1, n)) for _ in range(rng.randint(1, 2 * n))]
    lines += ["v(%d)." % i for i in range(1, n + 1)]
    lines += [
        "p(X) v q(X) :- v(X), not s(X).",
        "s(X) :- e(X,Y), p(Y).",
        "t(X,Y) :- e(X,Y).",
        "t(X,Z) :- t(X,Y), e(Y,Z).",
    ]
    extra = [
        "p(X) :- q(Y), e(Y,X).",
        ":- p(X), p(Y), e(X,Y), X != Y.",
        "u(X) v w(X) :- t(X,X).",
        "u(X) :- w(X), v(X).",
        "w(X) :- u(X), not p(X).",
        ":- #count{X : p(X)} > %d." % rng.randint(1, n),
        ":~ p(X). [1:1]",
        ":~ q(X), s(X). [2:%d]" % rng.randint(1, 2),
        "-p(X) :- q(X), not s(X).",
    ]
    lines += rng.sample(extra, rng.randint(1, 5))
    return lines


def colouring(rng):
    n = rng.randint(12, 40)
    edges = set()
    while len(edges) < int(rng.uniform(1.8, 2.6) * n):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    lines = ["node(%d)." % i for i in range(n)] + ["edge(%d,%d)." % e for e in sorted(edges)]
    lines += ["col(X,r) v col(X,g) v col(X,b) :- node(X).", ":- edge(X,Y), col(X,C), col(Y,C)."]
    if rng.random() < 0.3:
        lines.append(":- col(%d,r)." % rng.randrange(n))
    return lines


def hamcycle(rng):
    n = rng.randint(5, 12)
    perm = list(range(n))
    rng.shuffle(perm)
    arcs = set((perm[i], perm[(i + 1) % n]) for i in range(n)) if rng.random() < 0.8 else set()
    while len(arcs) < int(rng.uniform(1.5, 3) * n):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            arcs.add((a, b))
    lines = ["node(%d)." % i for i in range(n)] + ["arc(%d,%d)." % a for a in sorted(arcs)]
    lines += HAMCYCLE_RULES
    return lines


def strategic(rng):
    n = rng.randint(6, 16)
    lines = []
    for p in range(rng.randint(n, 2 * n)):
        cs = rng.sample(range(n), rng.randint(2, 4))
        lines.append("prod(p%d,c%d,c%d,c%d,c%d)." % tuple([p] + cs + [cs[-1]] * (4 - len(cs))))
    for w in range(n):
        if rng.random() < 0.7:
            cs = rng.sample([c for c in range(n) if c != w], rng.randint(1, 3))
            lines.append("contr(c%d,c%d,c%d,c%d)." % tuple([w] + cs + [cs[-1]] * (3 - len(cs))))
    lines += ["strat(X1) v strat(X2) v strat(X3) v strat(X4) :- prod(P,X1,X2,X3,X4).",
              "strat(W) :- contr(W,X1,X2,X3), strat(X1), strat(X2), strat(X3)."]
    return lines


def vertexcover(rng):
    n = rng.randint(6, 14)
    edges = set()
    while len(edges) < 2 * n:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    lines = ["node(%d)." % i for i in range(n)] + ["edge(%d,%d)." % e for e in sorted(edges)]
    lines += ["in(X) v out(X) :- node(X).", ":- edge(X,Y), out(X), out(Y).", ":~ in(X). [1:1]"]
    if rng.random() < 0.4:
        lines.append(":~ in(X), edge(X,Y), in(Y). [1:2]")
    return lines


GENERATORS = {"normal": normal, "headcycle": headcycle, "weak": weak, "aggregate": aggregate,
              "query": query, "nonground": nonground, "colouring": colouring, "hamcycle": hamcycle,
              "strategic": strategic, "vertexcover": vertexcover}
# Larger search problems, one in every SEARCH_EVERY programs, run with at most
# SEARCH_MODELS answer sets.
SEARCH_KINDS = ["colouring", "hamcycle", "strategic", "vertexcover"]
SEARCH_EVERY = 8
SEARCH_MODELS = "-n=20"


def program(index, seed):
    rng = random.Random(seed * 1000003 + index)
    if index % SEARCH_EVERY == SEARCH_EVERY - 1:
        kind = SEARCH_KINDS[index // SEARCH_EVERY % len(SEARCH_KINDS)]
    else:
        kind = KINDS[index % len(KINDS)]
    return kind, "\n".join(GENERATORS[kind](rng)) + "\n"


def runs(count, seed):
    """(name, files, args) of every run of the corpus, in a fixed order."""
    out = []
    for i in range(count):
        kind, text = program(i, seed)
        modes = MODES
        if kind == "query":
            modes = [["-brave"] + m for m in MODES] + [["-cautious"]]
        elif kind in SEARCH_KINDS:
            modes = [[SEARCH_MODELS] + m for m in MODES[:3]] + [["-n=1"]]
        for m in modes:
            out.append(("%s %d %s" % (kind, i, " ".join(m)), [("p.dl", text)], ["-silent", "-stats++"] + m + ["p.dl"]))
    for path in sorted(os.listdir(CASES)):
        if path.endswith(".txt") and not path.startswith("odbc"):
            out += cases(os.path.join(CASES, path))
    return out


def cases(path):
    """The runs of one case file: its files and arguments, with -stats++."""
    out, current, section = [], None, None
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().split("\n")
    for line in lines:
        if line.startswith("=== "):
            if current:
                out.append(current)
            current, section = {"name": line[4:], "args": [], "files": [], "skip": False}, None
        elif current is None:
            continue
        elif line.startswith("--- "):
            section = line[4:].split()
            if section[0] == "file":
                current["files"].append([section[1], []])
            elif section[0] in ("stdin", "setup"):
                current["skip"] = True
        elif section is None and line.startswith("args:"):
            current["args"] = line[5:].split()
        elif section is None and line.startswith("env:"):
            current["skip"] = True
        elif section and section[0] == "file":
            current["files"][-1][1].append(line)
    if current:
        out.append(current)
    base = os.path.basename(path)
    return [("case %s: %s" % (base, c["name"]), [(n, "\n".join(t) + "\n") for n, t in c["files"]],
             c["args"] + ["-stats++"]) for c in out if not c["skip"] and c["files"]]


def run_one(binary, run):
    name, files, args = run
    d = tempfile.mkdtemp(prefix="corpus")
    try:
        for fname, text in files:
            os.makedirs(os.path.dirname(os.path.join(d, fname)) or d, exist_ok=True)
            with open(os.path.join(d, fname), "w") as f:
                f.write(text)
        try:
            p = subprocess.run([binary] + args, cwd=d, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, timeout=60)
            status, stdout, stderr = str(p.returncode), p.stdout, p.stderr
        except subprocess.TimeoutExpired:
            status, stdout, stderr = "timeout", b"", b""
    finally:
        shutil.rmtree(d, ignore_errors=True)
    text = []
    output = (stdout + b"\n--- stderr\n" + stderr).decode("utf-8", "replace").replace(binary, "quarn")
    for line in BUILD_DATE.sub(r"\1<date>", output).split("\n"):
        m = TIMING.match(line)
        text.append(m.group(1) + "<time>" if m else GROUNDING_TIME.sub("<time>", line))
    return "=== %s\nexit %s\n%s\n" % (name, status, "\n".join(text))


def without_counters(text):
    return "".join(line for line in text.splitlines(True) if not COUNTER.match(line))


def outputs(binary, count, seed, jobs):
    binary = os.path.abspath(binary)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(lambda r: run_one(binary, r), runs(count, seed)))


def main(argv):
    args = argv[1:]
    opts = {"--count": 2400, "--seed": 1, "--jobs": 4}
    positional = []
    ignore_counters = False
    i = 0
    while i < len(args):
        if args[i] == "--ignore-counters":
            ignore_counters = True
            i += 1
        elif args[i] in opts:
            opts[args[i]] = int(args[i + 1])
            i += 2
        else:
            positional.append(args[i])
            i += 1
    if len(positional) == 2 and positional[0] == "show":
        print(program(int(positional[1]), opts["--seed"])[1], end="")
        return 0
    if len(positional) != 3 or positional[0] not in ("record", "compare"):
        print(__doc__, file=sys.stderr)
        return 2
    command, binary, path = positional
    blocks = outputs(binary, opts["--count"], opts["--seed"], opts["--jobs"])
    if command == "record":
        with open(path, "w") as f:
            f.write("".join(blocks))
        print("%d runs recorded in %s" % (len(blocks), path))
        return 0
    with open(path) as f:
        recorded = BUILD_DATE.sub(r"\1<date>", f.read())
    if ignore_counters:
        recorded = without_counters(recorded)
        blocks = [without_counters(b) for b in blocks]
    if recorded == "".join(blocks):
        print("%d runs, 0 differ" % len(blocks))
        return 0
    recorded = ["=== " + r for r in recorded[4:].split("\n=== ")]
    blocks = ["=== " + r for r in "".join(blocks)[4:].split("\n=== ")]
    if len(recorded) != len(blocks):
        print("recorded %d runs, this corpus has %d" % (len(recorded), len(blocks)))
        return 1
    differ = 0
    for old, new in zip(recorded, blocks):
        if old != new:
            differ += 1
            if differ <= 10:
                print("differs: " + new.split("\n", 1)[0][4:])
    print("%d runs, %d differ" % (len(blocks), differ))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
