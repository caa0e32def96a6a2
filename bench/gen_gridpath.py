#!/usr/bin/env python3
"""Cheapest path through a grid by weak constraints: a WIDTH x WIDTH grid of
cells with random costs 1 to 9, a path from the top left cell to the bottom
right one along the four neighbours, paying the cost of every cell it enters.
Written to standard output.

Usage: gen_gridpath.py WIDTH [SEED] [--clingo]

A path is a set of steps with at most one step out of and into every cell,
each from a cell reached from the start, that reaches the target. The first
answer set is usually a long detour, so the branch and bound finds many
improving models on its way to the cheapest path (17 to 29 at widths 7 to 9).
"""
import heapq
import random

from family import arguments, main

RULES = ["go(I,J) v skip(I,J) :- step(I,J).",
         ":- go(I,J), go(I,K), J != K.",
         ":- go(I,J), go(K,J), I != K.",
         ":- go(I,J), target(I).",
         "reached(I) :- start(I).",
         "reached(J) :- reached(I), go(I,J).",
         ":- target(I), not reached(I).",
         ":- go(I,J), not reached(I).",
         ":~ go(I,J), cost(J,W). [W:1]"]


def costs(width, seed):
    rng = random.Random(seed)
    return [rng.randint(1, 9) for _ in range(width * width)]


def steps(width):
    found = []
    for cell in range(width * width):
        x, y = cell % width, cell // width
        found += [(cell, cell + d) for d, ok in ((1, x + 1 < width), (-1, x > 0), (width, y + 1 < width),
                                                 (-width, y > 0)) if ok]
    return found


def generate(width, seed=1):
    return (["cost(%d,%d)." % (c, w) for c, w in enumerate(costs(width, seed))] +
            ["step(%d,%d)." % s for s in steps(width)] +
            ["start(0).", "target(%d)." % (width * width - 1)] + RULES)


def cheapest(width, seed):
    """Dijkstra from the start, a cell's cost paid on entering it."""
    cost, best = costs(width, seed), {0: 0}
    successors = {}
    for a, b in steps(width):
        successors.setdefault(a, []).append(b)
    queue = [(0, 0)]
    while queue:
        d, cell = heapq.heappop(queue)
        if d > best[cell]:
            continue
        for b in successors[cell]:
            if d + cost[b] < best.get(b, d + cost[b] + 1):
                best[b] = d + cost[b]
                heapq.heappush(queue, (best[b], b))
    return best[width * width - 1]


def check(atoms, width, seed=1, cost=None):
    cell_cost = costs(width, seed)
    go = [tuple(map(int, arguments(a))) for a in atoms if a.startswith("go(")]
    successor = dict(go)
    cell, seen = 0, set()
    while cell != width * width - 1:
        if cell in seen or cell not in successor:
            return "the steps do not lead from the start to the target"
        seen.add(cell)
        cell = successor[cell]
    paid = sum(cell_cost[b] for a, b in go)
    if cost is not None and cost != paid:
        return "cost %d for steps that cost %d" % (cost, paid)
    if paid != cheapest(width, seed):
        return "cost %d, the cheapest path costs %d" % (paid, cheapest(width, seed))
    return None


if __name__ == "__main__":
    main(__doc__, generate)
