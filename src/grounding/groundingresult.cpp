/*
 * Holds the results of grounding as globals, interns ground atoms while counting distinct
 * aggregate functions, and prints a stand-alone program without answer sets.
 */
#include "grounding/groundingresult.h"

#include <iostream>

DERIVEDATOMS derivedAtoms;
uint32_t maxLevel = 0;
uint32_t groundAggregateCount = 0;

uint32_t internGroundAtom(const ATOM& atom) {
    uint32_t index = groundAtoms.intern(atom);
    if (groundAtoms.isAggregate(index)) {
        AGGREGATEATOM& aggregate = groundAtoms.aggregate(index);
        if (aggregate.func().groundSet) aggregate.func().shareSet();
        if (aggregate.function) {
            unsigned before = groundAggregateFunctions.size();
            aggregate.shareFunction();
            // Growth of the table marks a function not seen before; an equal one is shared and
            // leaves the count unchanged.
            if (groundAggregateFunctions.size() > before) ++groundAggregateCount;
        }
    }
    return index;
}

void printAlwaysViolatedProgram() {
    std::cout << "% A constraint will always be violated, \n"
              << "% so this program does not have any answer set.\n"
              << ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n";
}
