#!/usr/bin/env python3
"""Search benchmarks of quarn beside the peer solver (clingo), in one run.

Usage: bench/run_peer.py QUARN_BINARY [--baseline OLD_QUARN] [--timeout S] [--only FAMILY,...]

Families and sizes (quarn as "-silent -n=1 -stats", the peer with its
defaults; both under /usr/bin/time -v):
  colouring     planted 3-colouring (1.9 edges per node), 5000 / 10000 / 20000 nodes
  colouring-beside  the same beside a positive loop and a count constraint, 5000 / 20000
  strategic     strategic companies, 3000 / 12000
  vertexcover   minimum vertex cover by weak constraints, 55 / 65 nodes (the optimum)
  gridpath      cheapest grid path by weak constraints, 7 / 8 / 9 cells wide (the optimum)
  qbf2          2QBF by saturation, 60 / 80 / 100 / 120 universal variables
  hamcycle      planted Hamiltonian cycle, 60 / 100 / 140 / 200 nodes, seeds 1-5
One line per instance: wall time and peak memory of both, the ratios
quarn/peer (below 1: quarn is faster or smaller), whether both agree on
satisfiability (and, with weak constraints, on the optimum), quarn's choice
points and its time per choice point. With --baseline, an older quarn binary
runs too, and its time, memory and time per choice point are shown beside.
The instances come from the bench/gen_*.py generators.
Needs clingo (apt-get install -y gringo) and /usr/bin/time (apt-get install -y time).
"""
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_colouring  # noqa: E402
import gen_gridpath  # noqa: E402
import gen_hamcycle  # noqa: E402
import gen_qbf2  # noqa: E402
import gen_strategic  # noqa: E402
import gen_vertexcover  # noqa: E402
from family import peer_answer, quarn_answer, to_peer  # noqa: E402


# The planted colouring beside a small positive loop and a count constraint
# that share no atom with it: the loop turns the unfounded-set check on and
# the count brings an aggregate, and neither should slow the colouring down.
def colouring_beside(n, seed):
    return gen_colouring.generate(n, seed) + [
        "loop(1) :- loop(2).", "loop(2) :- loop(1).", "loop(1) v noloop.",
        "pick(1) v nopick(1).", "pick(2) v nopick(2).", ":- #count{X : pick(X)} > 1."]


FAMILIES = [
    ("colouring", gen_colouring.generate, [5000, 10000, 20000], [1]),
    ("colouring-beside", colouring_beside, [5000, 20000], [1]),
    ("strategic", gen_strategic.generate, [3000, 12000], [1]),
    ("vertexcover", gen_vertexcover.generate, [55, 65], [1]),
    ("gridpath", gen_gridpath.generate, [7, 8, 9], [1]),
    ("qbf2", gen_qbf2.generate, [60, 80, 100, 120], [1]),
    ("hamcycle", gen_hamcycle.generate, [60, 100, 140, 200], [1, 2, 3, 4, 5]),
]


def timed(cmd, timeout):
    """(seconds or None, peak KB, standard output and error) of one run under /usr/bin/time -v."""
    seconds, _, kb, out = timed_with_cpu(cmd, timeout)
    return seconds, kb, out


def timed_with_cpu(cmd, timeout):
    """(wall seconds or None, processor seconds, peak KB, standard output and error) of one run
    under /usr/bin/time -v. The wall time is measured here: /usr/bin/time reports it in
    hundredths, too coarse for the ratios of runs that take a few of them. The processor
    seconds (user and system) depend less on what else the machine runs."""
    with tempfile.NamedTemporaryFile("r", suffix=".time") as t:
        try:
            started = time.perf_counter()
            p = subprocess.run(["/usr/bin/time", "-v", "-o", t.name, "timeout", "-s", "KILL", str(timeout)] + cmd,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                               timeout=timeout + 30)
            elapsed = time.perf_counter() - started
        except subprocess.TimeoutExpired:
            return None, None, 0, ""
        text = t.read()
    kb = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
    cpu = sum(float(x) for x in re.findall(r"(?:User|System) time \(seconds\): ([\d.]+)", text))
    finished = p.returncode in (0, 10, 20, 30)
    return (elapsed if finished else None, cpu if finished else None, int(kb.group(1)) if kb else 0,
            p.stdout.decode("ascii", "replace"))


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
                        f.write(to_peer(lines))
                    pt, pkb, pout = timed(["clingo", "-W", "none", lp], timeout)
                    qt, qkb, qout = timed([quarn, "-silent", "-n=1", "-stats", dl], timeout)
                    bt, bkb, bout = timed([baseline, "-silent", "-n=1", "-stats", dl], timeout) if baseline else (None, 0, "")
                atoms, cost, choices = quarn_answer(qout)
                patoms, pcost = peer_answer(pout)
                agree = "-" if qt is None or pt is None else \
                    "yes" if (atoms is None, cost) == (patoms is None, pcost) else "NO"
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
