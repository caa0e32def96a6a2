/*
 * Copies atoms with the current bindings applied, leaving the source untouched. groundForm hands
 * an aggregate atom to groundAggregate, which calls groundForm again for the inner atom.
 */
#include "grounding/groundform.h"

int32_t guardValue(TERM guard, const SUBSTITUTION& substitution) {
    return substitution.value(guard).number();
}

// An inclusive integer bound for one guard; `step` is +1 for the lower guard
// and -1 for the upper one.
static TERM inclusiveGuard(TERM guard, bool& inclusive, int step, const SUBSTITUTION& substitution) {
    if (inclusive && !guard.isVariable()) return guard;
    // Held in 64 bits so that the step cannot overflow before the clamp; a strict lower guard 3
    // becomes 4, a strict upper guard 7 becomes 6.
    int64_t value = guardValue(guard, substitution);
    if (!inclusive) value += step;
    // Writes through to the caller's flag, which must therefore be copied from the source before
    // the call.
    inclusive = true;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return TERM::integer((int32_t)value);
}

static AGGREGATEATOM groundAggregate(const AGGREGATEATOM& source, const SUBSTITUTION& substitution) {
    AGGREGATEATOM ground;
    ground.sharedFunction = 0;
    ground.lowerInclusive = source.lowerInclusive;
    ground.lowerGuard = inclusiveGuard(source.lowerGuard, ground.lowerInclusive, 1, substitution);
    ground.upperInclusive = source.upperInclusive;
    ground.upperGuard = inclusiveGuard(source.upperGuard, ground.upperInclusive, -1, substitution);
    ground.assignment = source.assignment;
    const AGGREGATEFUNCTION& function = source.func();
    ground.function = function.clone();
    if (ground.function) {
        // The inner atom is read from the source function, so replacing the clone's conjunction
        // cannot disturb it.
        CONJUNCTION inner;
        inner.add(LITERAL(groundForm(function.conjunction[0].atom, substitution), false));
        ground.function->conjunction = std::move(inner);
    }
    return ground;
}

ATOM groundForm(const ATOM& atom, const SUBSTITUTION& substitution) {
    if (atom.isAggregate()) {
        ATOM ground;
        ground.predicate = atom.predicate;
        ground.aggregate = std::make_unique<AGGREGATEATOM>(groundAggregate(*atom.aggregate, substitution));
        return ground;
    }
    std::vector<TERM> arguments(atom.arguments);
    // Unbound variables stay in place, so the result may still contain variables.
    for (TERM& t : arguments) t = substitution.isUnboundVariable(t) ? t : substitution.value(t);
    return ATOM::fromPredicate(atom.predicate, std::move(arguments));
}
