#!/usr/bin/env python3
"""What one choice point of quarn's search costs, beside the peer solver (clingo), in one run.

Usage: bench/run_choicepoint.py QUARN_BINARY [--baseline OLD_QUARN] [--timeout S]
                                [--only FAMILY,...] [--profile]

Quarn runs as "-silent -n=1 -stats" (the first answer set, or with weak
constraints the best model), the peer with its defaults, both under
/usr/bin/time -v; the times are wall times to the end of the run. Families:
  colouring    planted 3-colouring, seed 7, 5000 / 20000 / 40000 nodes
  strategic    strategic companies, 3000 / 6000 / 12000 companies
  hamcycle     planted Hamiltonian cycle, 60 / 100 / 140 / 200 nodes, seeds 1-5
  queens       n-queens, 18 / 20 / 22 / 24
  vertexcover  minimum vertex cover by weak constraints, 55 / 65 nodes
  gridpath     cheapest grid path by weak constraints, 7 / 8 / 9 cells wide
  qbf2         2QBF by saturation, 60 / 80 / 100 / 120 universal variables
  subsetsum    subset sum with #sum, 30 / 34 / 38 items
One line per instance: the peer's time and peak memory, quarn's, the ratio
quarn/peer, whether both agree (satisfiable or not, the optimal cost), quarn's
choice points (-stats) and its milliseconds per choice point. With --baseline
an older binary runs after the new one on every instance; its time, memory
and milliseconds per choice point are shown beside, with the ratios new/old
of time and memory. Then the summary: the ratios quarn/peer of colouring and
strategic companies, the time per choice point of the largest instance over
the smallest one, every family's summed time and time per choice point
(over the instances that finished on every binary), and the largest memory
ratio new/old.
--profile adds the ten symbols of quarn's "perf record" profile that take
most samples at colouring 20000 and strategic companies 12000 (needs perf).
The instances come from the bench/gen_*.py generators.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import gen_colouring  # noqa: E402
import gen_gridpath  # noqa: E402
import gen_hamcycle  # noqa: E402
import gen_qbf2  # noqa: E402
import gen_queens  # noqa: E402
import gen_strategic  # noqa: E402
import gen_subsetsum  # noqa: E402
import gen_vertexcover  # noqa: E402
from family import peer_answer, quarn_answer, write_instance  # noqa: E402
from run_peer import timed  # noqa: E402

# (name, generator, sizes, seeds)
FAMILIES = [
    ("colouring", gen_colouring, [5000, 20000, 40000], [7]),
    ("strategic", gen_strategic, [3000, 6000, 12000], [1]),
    ("hamcycle", gen_hamcycle, [60, 100, 140, 200], [1, 2, 3, 4, 5]),
    ("queens", gen_queens, [18, 20, 22, 24], [1]),
    ("vertexcover", gen_vertexcover, [55, 65], [1]),
    ("gridpath", gen_gridpath, [7, 8, 9], [1]),
    ("qbf2", gen_qbf2, [60, 80, 100, 120], [1]),
    ("subsetsum", gen_subsetsum, [30, 34, 38], [1]),
]
PROFILED = [("colouring", gen_colouring, 20000, 7), ("strategic", gen_strategic, 12000, 1)]
QUARN_OPTIONS = ["-silent", "-n=1", "-stats"]
ROW = "%-11s %-6s | %8s %8s | %8s %8s | %7s | %-5s | %8s %9s"
BASELINE_ROW = " | %8s %8s %9s | %7s %7s"


class Run:
    """One binary on one instance: seconds (None when it did not finish), peak KB, choice points."""

    def __init__(self, binary, program, timeout):
        self.seconds, self.kb, out = timed([binary] + QUARN_OPTIONS + [program], timeout)
        self.atoms, self.cost, self.choices = quarn_answer(out)

    def per_choice(self):
        """Milliseconds per choice point, or None."""
        return 1000 * self.seconds / self.choices if self.seconds is not None and self.choices else None


def show(value, digits=2, timeout=None):
    if value is None:
        return ">%ds" % timeout if timeout else "-"
    return "%.*f" % (digits, value)


def ratio(a, b):
    return a / b if a is not None and b else None


def profile(quarn, module, size, seed, directory):
    """The ten symbols with most samples of a perf record of quarn on one instance."""
    program, data = os.path.join(directory, "profiled.dl"), os.path.join(directory, "perf.data")
    with open(program, "w") as f:
        f.write("\n".join(module.generate(size, seed)) + "\n")
    subprocess.run(["perf", "record", "-q", "-o", data, "--", quarn] + QUARN_OPTIONS + [program],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children", "--sort", "symbol"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    entries = [re.match(r"\s+(\d+\.\d+%)\s+\[.\]\s+(.*?)[\s-]*$", line) for line in report.splitlines()]
    return ["%7s  %s" % m.groups() for m in entries if m][:10]


def main(argv):
    args = argv[1:]
    if not args or args[0].startswith("-") or not os.access(args[0], os.X_OK):
        print(__doc__, file=sys.stderr)
        return 2
    quarn, baseline, timeout, only, profiled = os.path.abspath(args[0]), None, 120, None, False
    i = 1
    while i < len(args):
        if args[i] == "--profile":
            profiled, i = True, i + 1
            continue
        if i + 1 >= len(args) or args[i] not in ("--baseline", "--timeout", "--only"):
            print(__doc__, file=sys.stderr)
            return 2
        if args[i] == "--baseline":
            baseline = os.path.abspath(args[i + 1])
        elif args[i] == "--timeout":
            timeout = int(args[i + 1])
        else:
            only = args[i + 1].split(",")
        i += 2
    header = ROW % ("family", "size", "peer", "KB", "quarn", "KB", "q/peer", "agree", "choices", "ms/choice")
    if baseline:
        header += BASELINE_ROW % ("before", "KB", "ms/choice", "t new/old", "m new/old")
    print(header, flush=True)
    results = {}  # family -> [(size, seed, peer seconds, Run, baseline Run or None)]
    for name, module, sizes, seeds in FAMILIES:
        if only and name not in only:
            continue
        for size in sizes:
            for seed in seeds:
                with tempfile.TemporaryDirectory() as d:
                    dl, lp = write_instance(module, size, seed, d)
                    pt, pkb, pout = timed(["clingo", "-W", "none", lp], timeout)
                    new = Run(quarn, dl, timeout)
                    old = Run(baseline, dl, timeout) if baseline else None
                patoms, pcost = peer_answer(pout)
                agree = "-" if new.seconds is None or pt is None else \
                    "yes" if (new.atoms is None, new.cost) == (patoms is None, pcost) else "NO"
                results.setdefault(name, []).append((size, seed, pt, new, old))
                label = "%d%s" % (size, "s%d" % seed if len(seeds) > 1 else "")
                line = ROW % (name, label, show(pt, 2, timeout), pkb, show(new.seconds, 2, timeout), new.kb,
                              show(ratio(new.seconds, pt)), agree, new.choices, show(new.per_choice(), 3))
                if old:
                    line += BASELINE_ROW % (show(old.seconds, 2, timeout), old.kb, show(old.per_choice(), 3),
                                            show(ratio(new.seconds, old.seconds)), show(ratio(new.kb, old.kb)))
                print(line, flush=True)
    summary(results, baseline is not None)
    if profiled:
        with tempfile.TemporaryDirectory() as d:
            for name, module, size, seed in PROFILED:
                print("\nProfile of quarn, %s %d (perf record, top 10 symbols):" % (name, size))
                for line in profile(quarn, module, size, seed, d):
                    print("  " + line)
    return 0


def summary(results, with_baseline):
    """Rows of results are (size, seed, peer seconds, new Run, baseline Run or None)."""
    print("\nSummary", flush=True)
    sides = [("new", 3)] + ([("before", 4)] if with_baseline else [])
    for name in ("colouring", "strategic"):
        rows = results.get(name)
        if not rows:
            continue
        sizes = " / ".join(str(row[0]) for row in rows)
        for side, index in sides:
            runs = [row[index] for row in rows]
            print("  %-11s %-6s %s quarn/peer %s; time per choice point, %d over %d: %s" % (
                name, side, sizes, " / ".join(show(ratio(run.seconds, row[2])) for run, row in zip(runs, rows)),
                rows[-1][0], rows[0][0], show(ratio(runs[-1].per_choice(), runs[0].per_choice()))))
    for name, rows in results.items():
        finished = [row for row in rows
                    if row[3].seconds is not None and (row[4] is None or row[4].seconds is not None)]
        total, choices = sum(row[3].seconds for row in finished), sum(row[3].choices for row in finished)
        line = "  %-11s summed over the %d of %d instances that finished: %.2f s, %s ms per choice point" % (
            name, len(finished), len(rows), total, show(ratio(1000 * total, choices), 3))
        if with_baseline:
            before, old_choices = sum(row[4].seconds for row in finished), sum(row[4].choices for row in finished)
            line += "; before %.2f s, %s ms; new/old %s" % (
                before, show(ratio(1000 * before, old_choices), 3), show(ratio(total, before)))
        print(line)
    if with_baseline:
        memory = [(ratio(new.kb, old.kb), name, size, seed) for name, rows in results.items()
                  for size, seed, _, new, old in rows if new.seconds is not None and old.seconds is not None]
        if memory:
            print("  largest peak memory new/old: %.2f (%s %d seed %d)" % max(memory))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
