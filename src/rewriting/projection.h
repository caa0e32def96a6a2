// Projection rewriting: a variable that occurs in one positive ordinary body
// literal and nowhere else in its statement is projected away.
//
//   projectRules, projectConstraints   rewrite every rule of IDB, every
//                  constraint of `constraints`, that exists when they start.
//   projectBody    rewrites one statement: literals with such variables, and
//                  the built-ins whose variables they bind, are replaced by atoms
//                  of auxiliary IDB predicates, each defined by one auxiliary
//                  rule appended to IDB. Statements that project the same thing
//                  share one auxiliary predicate and rule.
//   projectionUsed set once some body had two positive literals to work on.
//
// Auxiliary predicates are kept in a registry of their own, keyed by what they
// project, so a user predicate never stands in for one. Their names begin with
// "\"_" (internal) and describe the projection; the driver renames them.
#pragma once

#include <cstddef>
#include <string>

#include "model/atom.h"

extern bool projectionUsed;

void projectRules();
void projectConstraints();
// Rewrites rule `index` of IDB (isRule) or constraint `index` of `constraints`.
void projectBody(size_t index, bool isRule);

// Forgets every auxiliary predicate, for a process that empties the name
// tables between unrelated programs (the unit tests).
void clearProjectionRegistry();

// Appends the label of the constant argument at 0-based `argument` of `atom`:
// its 1-based position, "=", and the name, "int[<n>]" or "null[]".
void appendConstantLabel(std::string& text, const ATOM& atom, unsigned argument);
// Appends the label of the variable argument at 0-based `argument` of `atom`: its
// 1-based position and, when `latestEarlier` (the 1-based latest earlier position
// of each variable in the atom, 0 for none) holds one, "=" and that position.
void appendVariableLabel(std::string& text, const ATOM& atom, unsigned argument, const int* latestEarlier);
