#!/usr/bin/env python3
"""What one choice point of quarn's search costs, beside the peer solver (clingo), in one run.

Usage: bench/run_choicepoint.py QUARN_BINARY [--baseline OLD_QUARN] [--timeout S]
                                [--only FAMILY,...] [--profile]

Quarn runs as "-silent -n=1 -stats" (the first answer set, or with weak
constraints the best model), the peer with its defaults, both under
/usr/bin/time -v; each time is the wall time to the end of the run and the
processor time (user and system), which depends less on what else a shared
machine runs. Families:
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
from run_peer import timed_with_cpu  # noqa: E402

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
CLOCKS = [("wall", "seconds"), ("cpu", "cpu")]
ROW = "%-11s %-6s | %7s %7s %7s | %7s %7s %7s | %6s %6s | %-5s | %7s %7s %7s"
BASELINE_ROW = " | %7s %7s %7s %7s | %6s %6s %6s"


class Run:
    """One solver on one instance: wall and processor seconds (None when it did
    not finish), peak KB, the answer and (of quarn) the choice points."""

    def __init__(self, command, timeout, quarn=True):
        self.seconds, self.cpu, self.kb, out = timed_with_cpu(command, timeout)
        if quarn:
            self.atoms, self.cost, self.choices = quarn_answer(out)
        else:
            (self.atoms, self.cost), self.choices = peer_answer(out), 0

    def per_choice(self, clock):
        """Milliseconds per choice point on the clock "seconds" or "cpu", or None."""
        spent = getattr(self, clock)
        return 1000 * spent / self.choices if spent is not None and self.choices else None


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
    header = ROW % ("family", "size", "peer", "cpu", "KB", "quarn", "cpu", "KB", "q/peer", "cpu", "agree",
                    "choices", "ms/ch", "cpu")
    if baseline:
        header += BASELINE_ROW % ("before", "cpu", "KB", "cpu ms", "new/old", "cpu", "memory")
    print(header, flush=True)
    results = {}  # family -> [(size, seed, peer Run, new Run, baseline Run or None)]
    for name, module, sizes, seeds in FAMILIES:
        if only and name not in only:
            continue
        for size in sizes:
            for seed in seeds:
                with tempfile.TemporaryDirectory() as d:
                    dl, lp = write_instance(module, size, seed, d)
                    peer = Run(["clingo", "-W", "none", lp], timeout, quarn=False)
                    new = Run([quarn] + QUARN_OPTIONS + [dl], timeout)
                    old = Run([baseline] + QUARN_OPTIONS + [dl], timeout) if baseline else None
                agree = "-" if new.seconds is None or peer.seconds is None else \
                    "yes" if (new.atoms is None, new.cost) == (peer.atoms is None, peer.cost) else "NO"
                results.setdefault(name, []).append((size, seed, peer, new, old))
                line = ROW % (name, "%d%s" % (size, "s%d" % seed if len(seeds) > 1 else ""),
                              show(peer.seconds, 2, timeout), show(peer.cpu), peer.kb,
                              show(new.seconds, 2, timeout), show(new.cpu), new.kb,
                              show(ratio(new.seconds, peer.seconds)), show(ratio(new.cpu, peer.cpu)), agree,
                              new.choices, show(new.per_choice("seconds"), 3), show(new.per_choice("cpu"), 3))
                if old:
                    line += BASELINE_ROW % (show(old.seconds, 2, timeout), show(old.cpu), old.kb,
                                            show(old.per_choice("cpu"), 3), show(ratio(new.seconds, old.seconds)),
                                            show(ratio(new.cpu, old.cpu)), show(ratio(new.kb, old.kb)))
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
    """Rows of results are (size, seed, peer Run, new Run, baseline Run or None)."""
    print("\nSummary (wall time; processor time in brackets)", flush=True)
    sides = [("new", 3)] + ([("before", 4)] if with_baseline else [])

    def both(figure, digits=2):
        return "%s [%s]" % (show(figure("seconds"), digits), show(figure("cpu"), digits))

    for name in ("colouring", "strategic"):
        rows = results.get(name)
        if not rows:
            continue
        sizes = " / ".join(str(row[0]) for row in rows)
        for side, index in sides:
            runs = [row[index] for row in rows]
            ratios = " / ".join(both(lambda clock, run=run, row=row: ratio(getattr(run, clock), getattr(row[2], clock)))
                                for run, row in zip(runs, rows))
            growth = both(lambda clock: ratio(runs[-1].per_choice(clock), runs[0].per_choice(clock)))
            print("  %-11s %-6s %s quarn/peer %s; time per choice point, %d over %d: %s" % (
                name, side, sizes, ratios, rows[-1][0], rows[0][0], growth))
    for name, rows in results.items():
        finished = [row for row in rows
                    if row[3].seconds is not None and (row[4] is None or row[4].seconds is not None)]
        for side, index in sides:
            total = {clock: sum(getattr(row[index], clock) for row in finished) for _, clock in CLOCKS}
            choices = sum(row[index].choices for row in finished)
            line = "  %-11s %-6s summed over the %d of %d instances that finished on every binary: %s s, %s ms" \
                " per choice point" % (name, side, len(finished), len(rows), both(lambda clock: total[clock]),
                                       both(lambda clock: ratio(1000 * total[clock], choices), 3))
            if side == "before":
                line += "; new/old %s" % both(lambda clock: ratio(sum(getattr(row[3], clock) for row in finished),
                                                                  total[clock]))
            print(line)
    if with_baseline:
        memory = [(ratio(new.kb, old.kb), name, size, seed) for name, rows in results.items()
                  for size, seed, _, new, old in rows if new.seconds is not None and old.seconds is not None]
        if memory:
            print("  largest peak memory new/old: %.2f (%s %d seed %d)" % max(memory))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
