// Evaluation of an aggregate body literal while the matcher stands at it.
//
// computeAggregateLiteral matches the inner atom against the settled atoms under
// the current bindings: certainly true matches go into the function's bounds,
// the others become elements of its ground set (their atoms interned in
// groundAtoms). checkAggregateGuards then compares the bounds with the guards;
// an assignment with an unbound variable binds it to the computed value.
// Leaving the literal (LITERALSTATE::unbind) resets the function.
#pragma once

#include "grounding/literalstate.h"

void computeAggregateLiteral(const LITERAL& literal, MatchContext& context);
// True when the literal certainly does not hold. Sets context.status to ERROR for
// an assignment over a predicate that is not deterministic; a guard that is no
// integer ends the run with status 1.
bool checkAggregateGuards(const LITERAL& literal, MatchContext& context);
