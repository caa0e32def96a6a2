#include "rewriting/adornment.h"

#include <algorithm>

namespace {

BoundSet bitOf(TERM variable) {
    return BoundSet(1) << variable.value;
}

bool isBound(TERM t, BoundSet bound) {
    return !t.isVariable() || (bound & bitOf(t));
}

BoundSet variablesOf(const LITERAL& literal) {
    BoundSet variables = 0;
    for (TERM t : literal.atom.arguments)
        if (t.isVariable()) variables |= bitOf(t);
    return variables;
}

bool allVariablesBound(const LITERAL& literal, BoundSet bound) {
    return (variablesOf(literal) & ~bound) == 0;
}

// Without arguments; an aggregate literal is never propositional.
bool isPropositional(const LITERAL& literal) {
    return !literal.atom.isAggregate() && literal.atom.arguments.empty();
}

int kindOf(const LITERAL& literal) {
    return PREDICATES::kind(literal.atom.predicate);
}

bool isEdbOrBuiltin(const LITERAL& literal) {
    int kind = kindOf(literal);
    return kind == KIND_EDB || kind == KIND_BUILTIN;
}

std::string adornmentUnder(const LITERAL& literal, BoundSet bound) {
    std::string adornment;
    for (TERM t : literal.atom.arguments) adornment += isBound(t, bound) ? 'b' : 'f';
    return adornment;
}

}  // namespace

void AdornmentSchedule::schedule(const std::string& name) {
    if (done.insert(name).second) worklist.push_back(name);
}

bool hasBoundArgument(const LITERAL& literal, BoundSet bound) {
    return countBoundArguments(literal, bound) > 0;
}

unsigned countBoundArguments(const LITERAL& literal, BoundSet bound) {
    return (unsigned)std::count_if(literal.atom.arguments.begin(), literal.atom.arguments.end(),
                                   [&](TERM t) { return isBound(t, bound); });
}

// Comparisons need all their variables bound, while "==", "+" and "*" can
// compute the missing ones from one bound argument; "#int" and "#succ" would
// enumerate values and are left for the end. Ordinary and aggregate literals
// can always be evaluated, negative ones once their variables are bound.
bool canBeEvaluated(const LITERAL& literal, BoundSet bound) {
    if (isPropositional(literal)) return true;
    const uint32_t p = literal.atom.predicate;
    const bool computes = p == BUILTIN_EQ || p == BUILTIN_PLUS || p == BUILTIN_TIMES;
    if (literal.negative)
        return allVariablesBound(literal, bound) || (computes && hasBoundArgument(literal, bound));
    if (!PREDICATES::isBuiltin(p)) return true;
    if (computes) return hasBoundArgument(literal, bound);
    if (p == BUILTIN_INT || p == BUILTIN_SUCC) return false;
    return allVariablesBound(literal, bound);
}

// The SIPS: propositional EDB literals first and propositional IDB literals
// last; a literal with a bound argument before one without; EDB and built-in
// literals before IDB ones; among bound IDB literals the one with more bound
// arguments (the earlier on a tie). Each line is one row of the strategy's
// table, the first that applies deciding.
bool sipsTakesCandidate(const LITERAL& current, const LITERAL& candidate, BoundSet bound) {
    if (isPropositional(current) && kindOf(current) == KIND_EDB) return false;
    if (isPropositional(candidate) && kindOf(candidate) == KIND_EDB) return true;
    if (isPropositional(candidate) && kindOf(candidate) == KIND_IDB) return false;
    if (isPropositional(current) && kindOf(current) == KIND_IDB) return true;
    const bool currentBound = hasBoundArgument(current, bound);
    const bool candidateBound = hasBoundArgument(candidate, bound);
    if (currentBound != candidateBound) return candidateBound;
    if (currentBound) {
        if (isEdbOrBuiltin(current)) return false;
        if (kindOf(candidate) == KIND_IDB)
            return countBoundArguments(candidate, bound) > countBoundArguments(current, bound);
        return true;
    }
    if (isEdbOrBuiltin(current)) return false;
    if (kindOf(candidate) == KIND_IDB) return false;
    return true;
}

void collectBoundVariables(const ATOM& adorned, BoundSet& bound) {
    const std::string adornment = adornmentOf(adorned);
    for (size_t i = 0; i < adorned.arguments.size() && i < adornment.size(); ++i)
        if (adornment[i] == 'b' && adorned.arguments[i].isVariable()) bound |= bitOf(adorned.arguments[i]);
}

std::string stripAdornment(const std::string& name) {
    return name.substr(0, name.find('#'));
}

std::string adornmentOf(const ATOM& adorned) {
    const std::string& name = adorned.name();
    size_t mark = name.find('#');
    return mark == std::string::npos ? std::string() : name.substr(mark + 1);
}

// Adorned and magic predicates are the rewriting's own: answers show the
// query rules' atoms under the user's names instead.
ATOM makeAdornedAtom(const LITERAL& literal, const std::string& adornment) {
    ATOM adorned(literal.atom.name() + "#" + adornment, literal.atom.arguments,
                 PREDICATES::kind(literal.atom.predicate));
    PREDICATES::markInternal(adorned.predicate);
    return adorned;
}

ATOM makeMagicAtom(const ATOM& adorned) {
    const std::string adornment = adornmentOf(adorned);
    std::vector<TERM> arguments;
    for (size_t i = 0; i < adorned.arguments.size() && i < adornment.size(); ++i)
        if (adornment[i] == 'b') arguments.push_back(adorned.arguments[i]);
    ATOM magic("_" + adorned.name(), arguments, PREDICATES::kind(adorned.predicate));
    PREDICATES::markInternal(magic.predicate);
    return magic;
}

void adornLiteral(const LITERAL& literal, std::vector<LITERAL>& body, AdornmentSchedule& schedule,
                  BoundSet bound) {
    if (kindOf(literal) != KIND_IDB) {
        body.push_back(literal);
    } else if (literal.atom.arguments.empty()) {
        schedule.schedule(literal.atom.name());
        body.push_back(literal);
    } else {
        LITERAL adorned(makeAdornedAtom(literal, adornmentUnder(literal, bound)), literal.negative);
        schedule.schedule(adorned.atom.name());
        body.push_back(std::move(adorned));
    }
}

// The head's "b" arguments start the bound set. Each step places, among the
// literals that can be evaluated now, the one the SIPS prefers, in its
// adorned form under the variables bound so far; a placed literal with a
// bound argument binds all its variables for the literals after it. When
// nothing left can be evaluated, the rest follows in its stored order.
AdornedRule adornRule(const RULE& rule, const std::string& name, AdornmentSchedule& schedule) {
    const ATOM& head = rule.head[0];
    AdornedRule adorned{
        head.arguments.empty() ? head : ATOM(name, head.arguments, PREDICATES::kind(head.predicate)),
        std::nullopt};
    if (!rule.body) return adorned;
    BoundSet bound = 0;
    if (!head.arguments.empty()) collectBoundVariables(adorned.head, bound);
    std::vector<const LITERAL*> remaining;
    for (const LITERAL& literal : *rule.body) remaining.push_back(&literal);
    std::vector<LITERAL>& body = adorned.body.emplace();
    while (!remaining.empty()) {
        auto first = std::find_if(remaining.begin(), remaining.end(),
                                  [&](const LITERAL* l) { return canBeEvaluated(*l, bound); });
        if (first == remaining.end()) {
            for (const LITERAL* literal : remaining) adornLiteral(*literal, body, schedule, bound);
            break;
        }
        auto choice = first;
        for (auto e = first + 1; e != remaining.end(); ++e)
            if (canBeEvaluated(**e, bound) && sipsTakesCandidate(**choice, **e, bound)) choice = e;
        const LITERAL& placed = **choice;
        adornLiteral(placed, body, schedule, bound);
        if (hasBoundArgument(placed, bound)) bound |= variablesOf(placed);
        remaining.erase(choice);
    }
    return adorned;
}

void adornRulesFor(const std::string& name, AdornmentSchedule& schedule, std::vector<AdornedRule>& out) {
    const std::string predicate = name.find('#') != std::string::npos ? stripAdornment(name) : name;
    for (const RULE& rule : IDB)
        if (!rule.head.empty() && rule.head[0].name() == predicate)
            out.push_back(adornRule(rule, name, schedule));
}

// The query's IDB atoms with arguments enter adorned and positive, those
// without as they are; the rules of every scheduled name are adorned in turn,
// the last scheduled first, until nothing new is reached.
std::vector<AdornedRule> buildAdornedProgram(CONJUNCTION& adornedQuery) {
    AdornmentSchedule schedule;
    std::vector<AdornedRule> rules;
    adornedQuery.clear();
    if (query)
        for (const LITERAL& literal : *query) {
            if (kindOf(literal) != KIND_IDB) continue;
            if (literal.atom.arguments.empty()) {
                adornedQuery.add(literal);
                schedule.schedule(literal.atom.name());
            } else {
                LITERAL adorned(makeAdornedAtom(literal, adornmentUnder(literal, 0)), false);
                schedule.schedule(adorned.atom.name());
                adornedQuery.add(std::move(adorned));
            }
        }
    while (!schedule.worklist.empty()) {
        std::string name = std::move(schedule.worklist.back());
        schedule.worklist.pop_back();
        adornRulesFor(name, schedule, rules);
    }
    return rules;
}
