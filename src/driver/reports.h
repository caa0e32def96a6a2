// The -stats and -stats++ reports on standard error: the program report after
// grounding, and the timing report at the end of the run.
#pragma once

#include <cstdint>
#include <vector>

#include "driver/reading.h"
#include "generator/modelgenerator.h"
#include "model/ground.h"
#include "model/rule.h"

void printStatistics(const ProgramGroundness& ground);
// With no generator, an empty one stands in for the generator's lines.
void printTimings(const MODELGENERATOR* generator);

// Size estimates, in 32-bit arithmetic that wraps around: the atoms of all
// predicates of a kind over n values, the instances of all rules or
// constraints over n values, and the size of the ground program.
uint32_t herbrandBaseSize(int kind, uint32_t n);
uint32_t rulesGroundingSize(const std::vector<RULE>& rules, uint32_t n);
uint32_t constraintsGroundingSize(const std::vector<CONSTRAINT>& constraints, uint32_t n);
uint32_t structuralSize(const std::vector<GRULE>& rules, const std::vector<GCONSTRAINT>& constraints,
                        const std::vector<GWEAKCONSTRAINT>& weak);
