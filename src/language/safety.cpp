/*
 * Decides whether the variables that a statement tests or uses are bound, by sorting literals into
 * kinds and searching the body anew for each variable. isBinder and isTestingLiteral sort the
 * literals, bindsVariable tells what one literal contributes, and isBound asks this of a whole
 * conjunction. The isSafe functions build on them, from the rule head to the body and into the
 * conjunction of a testing aggregate. The order of the literals plays no part.
 */
#include "language/safety.h"

#include <algorithm>

#include "model/aggregate.h"

static bool isAggregate(const LITERAL& literal) {
    return PREDICATES::kind(literal.atom.predicate) == KIND_AGGREGATE;
}

static bool isConstantTerm(TERM t) {
    return t.type == TERM_CONSTANT || t.type == TERM_INTEGER;
}

static bool hasArgument(const ATOM& atom, TERM t) {
    return std::find(atom.arguments.begin(), atom.arguments.end(), t) != atom.arguments.end();
}

bool isBinder(const LITERAL& literal) {
    if (literal.negative) return false;
    unsigned p = literal.atom.predicate;
    int kind = PREDICATES::kind(p);
    // Relies on the numbering of the built-ins: those from BUILTIN_INT upward bind, those below it
    // only test.
    if (kind == KIND_BUILTIN) return p >= BUILTIN_INT;
    return kind != KIND_AGGREGATE;
}

bool isTestingLiteral(const LITERAL& literal) {
    if (isBinder(literal)) return false;
    // A positive assignment aggregate is neither binder nor test. The order of the conditions
    // keeps atom.aggregate from being read for other literals.
    return literal.negative || !isAggregate(literal) || !literal.atom.aggregate->assignment;
}

static bool bindsVariable(const LITERAL& literal, TERM variable) {
    if (literal.negative) return false;
    const ATOM& atom = literal.atom;
    if (isBinder(literal)) return hasArgument(atom, variable);
    if (isAggregate(literal)) return atom.aggregate->assignment && atom.aggregate->lowerGuard == variable;
    if (atom.predicate != BUILTIN_EQ) return false;
    const TERM& left = atom.arguments[0];
    const TERM& right = atom.arguments[1];
    // X = 3 binds X, but X = Y binds neither side, even if another literal binds Y.
    return (left == variable && isConstantTerm(right)) || (right == variable && isConstantTerm(left));
}

bool isBound(const CONJUNCTION& body, TERM variable) {
    return std::any_of(body.begin(), body.end(),
                       [&](const LITERAL& l) { return bindsVariable(l, variable); });
}

static bool argumentsBound(const ATOM& atom, const CONJUNCTION& body) {
    for (const TERM& t : atom.arguments)
        if (t.isVariable() && !isBound(body, t)) return false;
    return true;
}

static bool guardBound(TERM guard, const CONJUNCTION& body) {
    return !guard.isVariable() || isBound(body, guard);
}

// A testing aggregate needs its variable guards bound by the body, and the
// testing literals of its conjunction their variables bound by the body or
// by the conjunction itself.
static bool aggregateSafe(const AGGREGATEATOM& aggregate, const CONJUNCTION& body) {
    if (!guardBound(aggregate.lowerGuard, body) || !guardBound(aggregate.upperGuard, body)) return false;
    const CONJUNCTION& conjunction = aggregate.func().conjunction;
    for (const LITERAL& literal : conjunction) {
        // Binding literals of the conjunction bind their own variables and need no check.
        if (!isTestingLiteral(literal)) continue;
        for (const TERM& t : literal.atom.arguments)
            if (t.isVariable() && !isBound(body, t) && !isBound(conjunction, t)) return false;
    }
    return true;
}

bool isSafe(const CONJUNCTION& body) {
    for (const LITERAL& literal : body) {
        if (!isTestingLiteral(literal)) continue;
        if (isAggregate(literal) ? !aggregateSafe(*literal.atom.aggregate, body)
                                 : !argumentsBound(literal.atom, body))
            return false;
    }
    return true;
}

bool isSafe(const RULE& rule) {
    // Stands in for an absent body, so that a bodiless rule passes the same head test: a variable
    // in its head is then unbound and the rule unsafe.
    static const CONJUNCTION noBody;
    const CONJUNCTION& body = rule.body ? *rule.body : noBody;
    for (const ATOM& atom : rule.head)
        if (!argumentsBound(atom, body)) return false;
    return !rule.body || isSafe(*rule.body);
}

bool isWeightLevelSafe(const WEIGHTLEVEL& weightLevel, const CONJUNCTION& body) {
    return guardBound(weightLevel.weight, body) && guardBound(weightLevel.level, body);
}
