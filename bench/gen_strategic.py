#!/usr/bin/env python3
"""Strategic companies: a program with head cycles, written to standard output.

Usage: gen_strategic.py COMPANIES [SEED]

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
import sys


def generate(n, seed=1):
    rng = random.Random(seed)
    out = []
    for p in range(3 * n):
        cs = rng.sample(range(n), rng.randint(2, 4))
        out.append("prod(p%d,c%d,c%d,c%d,c%d)." % tuple([p] + cs + [cs[-1]] * (4 - len(cs))))
    for w in range(n):
        if rng.random() < 0.8:
            cs = rng.sample([c for c in range(n) if c != w], rng.randint(1, 3))
            out.append("contr(c%d,c%d,c%d,c%d)." % tuple([w] + cs + [cs[-1]] * (3 - len(cs))))
    out += ["strat(X1) v strat(X2) v strat(X3) v strat(X4) :- prod(P,X1,X2,X3,X4).",
            "strat(W) :- contr(W,X1,X2,X3), strat(X1), strat(X2), strat(X3)."]
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.stdout.write(generate(int(sys.argv[1]), int(sys.argv[2]) if len(sys.argv) > 2 else 1))
