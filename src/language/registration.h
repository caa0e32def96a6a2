// Registration of the statements the parser completes into the program
// containers (IDB, EDB, constraints, weakConstraints).
//
// Each operation resolves the equalities with constants, tests safety and the
// limit of MAX_STATEMENT_VARIABLES variables, reports the first failing check (counted) or stores a
// copy, and in every case ends the statement (empties the variable table).
// addRule keeps the predicate kinds: a predicate with a rule is IDB, and its
// facts stored so far become bodiless rules (in EDB: of IDB; in a declared
// object: of that object), so that afterwards the fact stores hold only facts
// of predicates without rules.
#pragma once

#include "model/rule.h"

// No statement of that sort stored so far was read with a variable; the
// driver's programGroundness decides on the whole program.
extern bool allRulesGround, allConstraintsGround, allWeakConstraintsGround;

// The weight and level of a weak constraint as parsed: the weight an integer
// in thousandths, a variable or a constant; the level an integer, a variable
// or a constant. The types are checked by addWeakConstraint.
struct WEIGHTLEVEL {
    TERM weight;
    TERM level;
};

void addRule(const RULE& rule);
// Makes the atom's predicate IDB; facts of it stored so far become bodiless
// rules of the object that holds them (object 0: IDB), in atom order.
void promoteToIDB(const ATOM& atom);
// A fact without variables, stored as addRule stores it but without its
// checks (none can fail) and without ending the statement.
void addGroundFact(ATOM&& fact);
void addConstraint(const CONJUNCTION& body);
// Without a weight and level (a form error, already reported) nothing is stored.
void addWeakConstraint(const CONJUNCTION& body, const WEIGHTLEVEL* weightLevel);
