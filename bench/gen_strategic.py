#!/usr/bin/env python3
"""Strategic companies: a program with head cycles, written to standard output.

Usage: gen_strategic.py COMPANIES [SEED] [--clingo]

Every company makes three products on average, each product with two to four
producers, and four in five companies are controlled by one to three others
(repeated controllers fill the four and three places):

  strat(X1) v strat(X2) v strat(X3) v strat(X4) :- prod(P,X1,X2,X3,X4).
  strat(W) :- contr(W,X1,X2,X3), strat(X1), strat(X2), strat(X3).

The answer sets are the minimal sets of companies that keep every product and
are closed under control; the control rule makes the disjunction's atoms
depend on each other, so the program is not head-cycle-free and every
candidate needs a model check.
"""
import random

from family import arguments, main, problem_if_peer_finds


def relations(n, seed):
    """(producers of each product, (company, its controllers) of each control)."""
    rng = random.Random(seed)
    products, controls = [], []
    for _ in range(3 * n):
        cs = rng.sample(range(n), rng.randint(2, 4))
        products.append(cs + [cs[-1]] * (4 - len(cs)))
    for w in range(n):
        if rng.random() < 0.8:
            cs = rng.sample([c for c in range(n) if c != w], rng.randint(1, 3))
            controls.append((w, cs + [cs[-1]] * (3 - len(cs))))
    return products, controls


def generate(n, seed=1):
    products, controls = relations(n, seed)
    out = ["prod(p%d,c%d,c%d,c%d,c%d)." % tuple([p] + cs) for p, cs in enumerate(products)]
    out += ["contr(c%d,c%d,c%d,c%d)." % tuple([w] + cs) for w, cs in controls]
    out += ["strat(X1) v strat(X2) v strat(X3) v strat(X4) :- prod(P,X1,X2,X3,X4).",
            "strat(W) :- contr(W,X1,X2,X3), strat(X1), strat(X2), strat(X3)."]
    return out


def check(atoms, n, seed=1, cost=None):
    """Every product kept, closed under control, and minimal: the peer finds no
    proper subset that is both (the program is positive, so its answer sets are
    its minimal models)."""
    products, controls = relations(n, seed)
    chosen = set(int(arguments(a)[0][1:]) for a in atoms if a.startswith("strat("))
    if any(not chosen & set(cs) for cs in products):
        return "a product has no strategic producer"
    if any(set(cs) <= chosen and w not in chosen for w, cs in controls):
        return "not closed under control"
    program = ["{ t(%d) }." % c for c in sorted(chosen)]
    program += [":- %s." % ", ".join("not t(%d)" % c for c in sorted(set(cs) & chosen)) for cs in products]
    program += [":- %s, not t(%d)." % (", ".join("t(%d)" % c for c in sorted(set(cs))), w)
                for w, cs in controls if set(cs) <= chosen]
    program.append(":- %s." % ", ".join("t(%d)" % c for c in sorted(chosen)))
    return problem_if_peer_finds(program, "not minimal")


if __name__ == "__main__":
    main(__doc__, generate)
