// Magic sets, second half: the rewriting of the program for a ground query.
//
// From the adorned program (rewriting/adornment.h): magic rules derive, for
// each adorned predicate, the bound argument values the query can ask about;
// seeds are the query's own bound values; modified rules are the adorned
// rules restricted to those values by their head's magic atom; query rules
// give the query's predicates their answers back under their own names.
//
//   magicSetsRewriting   refuses, with one line per reason on standard error
//                        and a last "It is not possible to apply the Magic Sets
//                        optimization.", programs it would change the answer
//                        of; otherwise replaces IDB by the query rules, magic
//                        rules, seeds and modified rules, in this order.
//   generateMagicRules, generateModifiedRules, generateQueryRules   its parts
#pragma once

#include <vector>

#include "model/rule.h"
#include "rewriting/adornment.h"

void magicSetsRewriting();

std::vector<RULE> generateMagicRules(const std::vector<AdornedRule>& adorned);
// One rule per adorned rule, in the same order, bodies positive literals first.
std::vector<RULE> generateModifiedRules(const std::vector<AdornedRule>& adorned);
std::vector<RULE> generateQueryRules(const CONJUNCTION& adornedQuery);
