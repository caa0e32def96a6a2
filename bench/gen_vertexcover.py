#!/usr/bin/env python3
"""Minimum vertex cover of a random graph with two edges per node, by weak
constraints, written to standard output.

Usage: gen_vertexcover.py NODES [SEED] [--clingo]
"""
import random

from family import arguments, main


def edges(n, seed):
    rng = random.Random(seed)
    found = set()
    while len(found) < 2 * n:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            found.add((min(a, b), max(a, b)))
    return sorted(found)


def generate(n, seed=1):
    return (["node(%d)." % i for i in range(n)] + ["edge(%d,%d)." % e for e in edges(n, seed)] +
            ["in(X) v out(X) :- node(X).", ":- edge(X,Y), out(X), out(Y).", ":~ in(X). [1:1]"])


def check(atoms, n, seed=1, cost=None):
    """A cover whose cost is its size; that it is the least one is the peer's to confirm."""
    cover = set(int(arguments(a)[0]) for a in atoms if a.startswith("in("))
    for a, b in edges(n, seed):
        if a not in cover and b not in cover:
            return "edge %d-%d is not covered" % (a, b)
    if cost is not None and cost != len(cover):
        return "cost %d for a cover of %d nodes" % (cost, len(cover))
    return None


if __name__ == "__main__":
    main(__doc__, generate)
