// Plan security: the preparation after grounding, the secure check of a plan on a nested model
// generator, the verdict caches and the candidate filter of secure planning.
//
//   preparePlanChecks     the post-grounding hook: classifies the ground atoms, adds ":- $abs."
//                         and warns when the domain is probably not mux-stratified
//   checkMuxStratified    whether every set of step-t rules that can apply together is stratified
//   checkPlanSecurity     whether no course of events that carries out the plan fails it or misses
//                         the goal (true = secure); verdicts are cached per method
//   checkProgramHasNoModel  runs a nested model generator over a check program
//   securePlanFilter      the candidate filter: in secure mode only secure plans pass
//
// Fluent and action atoms carry their time step as last argument.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "frontends/planning/plan_cache.h"
#include "generator/modelgenerator.h"

// What a ground atom is to the planner, by its predicate name.
enum PlanAtomKind : uint8_t { PLAN_OTHER_ATOM, PLAN_FLUENT_ATOM, PLAN_ACTION_ATOM, PLAN_COST_ATOM };

// The two ways a check program treats a constraint over the plan's course of events.
enum PlanCheckMethod : int {
    CHECK_VIOLATION_FAILS_PLAN = 0,    // its violation derives "$abs"
    CHECK_VIOLATION_UNLESS_FAILED = 1  // it must hold unless "$abs" does
};

// Per ground atom, filled by preparePlanChecks.
extern std::vector<uint8_t> planAtomKinds;
extern unsigned planSecurityChecks, planCacheHits;

// The integer value of the atom's last argument, or -1 when it has none or it is no integer.
int32_t planAtomTime(uint32_t atom);

void preparePlanChecks();
bool checkMuxStratified(unsigned i, unsigned t, std::vector<GRULE> selected, std::set<int> excluded);

// The action atoms true in the model; empty without a model.
PLANKEY planKeyOf(const INTERPRETATION* model);
bool checkPlanSecurity(const INTERPRETATION& model, const std::vector<GRULE>& rules,
                       const std::vector<GCONSTRAINT>& constraints, int method);
bool checkProgramHasNoModel(std::vector<GRULE>& rules, std::vector<GCONSTRAINT>& constraints);

bool securePlanFilter(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);
