// Aggregate literals in bodies: their construction from the parsed form, and
// the rewriting of their conjunctions into auxiliary rules.
//
// Basic idea of the rewriting: an aggregate whose conjunction is more than one
// literal, or mentions variables other than the aggregated ones, gets an
// auxiliary rule aux(shared, aggregated) :- extended conjunction, where the
// extended conjunction adds the body literals that bind the conjunction's
// variables shared with the rest of the body; the conjunction becomes that one
// auxiliary atom. Auxiliary predicates are named after the extended
// conjunction with variables renumbered and after the positions of the shared
// variables, so equal aggregates share one rule and different ones never do.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "language/terms.h"
#include "model/aggregate.h"

// An aggregate as written between its keyword and the closing brace.
struct PARSEDAGGREGATE {
    int kind;                 // AggregateKind
    std::vector<TERM> terms;  // the aggregated terms, before ":"
    CONJUNCTION conjunction;  // after ":"
};

// The aggregate atom for the written guards (absent: 0 below, 2147483647
// above, both inclusive); the upper guard is checked first. Takes `aggregate`
// over. "#any" and "#avg" are reported and give an ordinary atom.
ATOM* makeAggregateLiteral(std::optional<TERM> lower, bool lowerInclusive, std::optional<TERM> upper,
                           bool upperInclusive, PARSEDAGGREGATE* aggregate);
ATOM makeAggregateAtom(GUARD lower, GUARD upper, PARSEDAGGREGATE&& aggregate);

// The aggregated variables occur in the aggregate's conjunction and nowhere
// else in the body (no ordinary or built-in literal, no aggregate guard).
bool aggregateVariablesFree(const AGGREGATEATOM& aggregate, const CONJUNCTION& body);
// The conjunction sorted (positives first, each part in ATOM order) without
// duplicates, and whether every variable its testing literals need has a
// binder in the body or the conjunction (reported when not).
std::pair<CONJUNCTION, bool> checkAggregateConjunction(const CONJUNCTION& body,
                                                       const CONJUNCTION& conjunction);
// The checked conjunction plus, for each variable only the body binds, the
// first body literal that binds it.
std::pair<CONJUNCTION, bool> extendAggregateConjunction(const CONJUNCTION& body,
                                                        const CONJUNCTION& conjunction);
// The name part of a term under the renumbering of the name being built.
std::string termKey(TERM term, std::vector<std::pair<int, unsigned>>& renumbering);
// Overwrites `target` with the auxiliary atom aux(shared, aggregated), its
// predicate registered as IDB; answers whether the predicate is new.
bool makeAuxiliaryAtom(const AGGREGATEATOM& aggregate, const CONJUNCTION& body, const CONJUNCTION& extended,
                       ATOM& target);
// Rewrites the body's aggregate conjunctions in place, registering the
// auxiliary rules (before the statement itself).
void rewriteAggregates(CONJUNCTION& body);
