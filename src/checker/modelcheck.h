// The model check of answer-set candidates: whether no non-empty set of a candidate's true atoms
// is unfounded.
//
//   isUnfoundedFree                     the check by the -OMm route (its stages: modelcheck.cpp)
//   ModelChecker                        a generator's flat program, solver and recent passed checks
//   collectUnfoundedSetRules,           the quick re-tests of a stored unfounded set under a
//   isStillUnfounded                    partial interpretation; true = still unfounded
//   printModelCheckStatistics           the three -stats++ lines
//
// A set is a byte per ground atom (non-zero = in the set).
#pragma once

#include <cstdint>
#include <vector>

#include "checker/checkrules.h"
#include "checker/satsolver.h"
#include "model/depgraph.h"
#include "model/ground.h"
#include "model/interpretation.h"

// What the model checks of one model generator keep between calls: the flat form of the program,
// the solver of their satisfiability stages, and the inputs of recent checks that passed after
// running it. The search checks the same assignment more than once (when a level is entered, again
// after the level's first branch failed or as the candidate the level ends in, and again when the
// search comes back to that level after deeper checks); a repeat of a remembered check passes
// without running again. A passing check writes no witness and raises no statistic but the times,
// so nothing else needs keeping.
class ModelChecker {
  public:
    SatSolver solver;
    // The flat form of the program checked, built at its first check.
    CheckRules program;
    // Scratch of the check programs' translation, kept for its capacity.
    std::vector<uint32_t> firstAtoms;

    struct CheckInputs {
        const INTERPRETATION& I;
        const std::vector<GRULE>& rules;
        bool knownHCF;
        const GDG& graph;
        const std::vector<uint8_t>& marks;
        int route;
    };
    // A hash of the values and the marks, which tell apart the checks of one program and route.
    static uint64_t keyOf(const CheckInputs& in);
    bool repeatsPassedCheck(const CheckInputs& in, uint64_t key) const;
    void rememberPassedCheck(const CheckInputs& in, uint64_t key);

  private:
    // The remembered checks, replaced oldest first once the table is full. The table holds at most
    // PASSED_CELLS values in all (and at least one check), so a large program keeps few.
    static constexpr size_t PASSED_CHECKS = 64, PASSED_CELLS = 1 << 20;
    struct PassedCheck {
        uint64_t key;
        std::vector<uint8_t> values;
        std::vector<uint8_t> marks;
    };
    std::vector<PassedCheck> passed_;
    size_t oldest_ = 0;
    const std::vector<GRULE>* rules_ = nullptr;
    const GDG* graph_ = nullptr;
    bool knownHCF_ = false;
    int route_ = 0;
};

// Worst single check, worst single satisfiability stage (seconds), largest set that reached one.
extern double worstModelCheckTime;
extern double worstInnerCheckTime;
extern unsigned maxInnerCheckAtoms;

// Whether no non-empty set of the true and must-be-true atoms is unfounded with respect to the
// (possibly partial) interpretation I, by `route` (-OMm: 0, 1, 5 or 9). `knownHCF` says the program is
// head-cycle-free; `marks` are the atoms the search made true. A failed satisfiability stage sets
// *failed and leaves an unfounded set in *witness; either may be absent. `checker` runs the
// satisfiability stages and remembers the last check they passed.
bool isUnfoundedFree(const INTERPRETATION& I, const std::vector<GRULE>& rules, bool knownHCF,
                     const GDG& graph, const std::vector<uint8_t>& marks, int route, ModelChecker& checker,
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
