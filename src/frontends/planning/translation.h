// Translation of a planning problem (statements.h) and its background
// knowledge (the rule-language program read from the other inputs) into one
// rule-language program whose answer sets are the plans.
//
// Fluent and action atoms carry their time step as last argument: "T$1" is
// the step a head or static condition refers to, "T$" the step before it,
// "0" the initial state. The auxiliary predicates begin with "$": "$time",
// "$actiontime", "$nexttime", "$goal", "$abs", "$costs_<action>",
// "$proj_action", "$exec_<action>".
//
// The rules are written as rule-language text and parsed by parseProgramText;
// the text generators are separate so that their output can be checked.
#pragma once

#include <string>

#include "frontends/planning/statements.h"

// Checks the background knowledge, translates costs, statements, the bounds
// on actions per step and the goal, and adds the time facts. Ends the run
// with status 1 after a message on any error; returns only on success.
void translatePlanningProgram();

// The weak constraint that charges the costs of a declaration, and the rule
// that derives its cost atom.
struct CostTexts {
    std::string weakConstraint;
    std::string rule;
};
CostTexts costTexts(const PLANSTATEMENT& declaration);

// The projection rules of all actions onto "$proj_action" and the constraint
// that between `minimum` and `maximum` (0: unbounded) actions occur per step.
std::string actionCountText(unsigned minimum, unsigned maximum);
// The constraints that forbid action number `action` (actionTable order) at
// the same step as another instance of itself or as any later action.
std::string noConcurrencyText(unsigned action);
// Parses the non-concurrency constraints of every action.
void processNoConc();
// Bounds the number of actions per step by -planminactions and
// -planmaxactions: nothing without bounds, the non-concurrency constraints
// for at most one action, the counting constraint otherwise. Generated text
// that fails to parse (an upper-case action name, a bound above -N, too many
// variables) ends the run with status 1.
void constrainActionsPerStep();

// Whether the executability of actions depends on other actions in a cycle.
bool executableCycle();
