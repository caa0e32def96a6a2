// BACKJUMPINFO: the tables from which the body matcher computes its jump
// targets, for one ORDEREDBODY in its current order.
//
//   firstBinder      per variable, the first positive literal that binds it
//   failureTarget    per position, the latest first binder of the literal's
//                    variables below it: where a first-attempt failure jumps
//   outputVariables  variables whose values tell the produced ground statements
//                    apart (weak constraints: all; rules: head variables and the
//                    variables of open literals; constraints: open literals'),
//                    a literal being open when its predicate is not both
//                    complete and deterministic
//   solutionBinders  first binders of the output variables; solutionTarget[i]
//                    the latest one below i
//   conflict         one bit per variable that took part in a failure so far
#pragma once

#include <cstdint>
#include <vector>

#include "grounding/orderedbody.h"
#include "grounding/substitution.h"

enum StatementKind : int { STATEMENT_RULE = 0, STATEMENT_CONSTRAINT = 1, STATEMENT_WEAK_CONSTRAINT = 2 };

class BACKJUMPINFO {
  public:
    BACKJUMPINFO(const ORDEREDBODY& body, const std::vector<uint32_t>* headVariables);
    void init(const uint8_t* deterministic, const uint8_t* complete, int statementKind);
    // Prepares the tables for the next semi-naive variant (the order may have changed).
    void reset(const std::vector<uint32_t>* headVariables);

    void markLiteralVariables(unsigned position);
    void clearBindingsOf(unsigned position);
    // The greatest first binder below `position` of a marked variable, or -1.
    int greatestBinderBelow(int position) const;

    int failureTarget(unsigned position) const { return failureTarget_[position]; }
    int solutionTarget(unsigned position) const { return solutionTarget_[position]; }
    int greatestSolutionBinder() const { return greatestSolutionBinder_; }
    int firstBinder(unsigned variable) const { return firstBinder_[variable]; }
    bool isOutputVariable(unsigned variable) const { return (outputVariables_ >> variable) & 1; }

  private:
    void addHeadVariables(const std::vector<uint32_t>* headVariables);
    bool isOpen(const LITERAL& literal, const uint8_t* deterministic, const uint8_t* complete) const;

    const ORDEREDBODY& body_;
    std::vector<int32_t> firstBinder_;     // per variable
    std::vector<int32_t> failureTarget_;   // per position
    std::vector<int32_t> solutionTarget_;  // per position
    uint64_t outputVariables_ = 0;         // one bit per variable
    uint64_t conflict_ = 0;                // one bit per variable
    int greatestSolutionBinder_ = -1;
};
