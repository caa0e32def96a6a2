// The inline aggregate steps of the propagation, for the files that take
// them (propagation.cpp, aggregates.cpp): the step of an atom with an
// aggregate role and the update of a #count or #sum function by one element.
// They are inlined: most atoms have no aggregate role (in a program without
// aggregates the step reads no role at all), and most elements take the few
// steps of updateCountedAggregate.
#pragma once

#include "generator/modelgenerator.h"

[[gnu::always_inline]] inline bool MODELGENERATOR::aggregateConsequences(uint32_t atom, bool becameTrue,
                                                                         INTERPRETATION& I) {
    if (!propagation.aggregateRolesListed) return true;
    const uint8_t role = aggregates.aggregateRole[atom];
    if (role == AGGREGATE_NO_ROLE) return true;
    ++reuse.untrackedSteps;
    switch (role) {
        case AGGREGATE_COUNTED_ELEMENT: {
            const AggregateLink link = aggregates.aggregateLinks[atom];
            return updateCountedAggregate(aggregates.aggregateStates[link.ref], link.weight, becameTrue, I);
        }
        case AGGREGATE_ELEMENT:
            return updateAggregates(atom, I, becameTrue);
        default:
            return aggregateAtomDecided(aggregates.aggregateLinks[atom].ref, becameTrue, I);
    }
}

[[gnu::always_inline]] inline bool MODELGENERATOR::updateCountedAggregate(AggregateState& s, int32_t weight,
                                                                          bool becameTrue,
                                                                          INTERPRETATION& I) {
    int32_t& bound = becameTrue ? s.lower : s.upper;
    aggregateTrail.push(level, &bound);
    bound += becameTrue ? weight : -weight;
    if (s.lower < s.lowerAlarm && s.upper > s.upperAlarm) return true;
    return settleCountedAggregates(s, I);
}
