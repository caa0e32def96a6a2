// The built-in predicates under the current bindings.
//
//   comparisons  "==" "!=" "<" ">" "<=" ">=": hold at most once per entry; terms
//                compare as: symbolic constants by name bytes, integers by value,
//                constants < integers < null constants.
//   arithmetic   "#int"(X) 0 <= X <= maxint, "#succ"(X,Y) Y = X+1, "+"(X,Y,Z)
//                X+Y = Z, "*"(X,Y,Z) X*Y = Z over 0..maxint: an unbound argument
//                is computed, two or three are generated lazily, one value or
//                pair per call, the position kept in the LITERALSTATE counters.
// Sums and products are exact (64-bit); values above maxint are out of range.
#pragma once

#include "grounding/literalstate.h"

// Three-way comparison of two bound terms in the built-in order.
int compareBuiltinTerms(TERM a, TERM b);
// The next way the built-in literal holds (same contract as matchPositive).
bool evaluateBuiltin(SUBSTITUTION& substitution, const LITERAL& literal, LITERALSTATE& state);
