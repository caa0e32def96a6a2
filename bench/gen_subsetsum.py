#!/usr/bin/env python3
"""Subset sum with #sum: items whose weights add up exactly to the sum of a
planted half of them, written to standard output.

Usage: gen_subsetsum.py ITEMS [SEED] [--clingo]
"""
import random

from family import arguments, main


def items(n, seed):
    rng = random.Random(seed)
    weights = [rng.randint(100000, 999999) for _ in range(n)]
    planted = rng.sample(range(n), n // 2)
    return weights, sum(weights[i] for i in planted)


def generate(n, seed=1):
    weights, target = items(n, seed)
    return (["item(i%d,%d)." % (i, w) for i, w in enumerate(weights)] +
            ["in(I) v out(I) :- item(I,W).", ":- not #sum{W, I : in(I), item(I,W)} = %d." % target])


def check(atoms, n, seed=1, cost=None):
    weights, target = items(n, seed)
    total = sum(weights[int(arguments(a)[0][1:])] for a in atoms if a.startswith("in("))
    return None if total == target else "sum %d, target %d" % (total, target)


if __name__ == "__main__":
    main(__doc__, generate)
