// INSTANTIATOR: grounds the non-ground program (EDB, IDB, constraints, weak
// constraints) into the ground program of model/ground.h, the atoms known true
// or undefined in derivedAtoms, maxLevel and the shared aggregate tables.
//
//   INSTANTIATOR(graph, printGrounding)   work data for one grounding over the
//                                         program graph (NAMES_ONLY with the
//                                         ORDERING_PASS); creates the predicate
//                                         index for its lifetime.
//   instantiate(error)                    grounds everything once. False when no
//                                         answer set can exist: a constraint is
//                                         violated whatever the model (*error
//                                         false) or an error was reported
//                                         (*error true).
//
// Rules are grounded component by component in evaluation order: an exit pass
// over the exit rules, then semi-naive iterations over the recursive rules until
// an iteration derives nothing. What an iteration derives goes to `nextAtoms`;
// the previous iteration's atoms (`newAtoms`) are read as the delta and merged
// into the settled stores (EDB, derivedAtoms) when the iteration ends, so the
// stores being matched never change under the matcher. Then the ground rules
// are simplified against the atoms derived true, and the constraints and weak
// constraints are grounded against the final stores.
//
// The ground-program construction (one callback per matched instance) and the
// residual simplification live in groundconstruction.cpp and residual.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "grounding/backjump.h"
#include "grounding/derivedatoms.h"
#include "grounding/literalstate.h"
#include "grounding/orderedbody.h"
#include "grounding/predicateindex.h"
#include "model/depgraph.h"
#include "model/ground.h"
#include "model/rule.h"

class INSTANTIATOR : public MatchContext {
  public:
    INSTANTIATOR(const ProgramGraph& graph, bool printGrounding);
    ~INSTANTIATOR();
    INSTANTIATOR(const INSTANTIATOR&) = delete;
    INSTANTIATOR& operator=(const INSTANTIATOR&) = delete;

    bool instantiate(bool* error);

    // Callbacks of the matcher, once per instance, with `substitution` bound.
    void groundRule(const RULE& rule);
    void groundConstraint(const CONSTRAINT& constraint);
    void groundWeakConstraint(const WEAKCONSTRAINT& constraint);

    // True when the constraint cannot be violated by any answer set: its
    // positive IDB literals only forbid head atoms of one disjunctive rule to be
    // true together, or need an atom no rule derives.
    bool isConstraintImpliedByDisjunction(const CONSTRAINT& constraint) const;

  private:
    bool groundComponent(uint32_t component, bool* error);
    void instantiateRule(const RULE& rule, bool exitMode, int iteration);
    template <class STATEMENT>
    // A constraint or weak constraint: every ground instance of its body.
    void instantiateStatement(const STATEMENT& statement);
    bool checkAggregateRecursion(const RULE& rule, uint32_t component) const;
    void mergeNewAtoms(DERIVEDATOMS& store, std::vector<int32_t>& counts);
    // After a statement: true when grounding must stop; an error (status ERROR)
    // is reported with the statement.
    template <class STATEMENT>
    bool reportError(const STATEMENT& statement, const CONJUNCTION* body, bool* error);

    // Ground program construction.
    void groundBody(GCONJUNCTION& out, const CONJUNCTION& body, const DERIVEDATOMS* fresh);
    bool isHeadSatisfied(const std::vector<ATOM>& head);
    bool isUndefinedSomewhere(uint32_t predicate, std::span<const TERM> arguments) const;
    uint32_t internAggregateLiteral(const LITERAL& literal);
    bool keepsAggregateLiteral(const LITERAL& literal) const;
    void recordUndefinedHead(uint32_t atom);

    const ProgramGraph& graph_;
    bool printGrounding_;
    std::vector<uint8_t> deterministic_;
    std::vector<uint8_t> complete_;
    std::vector<int32_t> extensionSizes_;
    std::unique_ptr<DERIVEDATOMS> newAtoms_;
    std::unique_ptr<DERIVEDATOMS> nextAtoms_;
    std::vector<int32_t> newCounts_;
    std::vector<int32_t> nextCounts_;
    PREDICATEINDEX index_;
    bool changed_ = false;  // the current iteration derived something
    std::vector<uint32_t> headVariables_;
};

// Writes the per-statement timing block of -stats-grounding++ to standard error.
void printInstantiationTime();

// Brings the ground rules up to date with the atoms derived true after they
// were stored, and rebuilds the undefined atoms of derivedAtoms from the heads
// of the rules that remain.
void simplifyResidualProgram();
