#!/usr/bin/env python3
"""The search's backtracking beside the peer solver (clingo), in one run.

Usage: bench/run_backjump.py QUARN_BINARY [--baseline OLD_QUARN] [--timeout S]
                             [--repeat R] [--only FAMILY,...] [--sizes a,b,...]
                             [-- QUARN_OPTION...]

Families (quarn as "-silent -n=1 -stats", first answer set; the peer once
with its defaults and once with --no-lookback, its chronological look-ahead
search without learning and backjumping; all under /usr/bin/time -v):
  queens     n-queens with #count on rows, columns and diagonals, 18-30 queens
  hamcycle   planted Hamiltonian cycle (bench/gen_hamcycle.py), 60 / 100 /
             140 / 200 nodes, seeds 1-5
One line per instance: the wall time of the peer, of the peer without
look-back and of quarn, the ratios quarn/peer and quarn/no-look-back (below 1:
quarn is faster), whether quarn and the peer agree on satisfiability, and
quarn's choice points. With --baseline an older quarn runs too, paired with
the new one (each repetition runs both, one after the other), and its time and
choice points are shown beside, with the ratio new/old. With --repeat R every
quarn binary runs R times and the median time counts (a timeout in any run
counts as a timeout); the peers run once. Quarn options after "--" (such as
--heuristic=21 --combinecomplpt=1) go to every quarn run, the baseline's too.
Needs clingo (apt-get install -y gringo) and /usr/bin/time (apt-get install -y time).
"""
import os
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_hamcycle  # noqa: E402
import gen_queens  # noqa: E402
from family import peer_answer, quarn_answer, write_instance  # noqa: E402
from run_peer import timed  # noqa: E402

FAMILIES = [
    ("queens", gen_queens, [18, 20, 22, 24, 26, 28, 30], [1]),
    ("hamcycle", gen_hamcycle, [60, 100, 140, 200], [1, 2, 3, 4, 5]),
]


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    quarn, baseline, timeout, repeat, only, sizes = os.path.abspath(args[0]), None, 60, 1, None, None
    i = 1
    while i < len(args):
        if args[i] == "--baseline":
            baseline = os.path.abspath(args[i + 1])
        elif args[i] == "--timeout":
            timeout = int(args[i + 1])
        elif args[i] == "--repeat":
            repeat = int(args[i + 1])
        elif args[i] == "--only":
            only = args[i + 1].split(",")
        elif args[i] == "--sizes":
            sizes = [int(s) for s in args[i + 1].split(",")]
        i += 2
    header = "%-9s %-6s | %8s %8s %8s | %7s %7s | %-5s | %8s" % (
        "family", "size", "peer", "no-lb", "quarn", "/peer", "/no-lb", "agree", "choices")
    if baseline:
        header += " | %8s %8s %7s" % ("before", "choices", "new/old")
    print(header, flush=True)
    fmt = lambda t: "%8.2f" % t if t is not None else "%8s" % (">%ds" % timeout)
    ratio = lambda a, b: "%7.2f" % (a / b) if a is not None and b else "%7s" % "-"
    for name, module, family_sizes, seeds in FAMILIES:
        if only and name not in only:
            continue
        for size in sizes or family_sizes:
            for seed in seeds:
                with tempfile.TemporaryDirectory() as d:
                    dl, lp = write_instance(module, size, seed, d)
                    pt, _, pout = timed(["clingo", "-W", "none", lp], timeout)
                    nt, _, _ = timed(["clingo", "-W", "none", "--no-lookback", lp], timeout)
                    qtimes, btimes, qout, bout = [], [], "", ""
                    for _ in range(repeat):
                        qt, _, qout = timed([quarn, "-silent", "-n=1", "-stats"] + extra + [dl], timeout)
                        qtimes.append(qt)
                        if baseline:
                            bt, _, bout = timed([baseline, "-silent", "-n=1", "-stats"] + extra + [dl], timeout)
                            btimes.append(bt)
                qt = None if None in qtimes else statistics.median(qtimes)
                bt = None if not btimes or None in btimes else statistics.median(btimes)
                atoms, _, choices = quarn_answer(qout)
                patoms, _ = peer_answer(pout)
                agree = "-" if qt is None or pt is None else "yes" if (atoms is None) == (patoms is None) else "NO"
                label = "%d%s" % (size, "s%d" % seed if len(seeds) > 1 else "")
                line = "%-9s %-6s | %s %s %s | %s %s | %-5s | %8d" % (
                    name, label, fmt(pt), fmt(nt), fmt(qt), ratio(qt, pt), ratio(qt, nt), agree, choices)
                if baseline:
                    _, _, bchoices = quarn_answer(bout)
                    line += " | %s %8d %s" % (fmt(bt), bchoices, ratio(qt, bt))
                print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
