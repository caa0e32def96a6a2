#!/usr/bin/env python3
"""Times quarn beside the peer solver (clingo) on search problems.

Usage: bench/run_search.py QUARN_BINARY [--timeout S] [--full] [-- QUARN_OPTIONS...]

Two sets of runs:
  1. The planted search families 3-colouring, Hamiltonian cycle, n-queens and
     minimum vertex cover, through bench/run_families.py, which checks every
     answer; --full runs all their sizes, otherwise the smallest.
  2. Random 3-colouring near the colourability threshold (2.3 edges per node,
     not planted, so some instances have no colouring): quarn as
     "-silent -n=1", the peer with its defaults; both must agree on whether a
     colouring exists. One line per instance: wall time of both and the ratio
     quarn/peer (below 1: quarn is faster).
Extra quarn options (e.g. -OH-) go after "--" and apply to the threshold runs.
"""
import os
import random
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from family import peer_answer, quarn_answer, to_peer  # noqa: E402
from run_peer import timed  # noqa: E402

FAMILIES = ["colouring", "hamcycle", "queens", "vertexcover"]
THRESHOLD_SIZES = [100, 150, 200, 250]
THRESHOLD_SEEDS = [1, 2, 3]
DENSITY = 2.3


def threshold_colouring(n, seed):
    rng = random.Random(seed)
    edges = set()
    while len(edges) < int(DENSITY * n):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            edges.add((min(a, b), max(a, b)))
    out = ["node(%d)." % i for i in range(n)]
    out += ["edge(%d,%d)." % e for e in sorted(edges)]
    out += ["col(X,red) v col(X,green) v col(X,blue) :- node(X).",
            ":- edge(X,Y), col(X,C), col(Y,C)."]
    return out


def main(argv):
    args, extra = argv[1:], []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    if not args or not os.access(args[0], os.X_OK):
        sys.exit(__doc__)
    quarn, timeout, full = args[0], 120, "--full" in args
    if "--timeout" in args:
        timeout = int(args[args.index("--timeout") + 1])

    runner = [sys.executable, os.path.join(HERE, "run_families.py"), quarn, "--timeout", str(timeout)]
    for f in FAMILIES:
        runner += ["-f", f]
    if not full:
        runner.append("--quick")
    subprocess.run(runner)

    print("\n%-22s %9s %9s %8s  %s" % ("threshold colouring", "peer", "quarn", "t-ratio", "agree"))
    with tempfile.TemporaryDirectory() as work:
        program, translated = os.path.join(work, "p.dl"), os.path.join(work, "p.lp")
        for n in THRESHOLD_SIZES:
            for seed in THRESHOLD_SEEDS:
                lines = threshold_colouring(n, seed)
                with open(program, "w") as f:
                    f.write("\n".join(lines) + "\n")
                with open(translated, "w") as f:
                    f.write(to_peer(lines))
                ps, _, pout = timed(["clingo", translated], timeout)
                qs, _, qout = timed([quarn, "-silent", "-n=1"] + extra + [program], timeout)
                peer_sat = peer_answer(pout)[0] is not None
                quarn_sat = quarn_answer(qout)[0] is not None
                agree = "-" if ps is None or qs is None else ("yes" if peer_sat == quarn_sat else "NO")
                show = lambda s: ">%ds" % timeout if s is None else "%.2fs" % s
                ratio = "-" if ps is None or qs is None else "%.2f" % (qs / max(ps, 0.01))
                print("%-22s %9s %9s %8s  %s %s" % ("n=%d seed=%d" % (n, seed), show(ps), show(qs), ratio,
                                                    agree, "sat" if peer_sat else "unsat"), flush=True)


if __name__ == "__main__":
    main(sys.argv)
