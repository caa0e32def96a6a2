#!/usr/bin/env python3
"""Resource figures of quarn next to the peer solver (clingo), every bench
family and size, appended as one table per run to bench/results/resources.md.

Usage: bench/run_resources.py QUARN_BINARY [--timeout S] [--out FILE]

Three sources, run one after the other:
  - bench/run_families.py: every generated family at all its sizes, each
    answer checked (wall time and peak RSS of both under /usr/bin/time -v);
  - bench/run_grounding.sh: the grounding families (quarn against clingo's grounder);
  - bench/run_search.py: random 3-colouring near the threshold (wall time only).
Columns: date, commit, cores, family, size, quarn's time and peak RSS, the
peer's, and the ratios quarn/peer (below 1: quarn is faster or smaller).
Needs clingo and /usr/bin/time (apt-get install -y gringo time).
"""
import datetime
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def ratio(a, b):
    try:
        return "%.2f" % (float(a) / float(b)) if float(b) > 0 else "-"
    except ValueError:
        return "-"


def families(quarn, timeout):
    """Rows of the family runner: family size | peer s KB | quarn s KB | ratios | checks."""
    out = subprocess.run([sys.executable, os.path.join(HERE, "run_families.py"), quarn, "--timeout", str(timeout)],
                         stdout=subprocess.PIPE, text=True).stdout
    sys.stderr.write(out)
    for line in out.splitlines()[1:]:
        parts = [p.strip() for p in line.split("|")]
        if len(parts) < 5:
            continue
        family, size = parts[0].split()
        peer, quarn_side = parts[1].split(), parts[2].split()
        t_ratio, m_ratio = parts[3].split()
        yield family, size, quarn_side[0], quarn_side[1], peer[0], peer[1], t_ratio, m_ratio, parts[4]


def megabytes(kilobytes):
    return "%.1fM" % (int(kilobytes.rstrip("K")) / 1024) if kilobytes.rstrip("K").isdigit() else kilobytes


def grounding(quarn, timeout):
    env = dict(os.environ, PEER_TIMEOUT=str(timeout))
    out = subprocess.run([os.path.join(HERE, "run_grounding.sh"), quarn], stdout=subprocess.PIPE, text=True,
                         env=env).stdout
    sys.stderr.write(out)
    for line in out.splitlines()[1:]:
        words = line.split()
        if len(words) != 5:
            continue
        family, size = words[0].split(":")
        qs, qm, ps, pm = words[1:]
        yield ("grounding-" + family, size, qs + "s", qm + "M", ps + ("s" if ps[0].isdigit() else ""),
               pm + ("M" if pm[0].isdigit() else ""), ratio(qs, ps), ratio(qm, pm), "")


def threshold(quarn, timeout):
    out = subprocess.run([os.path.join(HERE, "run_search.py"), quarn, "--timeout", str(timeout)],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    sys.stderr.write(out)
    rows = out.split("threshold colouring", 1)[1].splitlines()[1:] if "threshold colouring" in out else []
    for line in rows:
        m = re.match(r"n=(\d+) seed=(\d+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(.*)", line)
        if m:
            n, seed, ps, qs, t_ratio, agree = m.groups()
            yield ("threshold-colouring", "%ss%s" % (n, seed), qs, "-", ps, "-", t_ratio, "-",
                   "agree: " + agree)


def main(argv):
    args = argv[1:]
    if not args or not os.access(args[0], os.X_OK):
        sys.exit(__doc__)
    quarn = os.path.abspath(args[0])
    timeout = int(args[args.index("--timeout") + 1]) if "--timeout" in args else 120
    out = args[args.index("--out") + 1] if "--out" in args else os.path.join(HERE, "results", "resources.md")
    date = datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M")
    commit = subprocess.run(["git", "-C", HERE, "rev-parse", "--short", "HEAD"], stdout=subprocess.PIPE,
                            text=True).stdout.strip()
    cores = str(os.cpu_count())
    header = ("| date | commit | cores | family | size | time | peak RSS | peer time | peer RSS "
              "| time ratio | memory ratio | notes |\n" + "|---" * 12 + "|\n")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "a") as f:
        f.write("\n## Run of %s UTC, commit %s, %s cores, timeout %d s\n\n" % (date, commit, cores, timeout))
        f.write(header)
        f.flush()
        for source in (families, grounding, threshold):
            for row in source(quarn, timeout):
                family, size, qs, qm, ps, pm, t_ratio, m_ratio, notes = row
                line = "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |" % (
                    date, commit, cores, family, size, qs, megabytes(qm), ps, megabytes(pm), t_ratio, m_ratio,
                    notes)
                print(line)
                f.write(line + "\n")
                f.flush()


if __name__ == "__main__":
    main(sys.argv)
