// Subsumption checking: a rule R subsumes a rule S when one substitution of R's
// variables maps every head atom of R onto a head atom of S and every body
// literal of R onto a body literal of S of the same sign; S is then redundant.
//
//   checkSubsumption   erases every rule of the vector that another rule of it
//                      subsumes, keeping the order of the rest; of two rules that
//                      subsume each other the earlier goes. Returns true.
//   RULE::subsumes     the greedy test (declared with RULE, model/rule.h).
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
using TERMMAPPINGS = std::vector<TERMMAPPING>;

// How a literal matched another: not at all, in one way, or (a symmetric
// built-in) with its first two arguments taken in either order.
enum MatchResult : unsigned { MATCH_NONE = 0, MATCH_ONE = 1, MATCH_BOTH_ORDERS = 2 };

bool checkSubsumption(std::vector<RULE>& rules);

// Extends `theta` by the entries mapping `from` onto `to` (onto `to` with its
// first two arguments exchanged when only that fits) and returns the result.
unsigned matchLiteral(const LITERAL& from, const LITERAL& to, TERMMAPPINGS& theta);
