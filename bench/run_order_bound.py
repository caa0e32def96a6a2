#!/usr/bin/env python3
"""Subtrees that quarn's default answer order puts before its first answer set
on the Hamiltonian-cycle instances of run_backjump.py, decided by the peer.

Usage: bench/run_order_bound.py [--timeout S]

A search that keeps the default order of the answer sets reaches its first
answer set only after it has decided every subtree that the order puts before
it: a subtree with an answer set holds the first one, and one without must be
refuted. Each row below is such a subtree: the decisions of quarn's default
search on the way to it (recorded once with a trace of the search's choices)
and its branch. The peer (clingo) decides the same subproblem (the program
plus one constraint per literal) with its defaults, which learn from
conflicts, and with --no-lookback, which does not; each line gives its
verdict, wall time, choices and conflicts. Needs clingo (apt-get install -y
gringo) and /usr/bin/time (apt-get install -y time).
"""
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_hamcycle  # noqa: E402
from family import to_peer  # noqa: E402
from run_peer import timed  # noqa: E402

# (nodes, seed, decisions and branch as (atom, value)); the branch is last.
SUBTREES = [
    (100, 2, [("out(0,44)", False), ("out(84,61)", False)]),
    (140, 1, [("out(0,98)", False), ("out(98,132)", False), ("out(77,38)", False)]),
    (200, 1, [("out(0,173)", False)]),
    (200, 4, [("out(0,54)", False)]),
]
ROW = "%-9s %-42s | %-11s %-14s %8s %9s %9s"


def constraint(atom, value):
    return ":- not %s." % atom if value else ":- %s." % atom


def main(argv):
    timeout = 120
    if len(argv) == 3 and argv[1] == "--timeout":
        timeout = int(argv[2])
    elif len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    print(ROW % ("instance", "subtree", "peer", "verdict", "seconds", "choices", "conflicts"), flush=True)
    for nodes, seed, literals in SUBTREES:
        program = to_peer(gen_hamcycle.generate(nodes, seed)) + "\n".join(constraint(a, v) for a, v in literals) + "\n"
        label = " ".join(("" if v else "-") + a for a, v in literals)
        with tempfile.TemporaryDirectory() as d:
            lp = os.path.join(d, "p.lp")
            with open(lp, "w") as f:
                f.write(program)
            for name, options in (("defaults", []), ("no-lookback", ["--no-lookback"])):
                seconds, _, out = timed(["clingo", "-W", "none", "--stats", "-q"] + options + [lp], timeout)
                verdict = re.search(r"^(UNSATISFIABLE|SATISFIABLE)", out, re.M)
                choices = re.search(r"^Choices\s*: (\d+)", out, re.M)
                conflicts = re.search(r"^Conflicts\s*: (\d+)", out, re.M)
                print(ROW % (
                    "%ds%d" % (nodes, seed), label, name,
                    verdict.group(1) if verdict and seconds is not None else "undecided",
                    "%.2f" % seconds if seconds is not None else ">%d" % timeout,
                    choices.group(1) if choices else "-", conflicts.group(1) if conflicts else "-"),
                    flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
