#!/usr/bin/env python3
"""Grounding-heavy programs of a given size, written to standard output.

Usage: gen_grounding.py FAMILY SIZE [SEED] [--clingo]

  closure  transitive closure of a random digraph with SIZE nodes and 2*SIZE
           arcs: about SIZE^2 derived reach atoms for large SIZE
  join     a stratified program over SIZE random people: three-way joins over
           computed relations and negation over them
  guess    3-colouring of a random graph with SIZE nodes and 3*SIZE edges: a
           non-ground guess whose ground program has about 12*SIZE rules and
           constraints (run it with -instantiate)
  sg       same generation over a random tree with SIZE nodes, built level by
           level (each level 1 to 80 nodes wide, each node's parent drawn from
           the level above): the pairs of distinct nodes of one level, about
           40*SIZE sg atoms, one semi-naive iteration per level
"""
import random
import sys

from family import to_peer


def closure(n, rng):
    arcs = set()
    while len(arcs) < min(2 * n, n * (n - 1)):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b:
            arcs.add((a, b))
    out = ["e(%d,%d)." % a for a in sorted(arcs)]
    out += ["reach(X,Y) :- e(X,Y).", "reach(X,Z) :- reach(X,Y), e(Y,Z)."]
    return out


def join(n, rng):
    out = ["person(%d)." % i for i in range(n)]
    out += ["parent(%d,%d)." % (rng.randrange(i), i) for i in range(1, n)]
    out += ["likes(%d,%d)." % (rng.randrange(n), rng.randrange(n)) for _ in range(3 * n)]
    out += ["city(%d,%d)." % (i, rng.randrange(max(1, n // 50))) for i in range(n)]
    out += [
        "grand(X,Z) :- parent(X,Y), parent(Y,Z).",
        "great(X,W) :- grand(X,Z), parent(Z,W).",
        "sibling(X,Y) :- parent(P,X), parent(P,Y), X != Y.",
        "neighbour(X,Y) :- city(X,C), city(Y,C), likes(X,Y).",
        "friendly(X,Y,Z) :- neighbour(X,Y), likes(Y,Z), likes(Z,X).",
        "lonely(X) :- person(X), not hasfriend(X).",
        "hasfriend(X) :- friendly(X,Y,Z).",
        "stranger(X,Y) :- sibling(X,Y), not neighbour(X,Y), not grand(X,Y).",
        "kids(X,N) :- parent(X,Y), N = #count{C : parent(X,C)}.",
    ]
    return out


def guess(n, rng):
    edges = set()
    while len(edges) < min(3 * n, n * (n - 1) // 2):
        a, b = rng.randrange(n), rng.randrange(n)
        if a < b:
            edges.add((a, b))
    out = ["node(%d)." % i for i in range(n)]
    out += ["edge(%d,%d)." % e for e in sorted(edges)]
    out += ["col(red). col(green). col(blue).",
            "colour(X,red) v colour(X,green) v colour(X,blue) :- node(X).",
            ":- edge(X,Y), col(C), colour(X,C), colour(Y,C)."]
    return out


def sg(n, rng):
    out, above, level, made = [], [0], [], 1
    while made < n:
        width = min(rng.randint(1, 80), n - made)
        level = list(range(made, made + width))
        out += ["par(%d,%d)." % (c, rng.choice(above)) for c in level]
        made += width
        above = level
    out += ["sg(X,Y) :- par(X,P), par(Y,P), X != Y.",
            "sg(X,Y) :- par(X,Xp), sg(Xp,Yp), par(Y,Yp)."]
    return out


def main(argv):
    peer = "--clingo" in argv
    argv = [a for a in argv if a != "--clingo"]
    if len(argv) < 3 or argv[1] not in ("closure", "join", "guess", "sg"):
        sys.stderr.write(__doc__)
        return 2
    rng = random.Random(int(argv[3]) if len(argv) > 3 else 1)
    lines = globals()[argv[1]](int(argv[2]), rng)
    sys.stdout.write(to_peer(lines) if peer else "\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
