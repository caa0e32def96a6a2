// The tables of the aggregate propagation (aggregates.cpp): per atom its
// role and the ground sets it is an element of, per ground aggregate function
// the bounds the propagation keeps, and the program's aggregate atoms.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <vector>

#include "model/ground.h"

// One ground aggregate set that an atom is an element of.
struct AggregateOccurrence {
    uint32_t function;  // index into groundAggregateFunctions
    int32_t position;   // the element's index in the ground set
    int32_t weight;     // 1 for #count, else the element's value
    bool counted;       // a #count or #sum, whose bounds the generator keeps
};

// One ground aggregate function as the propagation reads it (aggregateStates).
struct AggregateState {
    int32_t lower = 0, upper = 0;
    // While lower < lowerAlarm and upper > upperAlarm no aggregate atom
    // of the function can be settled (see setAlarms).
    int32_t lowerAlarm = INT32_MIN, upperAlarm = INT32_MAX;
    int32_t undefinedTop = -1;
    int32_t kind = AGGREGATE_COUNT;
    uint32_t elementStart = 0, elementEnd = 0, slotStart = 0, slotEnd = 0;
    int64_t total = 0;  // #count, #sum: the value with every element true
    // #count and #sum: an element moves one bound by its weight alone.
    bool counted() const { return kind == AGGREGATE_COUNT || kind == AGGREGATE_SUM; }
};

// One aggregate atom of the program's bodies (aggregateSlots).
struct AggregateSlot {
    int64_t lower, upper;
    uint32_t function, atom;
    int64_t largestWeight;
};

// What an atom is to the aggregates (aggregateRole).
enum AggregateRole : uint8_t {
    AGGREGATE_NO_ROLE,          // neither an element nor an aggregate atom of the program
    AGGREGATE_COUNTED_ELEMENT,  // an element of exactly one ground set, a #count or #sum one
    AGGREGATE_ELEMENT,          // an element of several ground sets, or of a #min, #max or #times one
    AGGREGATE_ATOM_IN_BODY,     // an aggregate atom of the program's bodies
};

// What the step of an atom with a role reads first (aggregateLinks).
struct AggregateLink {
    uint32_t ref = 0;
    int32_t weight = 0;
};

struct AggregateTables {
    // Flat per-atom lists: the records of atom a are
    // aggregateOccurrences[aggregateOccurrenceStart[a] .. aggregateOccurrenceStart[a + 1]).
    std::vector<uint32_t> aggregateOccurrenceStart;
    std::vector<AggregateOccurrence> aggregateOccurrences;
    // What the propagation reads of one ground aggregate function, in one
    // record per function: for #count and #sum its bounds (the other kinds
    // keep theirs in their function record) and their alarms, outside which
    // an update must look at the aggregate atoms; the position in its ground
    // set after which no element is undefined (all four trailed on
    // aggregateTrail); its elements, entries elementStart .. elementEnd of the
    // flat element arrays, and its aggregate atoms, aggregateSlots[slotStart
    // .. slotEnd).
    std::vector<AggregateState> aggregateStates;
    // The elements of every ground set in set order: the atom, the weight (1
    // for #count, else the value) and the largest weight of its set up to it.
    std::vector<uint32_t> aggregateElementAtoms;
    std::vector<int32_t> aggregateElementWeights, largestWeightUpTo;
    // The program's aggregate atoms, grouped by function in registration
    // order: the guards (strict ones moved inwards), the function, the atom
    // and the largest weight of the function's set.
    std::vector<AggregateSlot> aggregateSlots;
    // What each atom is to the aggregates, read at every assignment. Aggregate
    // atoms outside the program's bodies constrain nothing, whatever value
    // they get, and count as AGGREGATE_NO_ROLE.
    std::vector<uint8_t> aggregateRole;
    // Per atom with a role, what its step reads first: for a counted element
    // its function and its weight, for an aggregate atom its slot. An update
    // of a counted element so reads one record before the function's state,
    // instead of its occurrence list and then an occurrence.
    std::vector<AggregateLink> aggregateLinks;

    std::span<const AggregateOccurrence> occurrencesOf(uint32_t atom) const {
        if (aggregateOccurrenceStart.empty()) return {};
        return {aggregateOccurrences.data() + aggregateOccurrenceStart[atom],
                aggregateOccurrences.data() + aggregateOccurrenceStart[atom + 1]};
    }
    std::span<const uint32_t> elementAtomsOf(const AggregateState& s) const {
        return {aggregateElementAtoms.data() + s.elementStart, aggregateElementAtoms.data() + s.elementEnd};
    }
    std::span<const AggregateSlot> slotsOf(const AggregateState& s) const {
        return {aggregateSlots.data() + s.slotStart, aggregateSlots.data() + s.slotEnd};
    }
};
