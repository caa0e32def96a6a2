/*
 * Builds the terms, atoms and guards of the statement being read and keeps the tables behind them.
 * Variables draw their numbers from variableTable and variableCount until endStatement() clears
 * both, while named constants and the negated predicates outlast the statement. Written integers
 * pass through checkIntegerRange, which compares them with maxint and keeps the largest.
 */
#include "language/terms.h"

#include <climits>
#include <iostream>

#include "language/parse_error.h"
#include "model/exit.h"
#include "model/settings.h"

std::unordered_map<std::string, int> variableTable;
int variableCount = 0;
std::unordered_map<std::string, TERM> namedConstants;
std::set<unsigned> trueNegatedPredicates;
int largestInteger = -1;

void endStatement() {
    variableTable.clear();
    variableCount = 0;
}

static bool startsUpperCase(std::string_view name) {
    return !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
}

TERM makeTerm(std::string_view name) {
    if (!startsUpperCase(name)) return TERM::constant((int32_t)CONSTANTS::add(name));
    // An existing entry keeps its number and the count rises only for a new name, so X, Y, X give
    // 0, 1, 0.
    auto [entry, added] = variableTable.try_emplace(std::string(name), variableCount);
    if (added) ++variableCount;
    return TERM::variable(entry->second);
}

TERM nameTerm(std::string_view name) {
    // Saves building a string for each name while no constant is defined.
    if (!namedConstants.empty()) {
        auto found = namedConstants.find(std::string(name));
        if (found != namedConstants.end()) return found->second;
    }
    return makeTerm(name);
}

TERM anonymousVariable() {
    // Takes a number without an entry in variableTable, so no later name can refer to it: in
    // p(_,X,_) the arguments are 0, 1 and 2.
    return TERM::variable(variableCount++);
}

void checkIntegerRange(int number) {
    // A maxint of -1 means that no bound is set. With a bound of 10, the number 10 passes and 11
    // is reported, yet 11 is still recorded as the largest.
    if (maxint != -1 && number > maxint) reportInputError("number outside of given integer range");
    if (number > largestInteger) largestInteger = number;
}

TERM integerTerm(int number) {
    checkIntegerRange(number);
    return TERM::integer(number);
}

TERM maxintValueTerm() {
    if (maxint == -1) {
        reportInputError("#maxint used but no upper integer bound (option -N) given");
        // From here on a bound counts as set, so later uses of the term yield 0 without repeating
        // the message.
        maxint = 0;
    }
    return TERM::integer(maxint);
}

void checkConstantName(std::string_view name) {
    if (startsUpperCase(name)) reportInputError("a constant name cannot start with a capital letter");
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        reportInputError("a constant name cannot be a quoted string");
    // A name already in the constant table has been used as an ordinary term, and those uses would
    // not take the new value. A definition must therefore precede the first use of its name.
    if (CONSTANTS::find(name) != -1)
        reportInputError("constant term '" + std::string(name) + "' already used");
}

void reportNamedConstantRedefined(std::string_view name) {
    reportInputError("cannot redefine named constant '" + std::string(name) + "'");
}

TERM numberConstantValue(int number) {
    checkIntegerRange(number);
    return TERM::integer(number);
}

TERM nameConstantValue(std::string_view name) {
    if (startsUpperCase(name)) reportInputError("a variable cannot be assigned to a named constant");
    // Enters the value among the constants, so after defining a as b, a later definition of b is
    // reported as already used.
    return TERM::constant((int32_t)CONSTANTS::add(name));
}

void defineNamedConstant(std::string_view name, TERM value) {
    checkConstantName(name);
    // The check above only reports, so a faulty name is entered too. For a name defined twice the
    // first value stays.
    if (!namedConstants.try_emplace(std::string(name), value).second) reportNamedConstantRedefined(name);
}

std::vector<TERM> makeTermList(TERM first, std::optional<TERM> second, std::optional<TERM> third) {
    std::vector<TERM> list{first};
    if (second) list.push_back(*second);
    if (third) list.push_back(*third);
    return list;
}

ATOM makeNegatedAtom(std::string_view name, const std::vector<TERM>* arguments) {
    // The minus sign is part of the predicate's name, which makes p and -p two separate
    // predicates.
    std::string negated = "-" + std::string(name);
    unsigned arity = arguments ? (unsigned)arguments->size() : 0;
    const uint32_t predicate = registerPredicate(negated, arity, KIND_OPEN);
    trueNegatedPredicates.insert(predicate);
    return ATOM::fromPredicate(predicate, arguments ? *arguments : std::vector<TERM>{});
}

ATOM makeBuiltinAtom(unsigned builtin, std::vector<TERM> arguments) {
    return ATOM::fromPredicate(builtin, std::move(arguments));
}

void requireMaxint() {
    if (maxint == -1) reportInputError("arithmetics is only supported if #maxint has been set");
}

TERM maxintResultTerm() {
    if (maxint == -1) {
        reportInputError("#maxint used but no upper integer bound (option -N) given");
        // Unlike maxintValueTerm, this leaves maxint unset, so a further use is reported again.
        return TERM::integer(-1);
    }
    return TERM::integer(maxint);
}

static GUARD invalidGuard() {
    // Counts the error here and returns a constant, a type that makeGuard gives for no valid
    // guard.
    ++parseErrorCount;
    return GUARD{TERM_CONSTANT, (int)CONSTANTS::add("#invalid_guard#"), true};
}

// Strict integer bounds become inclusive ones (v+1 below, v-1 above), so that
// only a variable guard can be strict.
GUARD makeGuard(TERM term, bool inclusive, bool lower) {
    if (term.type == TERM_CONSTANT || term.type == TERM_NULL) {
        parseError("A guard should be a number or a variable");
        return invalidGuard();
    }
    if (term.isVariable()) return GUARD{TERM_VARIABLE, term.value, inclusive};
    int value = term.number();
    if (value < 0) {
        parseError(lower ? "Lower guard should be greater-or-equal than 0"
                         : "Upper guard should be greater-or-equal than 0");
        return invalidGuard();
    }
    if (inclusive) return GUARD{TERM_INTEGER, term.value, true};
    // A strict lower 3 becomes an inclusive 4 and a strict upper 7 an inclusive 6. INT_MAX below
    // and 0 above are refused first, because the shifted value would overflow or turn negative.
    if (lower) {
        if (value == INT_MAX) {
            parseError("Lower guard should be less than MAXINT");
            return invalidGuard();
        }
        return GUARD{TERM_INTEGER, (int)INTEGERS::add(value + 1), true};
    }
    if (value == 0) {
        parseError("Upper guard should be greater than 0");
        return invalidGuard();
    }
    return GUARD{TERM_INTEGER, (int)INTEGERS::add(value - 1), true};
}
