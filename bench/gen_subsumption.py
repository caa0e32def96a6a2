#!/usr/bin/env python3
"""Programs with many rules for subsumption checking (-OS), to standard output.

Usage: gen_subsumption.py FAMILY SIZE [SEED]

  redundant  SIZE rules for SIZE/20 head predicates over five relations; about
             a third are copies of earlier rules with renamed variables,
             reordered bodies or an extra literal, and random rules of one
             head subsume each other too
  shared     SIZE chain rules that all define h(X,Y) from one relation e, each
             with a constant of its own: every pair passes the predicate
             pre-test, and no rule goes
  spread     SIZE rules, each with its own head predicate: the pre-test
             rejects almost every pair
"""
import random
import sys

VARIABLES = ["X", "Y", "Z", "U", "V", "W"]


def facts(rng, relations, n=40):
    out = []
    for r in relations:
        for _ in range(n):
            out.append("%s(%d,%d)." % (r, rng.randrange(10), rng.randrange(10)))
    return out


def random_rule(rng, heads, relations):
    body = []
    for _ in range(rng.randint(1, 3)):
        a = rng.choice(VARIABLES[:4])
        b = str(rng.randrange(10)) if rng.random() < 0.15 else rng.choice(VARIABLES[:4])
        body.append((rng.choice(relations), a, b, rng.random() < 0.15))
    positive = [l for l in body if not l[3]] or [body[0][:3] + (False,)]
    bound = [t for l in positive for t in l[1:3] if t in VARIABLES]
    if not bound:
        positive = [(positive[0][0], "X", "Y", False)]
        bound = ["X", "Y"]
    body = positive + [l for l in body if l[3] and all(t in bound or t not in VARIABLES for t in l[1:3])]
    return (rng.choice(heads), rng.choice(bound), body)


def show(rule, names=None):
    head, var, body = rule
    names = names or {}
    rename = lambda t: names.get(t, t)
    literals = ["%s%s(%s,%s)" % ("not " if n else "", r, rename(a), rename(b)) for r, a, b, n in body]
    return "%s(%s) :- %s." % (head, rename(var), ", ".join(literals))


def redundant(n, rng):
    relations = ["e%d" % i for i in range(5)]
    heads = ["p%d" % i for i in range(max(1, n // 20))]
    out = facts(rng, relations)
    rules = []
    for _ in range(n):
        if rules and rng.random() < 0.33:
            head, var, body = rng.choice(rules)
            kind = rng.randrange(3)
            if kind == 0:
                shuffled = VARIABLES[:]
                rng.shuffle(shuffled)
                out.append(show((head, var, body), dict(zip(VARIABLES, shuffled))))
            elif kind == 1:
                out.append(show((head, var, list(reversed(body)))))
            else:
                extra = (rng.choice(relations), var, rng.choice(VARIABLES[4:]), False)
                out.append(show((head, var, body + [extra])))
        else:
            rule = random_rule(rng, heads, relations)
            rules.append(rule)
            out.append(show(rule))
    return out


def shared(n, rng):
    out = facts(rng, ["e"])
    for i in range(n):
        length = rng.randint(2, 4)
        chain = ["X"] + ["Z%d" % k for k in range(length - 1)] + ["Y"]
        literals = ["e(%s,%s)" % (chain[k], chain[k + 1]) for k in range(length)]
        literals.append("e(%s,%d)" % (rng.choice(chain[:-1]), 100 + i))
        rng.shuffle(literals)
        out.append("h(X,Y) :- %s." % ", ".join(literals))
    return out


def spread(n, rng):
    relations = ["e%d" % i for i in range(5)]
    out = facts(rng, relations)
    for i in range(n):
        out.append(show(random_rule(rng, ["h%d" % i], relations)))
    return out


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("redundant", "shared", "spread"):
        sys.exit(__doc__)
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    family = {"redundant": redundant, "shared": shared, "spread": spread}[sys.argv[1]]
    print("\n".join(family(int(sys.argv[2]), rng)))


if __name__ == "__main__":
    main()
