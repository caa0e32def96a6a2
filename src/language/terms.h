// The pieces of a statement as the parser builds them: terms, with the
// statement's variables and the named constants, true-negated and built-in
// atoms, and the guards of aggregate literals.
//
//   variableTable/variableCount  the variables of the statement being read,
//                   numbered from 0 in order of first occurrence; every "_"
//                   takes a fresh number. endStatement() empties them.
//   namedConstants  "#const" definitions; they replace later terms of the name.
//   makeTerm        an upper-case initial is a variable, anything else a constant.
//   makeGuard       a validated guard; an integer guard always comes out inclusive.
//
// Errors are reported and counted; the piece is still produced, so parsing
// goes on and the run ends after reading.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/atom.h"

extern std::unordered_map<std::string, int> variableTable;
extern int variableCount;
extern std::unordered_map<std::string, TERM> namedConstants;
// Predicates written with a leading "-".
extern std::set<unsigned> trueNegatedPredicates;
// The largest integer read in a term so far, -1 before the first.
extern int largestInteger;

// Empties the variable table: the next statement numbers its variables from 0.
void endStatement();

TERM makeTerm(std::string_view name);
// A name in term position: the named constant's value, or makeTerm.
TERM nameTerm(std::string_view name);
TERM anonymousVariable();
// A number in a term, compared with the integer bound.
TERM integerTerm(int number);
// "#maxint" as a term.
TERM maxintValueTerm();
void checkIntegerRange(int number);

void checkConstantName(std::string_view name);
void reportNamedConstantRedefined(std::string_view name);
TERM numberConstantValue(int number);
TERM nameConstantValue(std::string_view name);
// Checks the name and enters the definition unless the name is defined already.
void defineNamedConstant(std::string_view name, TERM value);

std::vector<TERM> makeTermList(TERM first, std::optional<TERM> second = std::nullopt,
                               std::optional<TERM> third = std::nullopt);
// The atom of "-name"; an arity clash ends the program with status 1.
ATOM makeNegatedAtom(std::string_view name, const std::vector<TERM>* arguments);
ATOM makeBuiltinAtom(unsigned builtin, std::vector<TERM> arguments);
// The arithmetic built-ins need the integer bound.
void requireMaxint();
// The third argument of "#maxint = X op Y".
TERM maxintResultTerm();

struct GUARD {
    int type;  // TERM_VARIABLE, TERM_INTEGER, or TERM_CONSTANT for the error placeholder
    int value;
    bool inclusive;
};
GUARD makeGuard(TERM term, bool inclusive, bool lower);
