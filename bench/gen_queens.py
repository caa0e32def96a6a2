#!/usr/bin/env python3
"""N-queens with #count on rows, columns and both diagonals, written to
standard output (the seed is accepted and has no effect).

Usage: gen_queens.py N [SEED] [--clingo]
"""
from family import arguments, main


def generate(n, seed=1):
    """The second diagonal is X - Y + n, written with the ternary +."""
    return ["#maxint = %d." % (2 * n + 1),
            "n(1..%d)." % n,
            "q(X,Y) v nq(X,Y) :- n(X), n(Y).",
            ":- n(X), not #count{Y : q(X,Y)} = 1.",
            ":- n(Y), #count{X : q(X,Y)} > 1.",
            "d1(X,Y,D) :- n(X), n(Y), D = X + Y.",
            "d2(X,Y,D) :- n(X), n(Y), T = X + %d, +(Y,D,T)." % n,
            "dd1(D) :- d1(X,Y,D).",
            "dd2(D) :- d2(X,Y,D).",
            ":- dd1(D), #count{X,Y : q(X,Y), d1(X,Y,D)} > 1.",
            ":- dd2(D), #count{X,Y : q(X,Y), d2(X,Y,D)} > 1."]


def peer(n, seed=1):
    return "\n".join(["n(1..%d)." % n,
                      "q(X,Y) ; nq(X,Y) :- n(X), n(Y).",
                      ":- n(X), not #count{Y : q(X,Y)} = 1.",
                      ":- n(Y), #count{X : q(X,Y)} > 1.",
                      "d1(X,Y,X+Y) :- n(X), n(Y).",
                      "d2(X,Y,X-Y+%d) :- n(X), n(Y)." % n,
                      "dd1(D) :- d1(X,Y,D).",
                      "dd2(D) :- d2(X,Y,D).",
                      ":- dd1(D), #count{X,Y : q(X,Y), d1(X,Y,D)} > 1.",
                      ":- dd2(D), #count{X,Y : q(X,Y), d2(X,Y,D)} > 1."]) + "\n"


def check(atoms, n, seed=1, cost=None):
    queens = [tuple(map(int, arguments(a))) for a in atoms if a.startswith("q(")]
    if len(queens) != n:
        return "%d queens" % len(queens)
    for i, (a, b) in enumerate(queens):
        for c, d in queens[i + 1:]:
            if a == c or b == d or abs(a - c) == abs(b - d):
                return "queens (%d,%d) and (%d,%d) attack each other" % (a, b, c, d)
    return None


if __name__ == "__main__":
    main(__doc__, generate, peer)
