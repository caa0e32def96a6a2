// Object rewriting: objects with inheritance become plain facts and rules of
// the global program (EDB, IDB), so that grounding knows nothing of objects.
//
//   rewriteObjects  A predicate is object-relative when its complement (p
//                   against -p) is a known predicate. Its atoms get the
//                   identifier of their object as a new first argument. In
//                   rule bodies, constraints and weak constraints a positive
//                   literal of such a predicate gets a fresh variable there
//                   (it holds in any object); a negative one, and one inside an
//                   aggregate conjunction, reads the projection "__proj"p
//                   instead (p in some object, without the object argument).
//                   "__prec"(o, a) facts say that a is an ancestor of o; a rule
//                   whose head atoms are all overridden by complementary atoms
//                   in descendants gets the guard "not __ovr<n>(o, ...)". An
//                   overridden fact cannot be guarded: it is reported on
//                   standard error and left out.
//
// Generated predicates begin with "__" and are therefore internal. Returns
// false when some statement was left with more variables than a statement may
// have; each such statement is reported and the run must end with status 1.
#pragma once

#include <vector>

#include "language/objects.h"

bool rewriteObjects(std::vector<OBJECT>& objects);
