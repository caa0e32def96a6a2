#!/usr/bin/env python3
"""Reachability, decided by grounding: the transitive closure of a random
digraph with 1.5 arcs per node and the pairs it does not hold. One answer
set, written to standard output.

Usage: gen_reach.py NODES [SEED] [--clingo]
"""
import random

from family import arguments, main


def arcs(n, seed):
    rng = random.Random(seed)
    found = set()
    while len(found) < int(1.5 * n):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            found.add((a, b))
    return sorted(found)


def generate(n, seed=1):
    return (["node(%d)." % i for i in range(n)] + ["e(%d,%d)." % a for a in arcs(n, seed)] +
            ["reach(X,Y) :- e(X,Y).", "reach(X,Y) :- reach(X,Z), e(Z,Y).",
             "noreach(X,Y) :- node(X), node(Y), not reach(X,Y)."])


def closure(n, seed):
    successors = {}
    for a, b in arcs(n, seed):
        successors.setdefault(a, []).append(b)
    pairs = set()
    for source in range(n):
        stack, seen = list(successors.get(source, [])), set()
        while stack:
            x = stack.pop()
            if x not in seen:
                seen.add(x)
                stack += successors.get(x, [])
        pairs |= set((source, x) for x in seen)
    return pairs


def check(atoms, n, seed=1, cost=None):
    reach = set(tuple(map(int, arguments(a))) for a in atoms if a.startswith("reach("))
    unreached = sum(1 for a in atoms if a.startswith("noreach("))
    expected = closure(n, seed)
    if reach != expected:
        return "%d reach pairs, %d expected" % (len(reach), len(expected))
    if unreached != n * n - len(expected):
        return "%d noreach pairs, %d expected" % (unreached, n * n - len(expected))
    return None


if __name__ == "__main__":
    main(__doc__, generate)
