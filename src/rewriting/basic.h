// Basic rewriting: simplifications the predicate kinds alone justify, and the
// report of which literal families the program uses.
//
//   rewriteBasic   with -ORb drops negative literals over undefined predicates,
//                  head atoms that also occur negated in the body, and turns rules
//                  left without head into constraints; with -ORb and -ORdr also
//                  deletes statements with a positive literal over an undefined
//                  predicate. A constraint left without body stops the
//                  rewriting and is reported: no answer set exists. Always
//                  reports whether positive built-in and aggregate literals remain.
#pragma once

#include <vector>

#include "model/rule.h"

// What the rest of the pipeline needs to know about the rewritten program.
struct BasicRewritingReport {
    bool usesBuiltins = false;    // a positive built-in literal occurs
    bool usesAggregates = false;  // an aggregate literal occurs
    bool alwaysViolated = false;  // a constraint lost its whole body
};

// Rewrites the three containers in place, keeping the order of what stays;
// new constraints are appended. Weak constraints are only looked at.
BasicRewritingReport rewriteBasic(std::vector<RULE>& rules, std::vector<CONSTRAINT>& constraints,
                                  const std::vector<WEAKCONSTRAINT>& weakConstraints);
