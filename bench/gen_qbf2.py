#!/usr/bin/env python3
"""2QBF by saturation: exists X forall Y of a random DNF of 12*N terms, each
of two X literals and three Y literals; N universal variables and 10 + N/40
existential ones (at most 12). Written to standard output.

Usage: gen_qbf2.py N [SEED] [--clingo]
"""
import random

from family import main, problem_if_peer_finds


def shape(n):
    """(existential variables, universal variables)."""
    return min(12, 10 + n // 40), n


def terms(n, seed):
    """Each term a list of (kind "x" or "y", variable, positive)."""
    rng = random.Random(seed)
    nx, ny = shape(n)
    found = []
    for _ in range(12 * n):
        variables = [("x", i) for i in rng.sample(range(nx), 2)] + [("y", i) for i in rng.sample(range(ny), 3)]
        found.append([(kind, i, rng.random() < 0.5) for kind, i in variables])
    return found


def generate(n, seed=1):
    nx, ny = shape(n)
    out = ["x%d v nx%d." % (i, i) for i in range(nx)]
    for i in range(ny):
        out += ["y%d v ny%d." % (i, i), "y%d :- w." % i, "ny%d :- w." % i]
    for term in terms(n, seed):
        out.append("w :- %s." % ", ".join(("" if positive else "n") + "%s%d" % (kind, i) for kind, i, positive in term))
    out.append(":- not w.")
    return out


def check(atoms, n, seed=1, cost=None):
    """The X of the answer set makes the formula true for every Y: the peer finds
    no Y that falsifies every term (a plain satisfiability question over Y)."""
    nx, ny = shape(n)
    chosen = set(atoms)
    x = [("x%d" % i) in chosen for i in range(nx)]
    program = ["{ y(%d) }." % i for i in range(ny)]
    for term in terms(n, seed):
        if all(x[i] == positive for kind, i, positive in term if kind == "x"):
            program.append(":- %s." % ", ".join(("" if positive else "not ") + "y(%d)" % i
                                                for kind, i, positive in term if kind == "y"))
    return problem_if_peer_finds(program, "some Y falsifies the formula under the chosen X")


if __name__ == "__main__":
    main(__doc__, generate)
