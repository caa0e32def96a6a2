/*
 * Interns ground atoms and keeps the running totals of grounding, moving aggregate sets and
 * functions into shared tables.
 */
#include "grounding/groundingresult.h"

uint32_t maxLevel = 0;
uint32_t groundAggregateCount = 0;

uint32_t internGroundAtom(const ATOM& atom) {
    uint32_t index = groundAtoms.intern(atom);
    if (groundAtoms.isAggregate(index)) {
        AGGREGATEATOM& aggregate = groundAtoms.aggregate(index);
        if (aggregate.func().groundSet) aggregate.func().shareSet();
        if (aggregate.function) {
            // Comparing sizes around the call tells a new function from a shared one.
            unsigned before = groundAggregateFunctions.size();
            aggregate.shareFunction();
            if (groundAggregateFunctions.size() > before) ++groundAggregateCount;
        }
    }
    return index;
}
