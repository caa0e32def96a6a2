/*
 * Stores parsed statements in the program: a copy has its equalities with constants resolved, is
 * tested for safety and number of variables, and then goes to its container. Rules and facts go to
 * the current object, constraints and weak constraints to lists of their own. The kind of a
 * predicate decides whether a fact is kept as a fact or as a bodiless rule, so storing a rule
 * first changes the kinds of its head predicates. The tests and the ground flags read
 * variableCount, so endStatement has to come after them.
 */
#include "language/registration.h"

#include "language/equalities.h"
#include "language/objects.h"
#include "language/parse_error.h"
#include "language/safety.h"
#include "language/terms.h"
#include "model/atomstore.h"

bool allRulesGround = true, allConstraintsGround = true, allWeakConstraintsGround = true;

static bool isFact(const RULE& rule) {
    // A bodiless head of several atoms is not a fact and is stored as a rule.
    return rule.head.size() == 1 && !rule.body;
}

// The facts moved ahead of a rule that caused the move stand ahead of it in
// the current object: facts of an IDB predicate would otherwise be lost to
// grounding, which takes such a predicate from its rules only.
void promoteToIDB(const ATOM& headAtom) {
    int kind = PREDICATES::kind(headAtom.predicate);
    if (kind == KIND_IDB) return;
    PREDICATES::setKind(headAtom.predicate, KIND_IDB);
    // An open predicate has no stored facts, because storeFact makes the predicate EDB before
    // adding one.
    if (kind == KIND_OPEN) return;
    // The kind belongs to the predicate, while the facts are spread over the objects, so every
    // object is searched. With p(1) and p(2) stored, a first rule for p turns them into two
    // bodiless rules, each in the object that held it.
    for (OBJECT& object : objects) {
        for (const ATOM& fact : object.facts->predicateRange(headAtom.predicate))
            object.rules->emplace_back(std::vector<ATOM>{fact}, std::nullopt);
        // Clearing waits until the loop has copied the facts, since the range reads from this
        // store.
        object.facts->clear(headAtom.predicate);
    }
}

static void storeRule(const RULE& rule) {
    for (const ATOM& atom : rule.head) promoteToIDB(atom);
    // Equality elimination does not lower variableCount, so a rule read with X == a counts as not
    // ground even when no variable is left in it.
    if (variableCount != 0) allRulesGround = false;
    currentRules().push_back(rule);
    for (const ATOM& atom : rule.head) markOverriddenByCurrentObject(atom);
}

// A fact of a predicate that has rules already is a rule without body, of the
// object it is written in like any other of its statements.
static void storeFact(ATOM fact) {
    int kind = PREDICATES::kind(fact.predicate);
    // Marking needs the atom intact, so it comes before either branch moves it away.
    markOverriddenByCurrentObject(fact);
    if (kind != KIND_OPEN && kind != KIND_EDB) {
        PREDICATES::setKind(fact.predicate, KIND_IDB);
        currentRules().emplace_back(std::vector<ATOM>{std::move(fact)}, std::nullopt);
        return;
    }
    PREDICATES::setKind(fact.predicate, KIND_EDB);
    currentFacts().add(std::move(fact));
}

void addGroundFact(ATOM&& fact) {
    storeFact(std::move(fact));
}

void addRule(const RULE& parsed) {
    // Elimination rewrites in place, so it works on a copy and leaves the parser's rule unchanged.
    RULE rule = parsed;
    if (rule.body) eliminateEqualities(&rule.head, *rule.body);
    if (!isSafe(rule)) {
        reportInputError("Rule is not safe");
    } else if (variableCount > MAX_STATEMENT_VARIABLES) {
        reportInputError("Rule contains too many variables");
    } else if (isFact(rule)) {
        storeFact(rule.head[0]);
    } else {
        storeRule(rule);
    }
    endStatement();
}

void addConstraint(const CONJUNCTION& parsed) {
    CONJUNCTION body = parsed;
    eliminateEqualities(nullptr, body);
    if (!isSafe(body)) {
        reportInputError("Constraint is not safe");
    } else if (variableCount > MAX_STATEMENT_VARIABLES) {
        reportInputError("Constraint contains too many variables");
    } else {
        if (variableCount != 0) allConstraintsGround = false;
        constraints.push_back(CONSTRAINT{std::move(body), false});
    }
    endStatement();
}

static bool isNumberOrVariable(TERM t) {
    return t.type == TERM_VARIABLE || t.type == TERM_INTEGER;
}

// The checks in order; only the first failing one is reported.
static void checkAndStoreWeakConstraint(CONJUNCTION& body, const WEIGHTLEVEL& wl) {
    if (!isSafe(body) || !isWeightLevelSafe(wl, body)) {
        reportInputError("Weak constraint is not safe");
        return;
    }
    if (variableCount > MAX_STATEMENT_VARIABLES) {
        reportInputError("Weak constraint contains too many variables");
        return;
    }
    if (variableCount != 0) allWeakConstraintsGround = false;
    if (!isNumberOrVariable(wl.weight)) {
        reportInputError("A weight should be a number or a variable");
    } else if (!isNumberOrVariable(wl.level)) {
        // The type tests come before the range tests, which read number() and so apply to integers
        // only. A weight of 0 is accepted, a level of 0 is not.
        reportInputError("A level should be a number or a variable");
    } else if (wl.weight.type == TERM_INTEGER && wl.weight.number() < 0) {
        reportInputError("Weight must be a non-negative integer");
    } else if (wl.level.type == TERM_INTEGER && wl.level.number() <= 0) {
        reportInputError("Level must be a positive integer");
    } else {
        weakConstraints.push_back(WEAKCONSTRAINT{std::move(body), false, wl.weight, wl.level});
    }
}

void addWeakConstraint(const CONJUNCTION& parsed, const WEIGHTLEVEL* weightLevel) {
    CONJUNCTION body = parsed;
    eliminateEqualities(nullptr, body);
    if (weightLevel) checkAndStoreWeakConstraint(body, *weightLevel);
    // This runs even without a weight and level, so that the next statement starts with an empty
    // variable table.
    endStatement();
}
