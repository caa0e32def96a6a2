#!/usr/bin/env python3
"""Search benchmarks of quarn beside the peer solver (clingo), in one run.

Usage: bench/run_peer.py QUARN_BINARY [--baseline OLD_QUARN] [--timeout S] [--only FAMILY,...]

Families and sizes (quarn as "-silent -n=1 -stats", the peer with its
defaults; both under /usr/bin/time -v):
  colouring     planted 3-colouring (1.9 edges per node), 5000 / 10000 / 20000 nodes
  colouring-beside  the same beside a positive loop and a count constraint, 5000 / 20000
  strategic     strategic companies (bench/gen_strategic.py), 3000 / 12000
  vertexcover   minimum vertex cover by weak constraints, 55 / 65 nodes (the optimum)
  qbf2          2QBF by saturation, 60 / 80 / 100 / 120 universal variables
  hamcycle      planted Hamiltonian cycle, 60 / 100 / 140 / 200 nodes, seeds 1-5
One line per instance: wall time and peak memory of both, the ratios
quarn/peer (below 1: quarn is faster or smaller), whether both agree on
satisfiability (and, for the vertex cover, on the optimum), quarn's choice
points and its time per choice point. With --baseline, an older quarn binary
runs too, and its time, memory and time per choice point are shown beside.
Needs clingo (apt-get install -y gringo) and /usr/bin/time (apt-get install -y time).
"""
import os
import random
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_strategic  # noqa: E402


def colouring(n, seed):
    rng = random.Random(seed)
    colours = [rng.randrange(3) for _ in range(n)]
    edges = set()
    while len(edges) < int(1.9 * n):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b and colours[a] != colours[b]:
            edges.add((min(a, b), max(a, b)))
    out = ["node(%d)." % i for i in range(n)] + ["edge(%d,%d)." % e for e in sorted(edges)]
    out += ["col(X,red) v col(X,green) v col(X,blue) :- node(X).", ":- edge(X,Y), col(X,C), col(Y,C)."]
    return out


# The planted colouring beside a small positive loop and a count constraint
# that share no atom with it: the loop turns the unfounded-set check on and
# the count brings an aggregate, and neither should slow the colouring down.
def colouring_beside(n, seed):
    return colouring(n, seed) + ["loop(1) :- loop(2).", "loop(2) :- loop(1).", "loop(1) v noloop.",
                                 "pick(1) v nopick(1).", "pick(2) v nopick(2).", ":- #count{X : pick(X)} > 1."]


# A Hamiltonian cycle from node 0 through the arcs.
HAMCYCLE_RULES = ["start(0).", "in(X,Y) v out(X,Y) :- arc(X,Y).", ":- in(X,Y), in(X,Z), Y != Z.",
                  ":- in(X,Y), in(Z,Y), X != Z.", "reached(Y) :- start(X), in(X,Y).",
                  "reached(Y) :- reached(X), in(X,Y).", ":- node(X), not reached(X)."]


def hamcycle(n, seed):
    rng = random.Random(seed)
    perm = list(range(n))
    rng.shuffle(perm)
    arcs = set((perm[i], perm[(i + 1) % n]) for i in range(n))
    while len(arcs) < 3 * n:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            arcs.add((a, b))
    out = ["node(%d)." % i for i in range(n)] + ["arc(%d,%d)." % a for a in sorted(arcs)]
    out += HAMCYCLE_RULES
    return out


def vertexcover(n, seed):
    rng = random.Random(seed)
    edges = set()
    while len(edges) < 2 * n:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    out = ["node(%d)." % i for i in range(n)] + ["edge(%d,%d)." % e for e in sorted(edges)]
    out += ["in(X) v out(X) :- node(X).", ":- edge(X,Y), out(X), out(Y).", ":~ in(X). [1:1]"]
    return out


def qbf2(n, seed):
    """Exists X forall Y of a random DNF, by saturation: 10 + n/40 existential
    variables (at most 12), n universal ones, 12n terms of two X and three Y literals."""
    rng = random.Random(seed)
    nx = min(12, 10 + n // 40)
    out = ["x%d v nx%d." % (i, i) for i in range(nx)]
    for i in range(n):
        out += ["y%d v ny%d." % (i, i), "y%d :- w." % i, "ny%d :- w." % i]
    for _ in range(12 * n):
        lits = [("x", i) for i in rng.sample(range(nx), 2)] + [("y", i) for i in rng.sample(range(n), 3)]
        out.append("w :- %s." % ", ".join(("" if rng.random() < 0.5 else "n") + "%s%d" % l for l in lits))
    out.append(":- not w.")
    return out


def strategic(n, seed):
    return gen_strategic.generate(n, seed).strip().split("\n")


FAMILIES = [
    ("colouring", colouring, [5000, 10000, 20000], [1]),
    ("colouring-beside", colouring_beside, [5000, 20000], [1]),
    ("strategic", strategic, [3000, 12000], [1]),
    ("vertexcover", vertexcover, [55, 65], [1]),
    ("qbf2", qbf2, [60, 80, 100, 120], [1]),
    ("hamcycle", hamcycle, [60, 100, 140, 200], [1, 2, 3, 4, 5]),
]


def for_peer(lines):
    """The same program in the peer's language: disjunction with ';', weak
    constraints with weight@level and the variables of the body as terms."""
    out = []
    for line in lines:
        m = re.match(r":~ (.*)\. \[(\d+):(\d+)\]$", line)
        if m:
            terms = sorted(set(re.findall(r"\b[A-Z]\w*", m.group(1))))
            out.append(":~ %s. [%s@%s%s]" % (m.group(1), m.group(2), m.group(3), "".join("," + t for t in terms)))
        else:
            out.append(line.replace(" v ", " ; "))
    return "\n".join(out) + "\n"


def timed(cmd, timeout):
    """(seconds or None, peak KB, standard output and error) of one run under /usr/bin/time -v.
    The seconds are the wall time measured here: /usr/bin/time reports it in
    hundredths, too coarse for the ratios of runs that take a few of them."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        try:
            started = time.perf_counter()
            p = subprocess.run(["/usr/bin/time", "-v", "-o", t.name, "timeout", "-s", "KILL", str(timeout)] + cmd,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               timeout=timeout + 30)
            elapsed = time.perf_counter() - started
        except subprocess.TimeoutExpired:
            return None, 0, ""
        text = t.read()
    kb = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    seconds = elapsed if p.returncode in (0, 10, 20, 30) else None
    return seconds, int(kb.group(1)) if kb else 0, p.stdout.decode("ascii", "replace")


def quarn_answer(out):
    """(satisfiable, cost or None, choice points)."""
    choices = re.search(r"Choice Points\s*: (\d+)", out)
    cost = re.search(r"Cost \(\[Weight:Level\]\): <\[(\d+):1\]>", out)
    return re.search(r"^(Best model: )?\{", out, re.M) is not None, cost.group(1) if cost else None, \
        int(choices.group(1)) if choices else 0


def peer_answer(out):
    cost = re.findall(r"^Optimization: (\d+)", out, re.M)
    return re.search(r"^(SATISFIABLE|OPTIMUM FOUND)$", out, re.M) is not None, cost[-1] if cost else None


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    quarn, baseline, timeout, only = os.path.abspath(args[0]), None, 300, None
    i = 1
    while i < len(args):
        if args[i] == "--baseline":
            baseline = os.path.abspath(args[i + 1])
        elif args[i] == "--timeout":
            timeout = int(args[i + 1])
        elif args[i] == "--only":
            only = args[i + 1].split(",")
        i += 2
    header = "%-12s %-8s | %8s %8s | %8s %8s | %7s %7s | %-5s | %7s %9s" % (
        "family", "size", "peer", "KB", "quarn", "KB", "t-ratio", "m-ratio", "agree", "choices", "ms/choice")
    if baseline:
        header += " | %8s %8s %9s" % ("before", "KB", "ms/choice")
    print(header, flush=True)
    for name, generate, sizes, seeds in FAMILIES:
        if only and name not in only:
            continue
        for size in sizes:
            for seed in seeds:
                lines = generate(size, seed)
                with tempfile.TemporaryDirectory() as d:
                    dl, lp = os.path.join(d, "p.dl"), os.path.join(d, "p.lp")
                    with open(dl, "w") as f:
                        f.write("\n".join(lines) + "\n")
                    with open(lp, "w") as f:
                        f.write(for_peer(lines))
                    pt, pkb, pout = timed(["clingo", "-W", "none", lp], timeout)
                    qt, qkb, qout = timed([quarn, "-silent", "-n=1", "-stats", dl], timeout)
                    bt, bkb, bout = timed([baseline, "-silent", "-n=1", "-stats", dl], timeout) if baseline else (None, 0, "")
                sat, cost, choices = quarn_answer(qout)
                psat, pcost = peer_answer(pout)
                agree = "-" if qt is None or pt is None else "yes" if (sat, cost) == (psat, pcost) else "NO"
                label = "%d%s" % (size, "s%d" % seed if len(seeds) > 1 else "")
                fmt = lambda t: "%8.2f" % t if t is not None else "%8s" % ">%ds" % timeout
                ratio = "%7.2f" % (qt / pt) if qt is not None and pt else "%7s" % "-"
                per = "%9.3f" % (1000 * qt / choices) if qt is not None and choices else "%9s" % "-"
                line = "%-12s %-8s | %s %8d | %s %8d | %s %7.2f | %-5s | %7d %s" % (
                    name, label, fmt(pt), pkb, fmt(qt), qkb, ratio, qkb / pkb if pkb else 0, agree, choices, per)
                if baseline:
                    _, _, bchoices = quarn_answer(bout)
                    bper = "%9.3f" % (1000 * bt / bchoices) if bt is not None and bchoices else "%9s" % "-"
                    line += " | %s %8d %s" % (fmt(bt), bkb, bper)
                print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
