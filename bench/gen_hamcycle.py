#!/usr/bin/env python3
"""Hamiltonian cycle from node 0 in a random digraph with a planted cycle
(always has one), three arcs per node, written to standard output.

Usage: gen_hamcycle.py NODES [SEED] [--clingo]
"""
import random

from family import arguments, main

RULES = ["start(0).", "in(X,Y) v out(X,Y) :- arc(X,Y).", ":- in(X,Y), in(X,Z), Y != Z.",
         ":- in(X,Y), in(Z,Y), X != Z.", "reached(Y) :- start(X), in(X,Y).",
         "reached(Y) :- reached(X), in(X,Y).", ":- node(X), not reached(X)."]


def arcs(n, seed):
    rng = random.Random(seed)
    perm = list(range(n))
    rng.shuffle(perm)
    found = set((perm[i], perm[(i + 1) % n]) for i in range(n))
    while len(found) < 3 * n:
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            found.add((a, b))
    return sorted(found)


def generate(n, seed=1):
    return ["node(%d)." % i for i in range(n)] + ["arc(%d,%d)." % a for a in arcs(n, seed)] + RULES


def check(atoms, n, seed=1, cost=None):
    known = set(arcs(n, seed))
    successor = {}
    for atom in atoms:
        if atom.startswith("in("):
            x, y = map(int, arguments(atom))
            if (x, y) not in known:
                return "in(%d,%d) is no arc" % (x, y)
            if x in successor:
                return "node %d is left twice" % x
            successor[x] = y
    seen, x = set(), 0
    while x not in seen:
        seen.add(x)
        if x not in successor:
            return "the path ends at %d" % x
        x = successor[x]
    if x != 0 or len(seen) != n or len(successor) != n:
        return "no Hamiltonian cycle"
    return None


if __name__ == "__main__":
    main(__doc__, generate)
