#!/usr/bin/env python3
"""Every generated family of bench/ on quarn and on the peer solver (clingo),
each answer checked.

Usage: bench/run_families.py QUARN_BINARY [-f FAMILY]... [--sizes a,b,...]
                             [--timeout S] [--quick]

For every family and each of its sizes (a size may carry a seed: "140s2" is
size 140 from seed 2) the instance is generated in both languages and run on
both solvers: quarn as "-silent -n=1 -stats" (the first answer set, or with
weak constraints the best model), the peer with its defaults (the first
answer set, or the optimum). Each answer set is checked by its family's
checker, and the two answers against each other (satisfiable or not, the
optimal cost). One line per run: wall time and peak memory of both, the
ratios quarn/peer (below 1: quarn is faster or smaller) and the checks ("ok"
or what failed). --quick runs the smallest size of every family. Exit status
1 when a check failed. Needs clingo (apt-get install -y gringo) and
/usr/bin/time (apt-get install -y time).
"""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_colouring  # noqa: E402
import gen_gridpath  # noqa: E402
import gen_hamcycle  # noqa: E402
import gen_qbf2  # noqa: E402
import gen_queens  # noqa: E402
import gen_reach  # noqa: E402
import gen_strategic  # noqa: E402
import gen_subsetsum  # noqa: E402
import gen_vertexcover  # noqa: E402
from family import peer_answer, quarn_answer, write_instance  # noqa: E402
from run_peer import timed  # noqa: E402

# (name, generator, sizes) in the order they run.
FAMILIES = [
    ("colouring", gen_colouring, ["5000", "10000", "20000"]),
    ("gridpath", gen_gridpath, ["7", "8", "9"]),
    ("hamcycle", gen_hamcycle, ["600", "1200", "2000"]),
    ("qbf2", gen_qbf2, ["40", "80", "100"]),
    ("queens", gen_queens, ["80", "160", "240"]),
    ("reach", gen_reach, ["300", "600", "1000"]),
    ("strategic", gen_strategic, ["3000", "6000", "12000"]),
    ("subsetsum", gen_subsetsum, ["30", "34", "38"]),
    ("vertexcover", gen_vertexcover, ["50", "55", "65"]),
]
NAMES = [name for name, _, _ in FAMILIES]


def run_one(quarn, module, size, seed, timeout):
    """(peer seconds or None, KB, quarn seconds or None, KB, notes) of one instance."""
    with tempfile.TemporaryDirectory() as d:
        dl, lp = write_instance(module, size, seed, d)
        pt, pkb, pout = timed(["clingo", "-W", "none", lp], timeout)
        qt, qkb, qout = timed([quarn, "-silent", "-n=1", "-stats", dl], timeout)
    notes = []
    patoms, pcost = peer_answer(pout)
    qatoms, qcost, _ = quarn_answer(qout)
    for who, seconds, atoms, cost in (("peer", pt, patoms, pcost), ("quarn", qt, qatoms, qcost)):
        problem = module.check(atoms, size, seed, cost) if seconds is not None and atoms is not None else None
        if problem:
            notes.append("%s: %s" % (who, problem))
    if pt is not None and qt is not None:
        if (patoms is None) != (qatoms is None):
            notes.append("the answers disagree on satisfiability")
        elif pcost != qcost:
            notes.append("cost %s, the peer's %s" % (qcost, pcost))
    return pt, pkb, qt, qkb, notes


def main(argv):
    args, chosen, sizes, timeout, quick, quarn = argv[1:], [], None, 300, False, None
    i = 0
    while i < len(args):
        if args[i] == "-f" and i + 1 < len(args) and args[i + 1] in NAMES:
            chosen.append(args[i + 1])
            i += 2
        elif args[i] == "--sizes" and i + 1 < len(args):
            sizes = args[i + 1].split(",")
            i += 2
        elif args[i] == "--timeout" and i + 1 < len(args):
            timeout = int(args[i + 1])
            i += 2
        elif args[i] == "--quick":
            quick, i = True, i + 1
        elif not args[i].startswith("-") and quarn is None:
            quarn, i = os.path.abspath(args[i]), i + 1
        else:
            quarn = None
            break
    if quarn is None or not os.access(quarn, os.X_OK):
        print(__doc__, file=sys.stderr)
        return 2
    print("%-12s %-7s | %9s %9s | %9s %9s | %7s %7s | %s" % (
        "family", "size", "peer", "KB", "quarn", "KB", "t-ratio", "m-ratio", "checks"), flush=True)
    show = lambda t: ">%ds" % timeout if t is None else "%.2fs" % t
    failed = 0
    for name, module, family_sizes in FAMILIES:
        if chosen and name not in chosen:
            continue
        for label in (sizes or family_sizes)[:1 if quick else None]:
            size, _, seed = label.partition("s")
            pt, pkb, qt, qkb, notes = run_one(quarn, module, int(size), int(seed or 1), timeout)
            failed += bool(notes)
            print("%-12s %-7s | %9s %9d | %9s %9d | %7s %7s | %s" % (
                name, label, show(pt), pkb, show(qt), qkb, "%.2f" % (qt / pt) if qt and pt else "-",
                "%.2f" % (qkb / pkb) if pkb and qt is not None and pt is not None else "-",
                "; ".join(notes) or "ok"), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
