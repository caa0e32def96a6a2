// The bounds on the number of actions per time step.
//
// At most one action per step: for every action, two of its instances at the
// same step must agree on all arguments, and no later action may occur at
// that step. Numbering the variables of action i (arity n) from 2n-2 down
// keeps them apart from those of the later action, numbered from 2n+n_j-3
// down to 2n-1. Other bounds project every action onto one predicate and
// count its instances per step.
#include <iostream>
#include <sstream>

#include "frontends/planning/translation.h"
#include "language/rule_input.h"
#include "model/exit.h"
#include "model/settings.h"

namespace {

void parseLimits(std::ostringstream& text) {
    if (!parseProgramText(text)) endWithError("Error while translating the limits on concurrent actions.");
}

// name(X<first>,X<first-2>,...,T): the variables from `first` down in steps of two.
std::string instance(const std::string& name, unsigned arity, unsigned first) {
    std::string text = name + "(";
    for (unsigned p = 1; p < arity; ++p) text += "X" + std::to_string(first - 2 * (p - 1)) + ",";
    return text + "T)";
}

}  // namespace

std::string noConcurrencyText(unsigned action) {
    const std::string& name = actionTable.name(action);
    const unsigned n = actionTable.arity(action);
    const std::string first = instance(name, n, 2 * n - 2), second = instance(name, n, 2 * n - 3);
    std::ostringstream out;
    for (unsigned p = 1; p < n; ++p)
        out << ":- " << first << ", " << second << ", X" << 2 * n - 2 * p << "!= X" << 2 * n - 2 * p - 1
            << ".\n";
    for (unsigned j = action + 1; j < actionTable.count(); ++j) {
        out << ":- " << first << ", " << actionTable.name(j) << "(";
        for (unsigned m = 2 * n + actionTable.arity(j) - 3; m >= 2 * n - 1; --m) out << "X" << m << ", ";
        out << "T).\n";
    }
    return out.str();
}

void processNoConc() {
    for (unsigned action = 0; action < actionTable.count(); ++action) {
        std::ostringstream text;
        text << noConcurrencyText(action);
        parseLimits(text);
    }
}

std::string actionCountText(unsigned minimum, unsigned maximum) {
    std::ostringstream out;
    for (unsigned action = 0; action < actionTable.count(); ++action) {
        const std::string& name = actionTable.name(action);
        const unsigned arguments = actionTable.arity(action) - 1;
        out << "$proj_action(" << name << ",";
        for (unsigned s = 1; s <= maxActionArity; ++s) {
            if (s <= arguments)
                out << "X" << s << ",";
            else
                out << "0,";
        }
        out << "T) :- " << name << "(";
        for (unsigned s = 1; s <= arguments; ++s) out << "X" << s << ",";
        out << "T).\n";
    }
    out << ":-$actiontime(T), not " << minimum << " <= #count{A";
    for (unsigned s = 1; s <= maxActionArity; ++s) out << ",X" << s;
    out << ":$proj_action(A";
    for (unsigned s = 1; s <= maxActionArity; ++s) out << ",X" << s;
    out << ",T)}";
    if (maximum != 0) out << "<= " << maximum;
    out << ".\n";
    return out.str();
}

void constrainActionsPerStep() {
    const unsigned minimum = planminactions, maximum = planmaxactions;
    if (minimum > 0 && maximum > 0 && maximum < minimum) {
        endWithError(
            "-planminactions: Minimum number of actions must be less than or equal to maximum number of "
            "actions per time.");
    }
    if (minimum == 0 && maximum == 0) return;
    if (minimum == 0 && maximum == 1) {
        processNoConc();
        return;
    }
    std::ostringstream text;
    text << actionCountText(minimum, maximum);
    parseLimits(text);
}
