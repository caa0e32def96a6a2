// The translation of a diagnosis problem (the theory of the ordinary input,
// the hypotheses and the observations) into a program whose answer sets are
// the diagnoses: in each, the hypotheses i whose atom _sol(i) is true.
//
//   rewriteDiagnosis  appends the translation for the variant chosen by
//                     frontEndState (abductive or Reiter's) and
//                     diagnosisMode (0 plain, 1 subset minimal, 2 single
//                     error, 3 penalization) to the rules, constraints and
//                     weak constraints, changing nothing already there; a
//                     problem the variant cannot handle ends the run with
//                     one line on standard error and status 1.
//
// Generated predicates begin with "_", and the copy of predicate p that the
// subset-minimality check makes is "=p" with the copy's number as an extra
// last argument.
#pragma once

#include <vector>

#include "frontends/diagnosis/diagnosis_input.h"
#include "model/rule.h"

void rewriteDiagnosis(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                      std::vector<WEAKCONSTRAINT>& weakConstraints, const std::vector<HYPOTHESIS>& hypotheses,
                      const std::vector<LITERAL>& observations);
