// The model check of answer-set candidates: whether no non-empty set of a candidate's true atoms
// is unfounded. INTERPRETATION::isUnfoundedFree (declared with INTERPRETATION) is the entry; the
// routines here are its stages, used by it and by the tests.
//
//   removeSupportedAtoms(...)           one pass that drops the atoms a rule supports from outside
//                                       the set; repeated to a fixpoint it leaves a superset of the
//                                       greatest unfounded set (exactly it without head cycles)
//   buildCheckRule / build...Program    the check program whose models are the unfounded sets
//                                       inside the set that hold a marked or must-be-true atom
//   solveComponentCheck, checkProgram,  the checks of one component and of the whole program;
//   checkComponent                      true = the candidate passes
//   collectUnfoundedSetRules,           the quick re-tests of a stored unfounded set under a
//   isStillUnfounded                    partial interpretation; true = still unfounded
//   printModelCheckStatistics           the three -stats++ lines
//
// A set is a byte per ground atom (non-zero = in the set) with a count of its members. Check kinds:
// 0 the removal decides alone, 2 the satisfiability check.
#pragma once

#include <cstdint>
#include <vector>

#include "model/interpretation.h"
#include "model/depgraph.h"
#include "model/ground.h"

// Worst single check, worst single satisfiability stage (seconds), largest set that reached one.
extern double worstModelCheckTime;
extern double worstInnerCheckTime;
extern unsigned maxInnerCheckAtoms;

class SatSolver;

// The solver a satisfiability stage runs on (the checking generator's own), and where a failed
// stage reports: the unfounded set found and the failed flag. Either of the two may be absent.
struct CheckReport {
    SatSolver* solver = nullptr;
    std::vector<uint8_t>* witness = nullptr;
    bool* failed = nullptr;
};

// A check program: its rules (the first one says that a marked atom is unfounded) and its
// constraints. Every body literal is positive.
struct CheckProgram {
    std::vector<GRULE> rules;
    std::vector<GCONSTRAINT> constraints;
};

using GRuleList = COMPONENTRULES<GRULE>;

// One removal pass; true when it removed an atom.
bool removeSupportedAtoms(const GRuleList& rules, const INTERPRETATION& I, std::vector<uint8_t>& set,
                          uint32_t& count);
bool removeSupportedAtomsFromProgram(const std::vector<GRULE>& rules, const INTERPRETATION& I,
                                     std::vector<uint8_t>& set, uint32_t& count);

// Translates one rule into `out`, inverted (if all its true head atoms are unfounded, one of its
// positive body atoms in the set is) or plain (true head atoms from body atoms in the set); true
// when a check rule or constraint was appended.
bool buildCheckRule(const GRULE& rule, const INTERPRETATION& I, const std::vector<uint8_t>& set,
                    CheckProgram& out, bool inverted);
// The first rule, then every rule inverted; the number of rules translated.
int buildComponentCheckProgram(const GRuleList& rules, const INTERPRETATION& I,
                               const std::vector<uint8_t>& marks, const std::vector<uint8_t>& set,
                               CheckProgram& out);
int buildCheckProgram(const std::vector<GRULE>& rules, const INTERPRETATION& I,
                      const std::vector<uint8_t>& marks, const std::vector<uint8_t>& set, CheckProgram& out);

bool solveComponentCheck(const GRuleList& rules, const INTERPRETATION& I, const std::vector<uint8_t>& marks,
                         const std::vector<uint8_t>& set, uint32_t count, int kind, CheckReport report);
bool checkProgram(const GDG& graph, const std::vector<GRULE>& rules, const INTERPRETATION& I,
                  const std::vector<uint8_t>& marks, bool removeFirst, int kind, CheckReport report);
// The check of component c of the graph; `set` is all zeros on entry and on return.
bool checkComponent(const GDG& graph, const INTERPRETATION& I, const std::vector<uint8_t>& marks, uint32_t c,
                    int kind, std::vector<uint8_t>& set, CheckReport report);

// A rule supports the set when it has a head atom in it, no true or must-be-true head atom
// outside it, and a body that may hold without the set (undefined atoms possibly true).
// Appends every other rule with a head atom in the set to `list` when one is given.
bool collectUnfoundedSetRules(const std::vector<uint8_t>& set, const INTERPRETATION& I,
                              const std::vector<GRULE>& rules, std::vector<const GRULE*>* list);
bool isStillUnfounded(const std::vector<uint8_t>& set, const INTERPRETATION& I,
                      const std::vector<const GRULE*>& list);

// The three statistics lines, on standard error.
void printModelCheckStatistics();
