/*
 * Completes the global rules and constraints with statements that follow from true negation and
 * from the parsed query. processQuery first scans the query's arguments to settle queryGround,
 * then encodes the query as constraints, as one rule collecting variable bindings, or both.
 * programGroundness reads that flag, so its answer is right only after processQuery has run.
 * Messages go to standard error; a bad query is handed back to the caller as false, while clashing
 * predicates end the run here.
 */
#include "driver/query.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>

#include "driver/options.h"
#include "language/terms.h"
#include "model/exit.h"
#include "model/rule.h"
#include "rewriting/magicsets.h"

// Starts true so that a program without a query counts as ground; processQuery clears it at the
// first variable.
bool queryGround = true;

// Numbers the variables from 0; a count of 0 gives an empty list, which suits a predicate without
// arguments.
static std::vector<TERM> variablesUpTo(unsigned count) {
    std::vector<TERM> arguments;
    for (unsigned v = 0; v < count; ++v) arguments.push_back(TERM::variable((int32_t)v));
    return arguments;
}

static bool hasVariable(const LITERAL& literal) {
    return std::any_of(literal.atom.arguments.begin(), literal.atom.arguments.end(),
                       [](TERM t) { return t.isVariable(); });
}

static void addGeneratedConstraint(CONJUNCTION body) {
    constraints.push_back({std::move(body), true});
}

void addTrueNegationConstraints(std::set<unsigned>& constrained) {
    bool clash = false;
    for (unsigned negated : trueNegatedPredicates) {
        if (constrained.count(negated)) continue;
        const std::string& name = PREDICATES::name(negated);
        // The name starts with the negation sign, so dropping one character turns "-p" into "p".
        std::string positive = name.substr(1);
        // A negative result means that the complement is unknown, so p stays signed and is tested
        // before each cast.
        long p = PREDICATES::find(positive);
        unsigned arity = PREDICATES::arity(negated);
        if (p >= 0 && PREDICATES::arity((unsigned)p) != arity) {
            std::cerr << positive << " and " << name << " seen with different arities ("
                      << PREDICATES::arity((unsigned)p) << " and " << arity << ", respectively).\n";
            clash = true;
            continue;
        }
        // The pair is left out of `constrained` here, so a later call looks at it again when both
        // predicates may have become defined.
        if (PREDICATES::kind(negated) == KIND_OPEN || p < 0 || PREDICATES::kind((unsigned)p) == KIND_OPEN)
            continue;
        // The constraint needs one variable per argument; an arity equal to the limit still
        // passes.
        if (arity > MAX_STATEMENT_VARIABLES) {
            std::cerr << "The consistency constraint of " << positive << " and " << name
                      << " contains too many variables (at most " << MAX_STATEMENT_VARIABLES
                      << " are allowed).\n";
            clash = true;
            continue;
        }
        std::vector<TERM> arguments = variablesUpTo(arity);
        CONJUNCTION body;
        // Both literals share one argument list, so for arity 2 the result is ":- p(_0,_1),
        // -p(_0,_1)."
        body.add(LITERAL(ATOM::fromPredicate((uint32_t)p, arguments), false));
        body.add(LITERAL(ATOM::fromPredicate(negated, arguments), false));
        addGeneratedConstraint(std::move(body));
        constrained.insert(negated);
    }
    // Waits until the loop is over so that one run reports all clashes.
    if (clash) terminate(1);
}

bool processQuery() {
    if (!query) {
        if (frontEndState == FRONTEND_BRAVE || frontEndState == FRONTEND_CAUTIOUS) {
            std::cerr << "No query supplied. Cannot continue.\n";
            return false;
        }
        return true;
    }
    int highestVariable = -1;
    for (const LITERAL& literal : *query)
        for (TERM t : literal.atom.arguments)
            if (t.isVariable()) {
                queryGround = false;
                highestVariable = std::max(highestVariable, (int)t.value);
            }
    if (frontEndState == FRONTEND_CAUTIOUS && queryGround) {
        // The whole query becomes one constraint body, which removes the answer sets where it
        // holds; one that survives is a counterexample to the cautious query.
        addGeneratedConstraint(*query);
        return true;
    }
    // A non-ground cautious query collects its answers like a brave one; its
    // ground literals do not filter the answer sets.
    if (frontEndState != FRONTEND_CAUTIOUS) {
        if (!queryGround && frontEndState != FRONTEND_BRAVE) {
            std::cerr << "Non-ground queries are only supported with brave and cautious reasoning.\n";
            return false;
        }
        for (const LITERAL& literal : *query) {
            if (hasVariable(literal)) continue;
            CONJUNCTION body;
            // Flipping the sign forces the literal to hold: the query "a, not b" yields ":- not
            // a." and ":- b.".
            body.add(LITERAL(literal.atom, !literal.negative));
            addGeneratedConstraint(std::move(body));
        }
        if (queryGround) return true;
    }
    // At least one variable exists here, since ground queries have returned above. A highest
    // variable of 2 gives arity 3 and the head "#query"(_0,_1,_2).
    unsigned arity = (unsigned)highestVariable + 1;
    const uint32_t predicate = registerPredicate("#query", arity, KIND_IDB);
    std::vector<ATOM> head;
    head.push_back(ATOM::fromPredicate(predicate, variablesUpTo(arity)));
    IDB.emplace_back(std::move(head), *query);
    return true;
}

// Stops at the first unsuitable literal, so the rewriting starts only after the whole query has
// passed.
bool checkMagicSetsQuery() {
    if (!query) {
        std::cerr << "No query supplied. Cannot apply Magic Sets Optimization.\n";
        return false;
    }
    for (const LITERAL& literal : *query) {
        if (hasVariable(literal)) {
            std::cerr << "Non-ground queries are not supported yet for the Magic Sets Technique.\n";
            return false;
        }
        // The aggregate test comes first, so the predicate kind is looked up for ordinary atoms
        // only.
        if (!literal.atom.isAggregate() && PREDICATES::kind(literal.atom.predicate) == KIND_EDB) {
            std::cerr << "EDB predicates are not allowed in queries (" << literal << ").\n";
            return false;
        }
    }
    magicSetsRewriting();
    return true;
}
