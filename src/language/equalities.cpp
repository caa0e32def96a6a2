/*
 * Resolves equalities between a variable and a constant by walking the body once and rewriting
 * head and body in place for each one found. For X == 3, p(X,Y), Y == X the first literal turns
 * the rest into p(3,Y), Y == 3, and the third then gives p(3,3), 3 == 3.
 */
#include "language/equalities.h"

#include <algorithm>

#include "model/aggregate.h"

static bool isConstantTerm(TERM t) {
    return t.type == TERM_CONSTANT || t.type == TERM_INTEGER;
}

static void replaceIn(std::vector<TERM>& terms, TERM replacement, TERM target) {
    std::replace(terms.begin(), terms.end(), target, replacement);
}

static void replaceGuard(TERM& guard, TERM replacement, TERM target) {
    if (guard == target) guard = replacement;
}

// The two terms come by value because the caller reads them from a literal of this same body,
// which is overwritten during the loop.
void substituteTerm(CONJUNCTION& body, TERM replacement, TERM target) {
    for (size_t i = 0; i < body.size(); ++i) {
        ATOM& atom = body[i].atom;
        if (PREDICATES::kind(atom.predicate) != KIND_AGGREGATE) {
            replaceIn(atom.arguments, replacement, target);
            continue;
        }
        AGGREGATEATOM& aggregate = *atom.aggregate;
        CONJUNCTION& conjunction = aggregate.func().conjunction;
        // An aggregate with an empty conjunction has no literal to rewrite, but its guards still
        // take part.
        if (!conjunction.empty()) replaceIn(conjunction[0].atom.arguments, replacement, target);
        replaceGuard(aggregate.upperGuard, replacement, target);
        replaceGuard(aggregate.lowerGuard, replacement, target);
    }
}

// Walks the "==" literals in body order; each sees the substitutions of the
// earlier ones, so X == Y, Y == a leaves X == a in place (bound, not substituted).
void eliminateEqualities(std::vector<ATOM>* head, CONJUNCTION& body) {
    for (size_t i = 0; i < body.size(); ++i) {
        const ATOM& atom = body[i].atom;
        if (atom.predicate != BUILTIN_EQ || atom.arguments.size() != 2) continue;
        TERM left = atom.arguments[0], right = atom.arguments[1];
        TERM target, replacement;
        if (left.isVariable() && isConstantTerm(right)) {
            target = left, replacement = right;
        } else if (isConstantTerm(left) && right.isVariable()) {
            target = right, replacement = left;
        } else {
            // Two variables or two constants give nothing to substitute. A literal already
            // rewritten to c == c also ends here.
            continue;
        }
        if (head)
            for (ATOM& headAtom : *head) replaceIn(headAtom.arguments, replacement, target);
        substituteTerm(body, replacement, target);
    }
}
