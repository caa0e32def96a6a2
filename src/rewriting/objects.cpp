#include "rewriting/objects.h"

#include <algorithm>
#include <iostream>
#include <string>

#include "language/registration.h"
#include "model/aggregate.h"
#include "model/atomstore.h"
#include "model/rule.h"

// Basic idea: objects are compiled away one after the other, object 0 first.
//   - Each object contributes one "__prec"(o, a) fact per ancestor a.
//   - For each atom A = p(t) overridden in object o, the rule
//       __ovrp(o, X0..Xm-1) :- -p(Xm, X0..Xm-1), __prec(Xm, o).
//     says that the complement holds in some descendant of o.
//   - A rule of o whose head atoms are all overridden gets the guard
//       not __ovr<n>(o, head arguments), with __ovr<n>(...) :- __ovrh1(...), ...
//     so that it is blocked where every head atom is overridden below o.
//   - Object-relative atoms of o get o as their first argument; body literals
//     get a fresh object variable ("in any object") or read "__proj"p.
// Invariant: a statement is rewritten once. Rules that the rewriting itself
// appends to IDB already carry their object arguments and are never taken up
// again: each object's rules are taken as they stand when its turn begins.

namespace {

// Numbers the guarded rules over the whole run: "__ovr0", "__ovr1", ...
unsigned guardCounter = 0;
// Set when a statement got more variables than a statement may have.
bool variableLimitExceeded = false;

TERM variable(int number) {
    return TERM::variable((int32_t)number);
}

// The variables numbered 0 to count - 1.
std::vector<TERM> variablesUpTo(unsigned count) {
    std::vector<TERM> terms;
    for (unsigned i = 0; i < count; ++i) terms.push_back(variable((int)i));
    return terms;
}

// One past the largest variable number seen: `next` grows to cover `t`.
void cover(int& next, TERM t) {
    if (t.isVariable()) next = std::max(next, (int)t.value + 1);
}

// An aggregate atom has no arguments of its own: its guards, its aggregated
// variables and the literals of its conjunction count instead.
void cover(int& next, const ATOM& atom) {
    if (!atom.isAggregate()) {
        for (TERM t : atom.arguments) cover(next, t);
        return;
    }
    const AGGREGATEATOM& aggregate = *atom.aggregate;
    cover(next, aggregate.lowerGuard);
    cover(next, aggregate.upperGuard);
    for (TERM t : aggregate.func().variables) cover(next, t);
    for (const LITERAL& literal : aggregate.func().conjunction) cover(next, literal.atom);
}

int firstFreeVariable(const CONJUNCTION& body) {
    int next = 0;
    for (const LITERAL& literal : body) cover(next, literal.atom);
    return next;
}

int firstFreeVariable(const RULE& rule) {
    int next = rule.body ? firstFreeVariable(*rule.body) : 0;
    for (const ATOM& atom : rule.head) cover(next, atom);
    return next;
}

int firstFreeVariable(const CONSTRAINT& constraint) {
    return firstFreeVariable(constraint.body);
}

int firstFreeVariable(const WEAKCONSTRAINT& weak) {
    int next = firstFreeVariable(weak.body);
    cover(next, weak.weight);
    cover(next, weak.level);
    return next;
}

// The grounder has room for variables 0 to 59 only, and the object variables
// come on top of those the parser counted.
template <class Statement>
void checkVariableLimit(const char* kind, const Statement& statement) {
    if (firstFreeVariable(statement) <= MAX_STATEMENT_VARIABLES) return;
    std::cout.flush();
    std::cerr << kind << " contains too many variables after the object rewriting: " << statement << "\n";
    variableLimitExceeded = true;
}

void appendRule(RULE rule) {
    checkVariableLimit("Rule", rule);
    IDB.push_back(std::move(rule));
}

// The arguments of every head atom in order, without the object argument of
// an object-relative atom.
void appendAtomArguments(std::vector<TERM>& terms, const std::vector<ATOM>& head) {
    for (const ATOM& atom : head) {
        auto first = atom.arguments.begin();
        if (atom.hasComplement() && first != atom.arguments.end()) ++first;
        terms.insert(terms.end(), first, atom.arguments.end());
    }
}

// The atom of "__proj"p with the given arguments (those of p without the
// object argument). The first use of the projection appends its rule
//   __projp(X0..Xn-1) :- p(Xn, X0..Xn-1).
// The projection is IDB, since that rule defines it, whatever p's kind is.
ATOM projectionAtom(const ATOM& atom) {
    const std::string name = "__proj" + atom.name();
    if (PREDICATES::find(name) < 0) {
        const unsigned n = atom.arity();
        std::vector<TERM> arguments = variablesUpTo(n);
        ATOM head(name, arguments, KIND_IDB);
        if (PREDICATES::arity(atom.predicate) == n) PREDICATES::setArity(atom.predicate, n + 1);
        arguments.insert(arguments.begin(), variable((int)n));
        CONJUNCTION body;
        body.add(LITERAL(ATOM(atom.name(), arguments, KIND_OPEN), false));
        appendRule(RULE({std::move(head)}, std::move(body)));
    }
    return ATOM(name, atom.arguments, KIND_IDB);
}

// An aggregate counts an object-relative atom once, whatever the number of
// objects it holds in, as it would without objects: its literals read the
// projection, which drops the object argument.
void addObjectArgumentsToAggregate(AGGREGATEATOM& aggregate) {
    CONJUNCTION& conjunction = aggregate.func().conjunction;
    for (size_t i = 0; i < conjunction.size(); ++i)
        if (conjunction[i].atom.hasComplement()) conjunction[i].atom = projectionAtom(conjunction[i].atom);
}

// Positive object-relative literals get the object variables `next`, `next + 1`,
// ... in body order; negative ones read the projection, which holds when the
// atom holds in no object.
void addObjectArgumentsToBody(CONJUNCTION& body, int next) {
    for (size_t i = 0; i < body.size(); ++i) {
        LITERAL& literal = body[i];
        if (literal.atom.isAggregate()) {
            addObjectArgumentsToAggregate(*literal.atom.aggregate);
        } else if (literal.atom.hasComplement()) {
            if (literal.negative)
                literal.atom = projectionAtom(literal.atom);
            else
                literal.atom.prependArgument(variable(next++));
        }
    }
}

void addObjectArgumentsToRule(TERM object, RULE& rule) {
    for (ATOM& atom : rule.head)
        if (atom.hasComplement()) atom.prependArgument(object);
    if (rule.body) addObjectArgumentsToBody(*rule.body, firstFreeVariable(rule));
}

// For an atom p(t) overridden in `object`, appends
//   __ovrp(object, X0..Xm-1) :- -p(Xm, X0..Xm-1), __prec(Xm, object).
// The complement is registered with its object argument already counted.
void addOverridingRule(TERM object, const ATOM& overridden) {
    const unsigned m = overridden.arity();
    const std::string complement = toggleStrongNegation(overridden.name());
    long known = PREDICATES::find(complement);
    if (known >= 0 && PREDICATES::arity((unsigned)known) < m + 1)
        PREDICATES::setArity((unsigned)known, m + 1);
    std::vector<TERM> own = variablesUpTo(m);
    std::vector<TERM> headArguments{object};
    headArguments.insert(headArguments.end(), own.begin(), own.end());
    std::vector<TERM> complementArguments{variable((int)m)};
    complementArguments.insert(complementArguments.end(), own.begin(), own.end());
    CONJUNCTION body;
    body.add(LITERAL(ATOM(complement, complementArguments, KIND_OPEN), false));
    body.add(LITERAL(ATOM("__prec", std::vector<TERM>{variable((int)m), object}, KIND_OPEN), false));
    appendRule(RULE({ATOM("__ovr" + overridden.name(), headArguments, KIND_IDB)}, std::move(body)));
}

// Blocks a rule whose head atoms (object argument added) are all overridden:
//   head :- body, not __ovr<n>(object, head arguments).
//   __ovr<n>(object, head arguments) :- __ovrh1(h1 arguments), ..., __ovrhk(hk arguments).
void guardRule(TERM object, RULE& rule) {
    const std::string name = "__ovr" + std::to_string(guardCounter++);
    std::vector<TERM> arguments{object};
    appendAtomArguments(arguments, rule.head);
    if (!rule.body) rule.body.emplace();
    rule.body->add(LITERAL(ATOM(name, arguments, KIND_OPEN), true));
    CONJUNCTION overridden;
    for (const ATOM& atom : rule.head)
        overridden.add(LITERAL(ATOM("__ovr" + atom.name(), atom.arguments, KIND_OPEN), false));
    appendRule(RULE({ATOM(name, arguments, KIND_IDB)}, std::move(overridden)));
}

bool isOverridden(const OBJECT& object, const ATOM& atom) {
    return object.overridden && object.overridden->count(atom) != 0;
}

void reportOverriddenFact(const ATOM& fact) {
    std::cout.flush();
    std::cerr << "An EDB fact (" << fact
              << ") would have to be rewritten. Currently, we do not handle this automatically. Please "
                 "rewrite your program, such that "
              << fact << " belongs to the IDB.\n";
}

// Object 0's facts already are EDB: the sets of its object-relative
// predicates are rebuilt, since prepending in place would change the keys of
// the ordered sets and of their hash index.
void rewriteDefaultFacts(TERM object) {
    for (uint32_t p = 0; p < EDB.predicates(); ++p) {
        std::vector<ATOM> facts;
        for (const ATOM& fact : EDB.predicateRange(p)) facts.push_back(fact);
        if (facts.empty() || !facts.front().hasComplement()) continue;
        EDB.clear(p);
        for (ATOM& fact : facts) {
            fact.prependArgument(object);
            EDB.add(std::move(fact));
        }
    }
}

void rewriteFacts(const OBJECT& object) {
    if (object.facts == &EDB) return rewriteDefaultFacts(object.id);
    object.facts->forEach([&](const ATOM& fact) {
        if (isOverridden(object, fact)) return reportOverriddenFact(fact);
        ATOM moved = fact;
        if (moved.hasComplement()) moved.prependArgument(object.id);
        EDB.add(std::move(moved));
    });
}

// Moves one object's facts into EDB and its rules into IDB. Object 0's rules
// are IDB already; rules appended while they are rewritten come after them.
void rewriteObject(const OBJECT& object) {
    rewriteFacts(object);
    const bool isDefault = object.rules == &IDB;
    const size_t count = object.rules->size();
    for (size_t i = 0; i < count; ++i) {
        RULE rule = std::move((*object.rules)[i]);
        const bool guarded =
            !rule.head.empty() && std::all_of(rule.head.begin(), rule.head.end(),
                                              [&](const ATOM& h) { return isOverridden(object, h); });
        addObjectArgumentsToRule(object.id, rule);
        if (guarded) guardRule(object.id, rule);
        checkVariableLimit("Rule", rule);
        if (isDefault)
            IDB[i] = std::move(rule);
        else
            IDB.push_back(std::move(rule));
    }
    if (!isDefault) object.rules->clear();
}

// One "__prec"(t, a) fact for every ancestor a, parents in their order, each
// followed by its own ancestors; a fact reached twice is stored once.
void addPrecedenceFacts(TERM t, const std::optional<std::vector<int>>& parents,
                        const std::vector<OBJECT>& objects) {
    if (!parents) return;
    for (int index : *parents) {
        EDB.add(ATOM("__prec", std::vector<TERM>{t, objects[index].id}, KIND_EDB));
        addPrecedenceFacts(t, objects[index].parents, objects);
    }
}

}  // namespace

bool rewriteObjects(std::vector<OBJECT>& objects) {
    variableLimitExceeded = false;
    for (const OBJECT& object : objects) {
        addPrecedenceFacts(object.id, object.parents, objects);
        if (object.overridden)
            for (const ATOM& atom : *object.overridden) addOverridingRule(object.id, atom);
        rewriteObject(object);
    }
    // The constraints between p and -p thus get one object variable per
    // literal: an atom and its complement may hold in no two objects.
    for (CONSTRAINT& constraint : constraints) {
        addObjectArgumentsToBody(constraint.body, firstFreeVariable(constraint));
        checkVariableLimit("Constraint", constraint);
    }
    for (WEAKCONSTRAINT& weak : weakConstraints) {
        addObjectArgumentsToBody(weak.body, firstFreeVariable(weak));
        checkVariableLimit("Weak constraint", weak);
    }
    return !variableLimitExceeded;
}
