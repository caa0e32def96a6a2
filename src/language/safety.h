// Safety of statements: every variable that is only tested or used (in a
// negated literal, a comparison, a testing aggregate, a rule head, a weight or
// level) must be bound by a binding literal of the body.
//
// Binding literals: positive ordinary atoms, positive "#int", "#succ", "+",
// "*", and positive aggregates with the assignment flag (they bind their
// guard). "X == c" with a constant c binds X too. Everything else tests.
// The tests only read.
#pragma once

#include "language/registration.h"
#include "model/rule.h"

// Whether some literal of the body binds the variable.
bool isBound(const CONJUNCTION& body, TERM variable);
// A positive literal that binds all its arguments (ordinary atom, "#int",
// "#succ", "+", "*").
bool isBinder(const LITERAL& literal);
// Not a binding literal: negated, a comparison, or an aggregate without the
// assignment flag.
bool isTestingLiteral(const LITERAL& literal);

bool isSafe(const CONJUNCTION& body);
// Head variables must be bound by the body, and the body must be safe.
bool isSafe(const RULE& rule);
bool isWeightLevelSafe(const WEIGHTLEVEL& weightLevel, const CONJUNCTION& body);
