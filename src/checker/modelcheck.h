// The model check of answer-set candidates: whether no non-empty set of a candidate's true atoms
// is unfounded.
//
//   isUnfoundedFree                     the check by the -OMm route (its stages: modelcheck.cpp)
//   collectUnfoundedSetRules,           the quick re-tests of a stored unfounded set under a
//   isStillUnfounded                    partial interpretation; true = still unfounded
//   printModelCheckStatistics           the three -stats++ lines
//
// A set is a byte per ground atom (non-zero = in the set).
#pragma once

#include <cstdint>
#include <vector>

#include "model/depgraph.h"
#include "model/ground.h"
#include "model/interpretation.h"

class SatSolver;

// Worst single check, worst single satisfiability stage (seconds), largest set that reached one.
extern double worstModelCheckTime;
extern double worstInnerCheckTime;
extern unsigned maxInnerCheckAtoms;

// Whether no non-empty set of the true and must-be-true atoms is unfounded with respect to the
// (possibly partial) interpretation I, by the -OMm route. `knownHCF` says the program is
// head-cycle-free; `marks` are the atoms the search made true. A failed satisfiability stage sets
// *failed and leaves an unfounded set in *witness; either may be absent. `solver` runs the
// satisfiability stages.
bool isUnfoundedFree(const INTERPRETATION& I, const std::vector<GRULE>& rules, bool knownHCF,
                     const GDG& graph, const std::vector<uint8_t>& marks, SatSolver& solver,
                     std::vector<uint8_t>* witness, bool* failed);

// A rule supports the set when it has a head atom in it, no true or must-be-true head atom
// outside it, and a body that may hold without the set (undefined atoms possibly true).
// Appends every other rule with a head atom in the set to `list` when one is given.
bool collectUnfoundedSetRules(const std::vector<uint8_t>& set, const INTERPRETATION& I,
                              const std::vector<GRULE>& rules, std::vector<const GRULE*>* list);
bool isStillUnfounded(const std::vector<uint8_t>& set, const INTERPRETATION& I,
                      const std::vector<const GRULE*>& list);

// The three statistics lines, on standard error.
void printModelCheckStatistics();
