#!/usr/bin/env python3
"""3-colouring of a random graph with a planted colouring (always colourable),
about 1.9 edges per node, written to standard output.

Usage: gen_colouring.py NODES [SEED] [--clingo]
"""
import random

from family import arguments, main


def edges(n, seed):
    rng = random.Random(seed)
    colours = [rng.randrange(3) for _ in range(n)]
    found = set()
    while len(found) < int(1.9 * n):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b and colours[a] != colours[b]:
            found.add((min(a, b), max(a, b)))
    return sorted(found)


def generate(n, seed=1):
    return (["node(%d)." % i for i in range(n)] + ["edge(%d,%d)." % e for e in edges(n, seed)] +
            ["col(X,red) v col(X,green) v col(X,blue) :- node(X).", ":- edge(X,Y), col(X,C), col(Y,C)."])


def check(atoms, n, seed=1, cost=None):
    colour = {}
    for atom in atoms:
        if atom.startswith("col("):
            x, c = arguments(atom)
            if x in colour:
                return "node %s has two colours" % x
            colour[x] = c
    if len(colour) != n:
        return "%d of %d nodes coloured" % (len(colour), n)
    for a, b in edges(n, seed):
        if colour[str(a)] == colour[str(b)]:
            return "edge %d-%d has one colour" % (a, b)
    return None


if __name__ == "__main__":
    main(__doc__, generate)
