// What grounding leaves besides the ground records of model/ground.h: the
// highest weak-constraint level, the number of distinct ground aggregate
// functions and the derived atoms, read by the driver and the model generator.
#pragma once

#include <cstdint>

#include "grounding/derivedatoms.h"
#include "model/ground.h"

extern uint32_t maxLevel;
extern uint32_t groundAggregateCount;

// Interns a ground atom; an aggregate atom's ground set and function are then
// moved into the shared tables, so that equal aggregates share one function.
uint32_t internGroundAtom(const ATOM& atom);

// The -instantiate listing of a program with a constraint that every model
// violates: comment lines and a constraint that reads back to no answer set.
void printAlwaysViolatedProgram();
