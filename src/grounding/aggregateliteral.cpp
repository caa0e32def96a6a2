/*
 * Evaluates an aggregate literal while a rule is instantiated, in two steps that share the state
 * kept in the literal's aggregate function. computeAggregateLiteral matches the inner atom against
 * its extension and feeds each value to the function, setting undecided atoms apart in its ground
 * set. checkAggregateGuards then compares the function's range of values with the guards, or binds
 * the assigned variable, so it has to run second.
 */
#include "grounding/aggregateliteral.h"

#include <climits>
#include <cstdlib>
#include <iostream>

#include "grounding/orderedbody.h"
#include "model/exit.h"
#include "model/ground.h"

[[noreturn]] static void guardError(const char* which, const LITERAL& literal) {
    endWithError(which, " guard must be an integer in ", literal);
}

static bool holdsInteger(const SUBSTITUTION& s, TERM guard) {
    return s.value(guard).type == TERM_INTEGER;
}

void computeAggregateLiteral(const LITERAL& literal, MatchContext& context) {
    AGGREGATEATOM& aggregate = *literal.atom.aggregate;
    AGGREGATEFUNCTION& function = aggregate.func();
    const LITERAL& inner = function.conjunction[0];
    const uint32_t p = inner.atom.predicate;
    // With no instances to match, the function is still finished, since the guard check reads its
    // result.
    if (context.extensionSizes[p] == 0) {
        function.finish();
        return;
    }
    if (!aggregate.assignment) {
        if (aggregate.lowerGuard.isVariable() && !holdsInteger(context.substitution, aggregate.lowerGuard))
            guardError("Lower", literal);
        if (aggregate.upperGuard.isVariable() && !holdsInteger(context.substitution, aggregate.upperGuard))
            guardError("Upper", literal);
    }
    // Sized before state.enter takes the pointer, as a later resize could move the buffer.
    context.aggregateFlags.resize(std::max<size_t>(context.aggregateFlags.size(), inner.atom.arity()));
    LITERALSTATE state;
    state.enter(inner, context, 0, context.aggregateFlags.data());
    const bool facts = PREDICATES::kind(p) == KIND_EDB;
    while (matchPositive(inner, state, context)) {
        TERM value = context.substitution.value(function.variables[0]);
        const ATOM& ground = context.groundInstance(inner.atom);
        if (context.inFamily(ground, facts ? FAMILY_FACTS : FAMILY_TRUE)) {
            function.addDecided(value, true);
        } else {
            uint32_t atom = groundAtoms.intern(ground);
            if (!function.groundSet) function.groundSet = GroundSet();
            function.groundSet->insert({value, atom});
        }
        // Decided values count as possible too, so the possible values cover every match.
        function.addPossible(value);
        state.unbind(inner, context.substitution);
    }
    function.finish();
}

// True means the literal is false whatever the undecided atoms become; false means it holds, is
// still open, or context.status reports an error.
bool checkAggregateGuards(const LITERAL& literal, MatchContext& context) {
    AGGREGATEATOM& aggregate = *literal.atom.aggregate;
    AGGREGATEFUNCTION& function = aggregate.func();
    SUBSTITUTION& s = context.substitution;
    if (function.hasNoValue()) {
        // Nothing to assign; otherwise the value is the one the search gives a
        // #min or #max whose elements all turned false.
        if (aggregate.assignment && s.value(aggregate.lowerGuard) == SUBSTITUTION::UNBOUND) return true;
        function.lower = function.upper = function.kind == AGGREGATE_MIN ? INT_MAX : INT_MIN;
    }
    int64_t lower;
    if (aggregate.lowerGuard.isVariable()) {
        TERM value = s.value(aggregate.lowerGuard);
        if (value.type == TERM_INTEGER) {
            // A variable that already has an integer is compared like any other guard.
            aggregate.assignment = false;
            lower = value.number();
        } else if (value == SUBSTITUTION::UNBOUND && aggregate.assignment) {
            // Only one number can be bound, so an inner predicate whose atoms may stay undecided
            // is refused.
            const uint32_t p = aggregateInnerAtom(literal.atom).predicate;
            if (!context.deterministic[p]) {
                std::cout.flush();
                std::cerr
                    << "Aggregate function cannot be applied on disjunctive or unstratified predicates, if "
                       "it is used in an assignment with an unbounded variable."
                    << std::endl;
                context.status = MatchStatus::ERROR;
                return false;
            }
            s.bind((unsigned)aggregate.lowerGuard.value, TERM::integer(function.lower));
            return false;
        } else {
            guardError("Lower", literal);
        }
    } else {
        lower = aggregate.lowerGuard.number();
    }
    if (aggregate.upperGuard.isVariable() && !holdsInteger(s, aggregate.upperGuard))
        guardError("Upper", literal);
    const int64_t upper = s.value(aggregate.upperGuard).number();
    // Exclusive guards become inclusive ones, in 64 bits so that the step cannot overflow an int.
    const int64_t L = aggregate.lowerInclusive ? lower : lower + 1;
    const int64_t U = aggregate.upperInclusive ? upper : upper - 1;
    // For 2 < x <= 5, L is 3 and U is 5: a range of 3..4 surely holds, 1..4 stays open, and 6..9
    // surely fails, as does any range when L exceeds U.
    if (L <= U && L <= function.upper && function.lower <= U) {
        if (L <= function.lower && function.upper <= U) return literal.negative;
        return false;
    }
    return !literal.negative;
}
