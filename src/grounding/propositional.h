// The grounder for programs without variables: every rule is its own single
// instance, so rules, constraints and weak constraints are turned straight
// into ground records, with literals over facts decided on the way. Facts stay
// in their store and are not interned as ground atoms.
#pragma once

#include <vector>

#include "model/atomstore.h"
#include "model/ground.h"
#include "model/rule.h"

// Builds the ground body of a variable-free conjunction into `out` (empty on
// entry). False when a literal over facts makes the body impossible.
bool groundPropositionalBody(const CONJUNCTION& body, const ATOMSTORE& facts, GCONJUNCTION& out);

// Appends the ground program to the output vectors and raises maxLevel.
// False when some constraint is violated in every model; with `printing`
// (the -instantiate listing) that constraint alone is then left to print.
bool groundPropositionalProgram(const std::vector<RULE>& rules, const std::vector<CONSTRAINT>& constraints,
                                const std::vector<WEAKCONSTRAINT>& weak, const ATOMSTORE& facts,
                                std::vector<GRULE>& outRules, std::vector<GCONSTRAINT>& outConstraints,
                                std::vector<GWEAKCONSTRAINT>& outWeak,
                                std::vector<GWEAKCONSTRAINT>& outViolated, bool printing);
