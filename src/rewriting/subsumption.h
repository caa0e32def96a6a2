// Subsumption checking: a rule R subsumes a rule S when one substitution of R's
// variables maps every head atom of R onto a head atom of S and every body
// literal of R onto a body literal of S of the same sign; S is then redundant.
//
//   checkSubsumption   erases every rule of the vector that another rule of it
//                      subsumes, keeping the order of the rest; of two rules that
//                      subsume each other the earlier goes. Returns true.
//   SubsumptionTest    the greedy test of one pair of rules.
//   matchLiteral       maps one literal onto another, extending the
//                      substitution; the result counts the ways it matched.
#pragma once

#include <vector>

#include "model/rule.h"

// One entry of a substitution: a variable of the subsuming rule and its image,
// a term of the other rule.
struct TERMMAPPING {
    TERM variable;
    TERM image;
};
// Entries in the order they were added; a variable has at most one image.
using TermMappings = std::vector<TERMMAPPING>;

// How a literal matched another: not at all, in one way, or (a symmetric
// built-in) with its first two arguments taken in either order.
enum MatchResult : unsigned { MATCH_NONE = 0, MATCH_ONE = 1, MATCH_BOTH_ORDERS = 2 };

bool checkSubsumption(std::vector<RULE>& rules);

// Whether one rule subsumes another: a greedy test that may miss a
// subsumption but never claims a false one. The object keeps its scratch
// between tests, which run for every pair of rules.
class SubsumptionTest {
  public:
    bool subsumes(const RULE& rule, const RULE& other);

    // A head atom (taken as a positive literal) or a body literal.
    struct Element {
        const ATOM* atom;
        bool negative;
    };

  private:
    std::vector<Element> head_, body_, otherHead_, otherBody_;
    TermMappings theta_;
};

// Extends `theta` by the entries mapping `from` onto `to` (onto `to` with its
// first two arguments exchanged when only that fits) and returns the result.
unsigned matchLiteral(const LITERAL& from, const LITERAL& to, TermMappings& theta);
