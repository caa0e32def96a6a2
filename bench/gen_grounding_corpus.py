#!/usr/bin/env python3
"""A seeded corpus of small random non-ground programs for grounding.

Usage: gen_grounding_corpus.py OUT_DIR [--count N] [--seed S] [--scale K]

Writes OUT_DIR/g0000.dl, g0001.dl, ...: facts over a few constants and
integers, then rules chosen to exercise the grounder: recursion (linear,
non-linear and mutual), negation inside and across strata, disjunction,
comparisons, arithmetic under #maxint, aggregates (#count, #sum, #min, #max
with guards and as assignments), constraints and weak constraints. Every rule
is safe; a tenth of the programs are ground. --scale K gives K times the
facts over K times the integers, for longer iterations and larger stores. The same seed always gives the same corpus; compare_grounding.py runs
two quarn binaries on it.
"""
import argparse
import os
import random

VARS = ["X", "Y", "Z", "W"]


class Gen:
    def __init__(self, rng, scale):
        self.rng = rng
        self.scale = scale
        r = rng
        self.consts = ["a", "b", "c", "d"][: r.randint(2, 4)] + [str(i) for i in range(r.randint(1, 4 * scale))]
        self.maxint = r.choice([0, 0, 6 * scale, 9 * scale])
        # EDB and IDB predicates with their arities.
        self.edb = {"e%d" % i: r.randint(1, 3) for i in range(r.randint(1, 3))}
        self.idb = {"p%d" % i: r.randint(0, 3) for i in range(r.randint(2, 5))}
        self.out = []
        # A tenth of the programs are ground, for the propositional grounder.
        self.ground = r.random() < 0.1

    def term(self):
        return self.rng.choice(self.consts)

    def atom(self, name, arity, variables):
        args = []
        for _ in range(arity):
            if variables and self.rng.random() < 0.8:
                args.append(self.rng.choice(variables))
            else:
                args.append(self.term())
        return name + ("(%s)" % ",".join(args) if args else "")

    def facts(self):
        r = self.rng
        for name, arity in self.edb.items():
            for _ in range(r.randint(1, 8 * self.scale)):
                self.out.append(self.atom(name, arity, []) + ".")
        for name, arity in self.idb.items():
            if r.random() < 0.3:
                self.out.append(self.atom(name, arity, []) + ".")

    def body(self, allow_aggregate=True):
        """Positive literals first; returns (literals, bound variables)."""
        r = self.rng
        preds = list(self.edb.items()) + list(self.idb.items())
        lits, bound = [], []
        for _ in range(r.randint(1, 3)):
            name, arity = r.choice(preds)
            pool = [] if self.ground else VARS[: r.randint(1, 3)]
            a = self.atom(name, arity, pool)
            lits.append(a)
            for v in VARS:
                if v in a.replace("(", ",").replace(")", ",").split(",") and v not in bound:
                    bound.append(v)
        if bound and r.random() < 0.3:
            x, y = r.choice(bound), r.choice(bound + [self.term()])
            lits.append("%s %s %s" % (x, r.choice(["<", "!=", "<=", ">", "=="]), y))
        if bound and self.maxint and r.random() < 0.2:
            x = r.choice(bound)
            fresh = [v for v in VARS if v not in bound]
            if fresh:
                lits.append("%s = %s + 1" % (fresh[0], x) if r.random() < 0.5 else "#succ(%s,%s)" % (x, fresh[0]))
                bound.append(fresh[0])
        if allow_aggregate and not self.ground and r.random() < 0.25:
            aggregate = self.aggregate(bound)
            if aggregate:
                lits.append(aggregate)
        for _ in range(r.randint(0, 2)):
            name, arity = r.choice(preds)
            if bound or arity == 0:
                lits.append("not " + self.atom(name, arity, bound))
        return lits, bound

    def aggregate(self, bound):
        """An aggregate literal over a predicate with arguments, or None."""
        r = self.rng
        inner = [(n, a) for n, a in list(self.edb.items()) + list(self.idb.items()) if a >= 1]
        if not inner:
            return None
        name, arity = r.choice(inner)
        local = "W"
        args = [local] + [r.choice(bound) if bound and r.random() < 0.4 else self.term() for _ in range(arity - 1)]
        fn = r.choice(["#count", "#count", "#sum", "#min", "#max"])
        inner_lit = "%s(%s)" % (name, ",".join(args))
        if fn != "#count":
            # sum, min and max need integer values: restrict the aggregated variable.
            ints = [c for c in self.consts if c.isdigit()]
            if not ints:
                fn = "#count"
        guard = r.choice(["> 0", ">= 2", "< 2", "<= 1", "= 1"])
        text = "%s{%s : %s} %s" % (fn, local, inner_lit, guard)
        if fn != "#count" and r.random() < 0.3 and name in self.edb:
            text = "1 <= %s{%s : %s} <= 3" % (fn, local, inner_lit)
        return text

    def rules(self):
        r = self.rng
        names = list(self.idb.items())
        for _ in range(r.randint(2, 7)):
            lits, bound = self.body()
            hn, ha = r.choice(names)
            head = [self.atom(hn, ha, bound)]
            if r.random() < 0.2:
                hn2, ha2 = r.choice(names)
                head.append(self.atom(hn2, ha2, bound))
            if any(v in h for h in head for v in VARS if v not in bound):
                continue
            self.out.append("%s :- %s." % (" v ".join(head), ", ".join(lits)))
        # A recursive closure over one IDB predicate of arity 2, often present.
        two = [n for n, a in names if a == 2]
        if two and not self.ground and r.random() < 0.6:
            p = r.choice(two)
            q = r.choice([n for n, a in self.edb.items() if a == 2] or [p])
            self.out.append("%s(X,Y) :- %s(X,Y)." % (p, q))
            if r.random() < 0.5:
                self.out.append("%s(X,Z) :- %s(X,Y), %s(Y,Z)." % (p, p, p))
            else:
                self.out.append("%s(X,Z) :- %s(X,Y), %s(Y,Z)." % (p, p, q))
        for _ in range(r.randint(0, 2)):
            lits, _ = self.body()
            self.out.append(":- %s." % ", ".join(lits))
        if r.random() < 0.3:
            lits, bound = self.body(allow_aggregate=False)
            weight = str(r.randint(1, 3))
            self.out.append(":~ %s. [%s:%d]" % (", ".join(lits), weight, r.randint(1, 2)))

    def program(self):
        if self.maxint:
            self.out.append("#maxint = %d." % self.maxint)
        self.facts()
        self.rules()
        return "\n".join(self.out) + "\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--count", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scale", type=int, default=1)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for i in range(args.count):
        rng = random.Random(args.seed * 1000003 + i)
        with open(os.path.join(args.out, "g%04d.dl" % i), "w") as f:
            f.write(Gen(rng, args.scale).program())


if __name__ == "__main__":
    main()
