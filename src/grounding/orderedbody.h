// ORDEREDBODY: one body prepared for matching in the current semi-naive
// iteration. It decides
//   - per positive literal its selector (0 settled atoms, 1 the previous
//     iteration's atoms, 2 both) and which recursive literal is the delta
//     literal of the current variant;
//   - the order in which the matcher visits the literals (-OGo0 written order,
//     -OGo1 by size with built-ins behind their binders, -OGo2 cost-based
//     dynamic reordering, in reorder.cpp);
//   - per aggregate literal the variables it depends on.
// Positions are places in the order, indices places in the body. The body's
// literals are the statement's own (an aggregate's assignment flag and
// function are updated in place while matching).
//
// Usage (grounding driver): construct; hasError() -> report the statement;
// isEmpty() -> nothing to match (for a recursive rule first step with
// nextDeltaLiteral() while !isLastDeltaLiteral()); otherwise matchBody().
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "model/aggregate.h"
#include "model/rule.h"

class PREDICATEINDEX;

class ORDEREDBODY {
  public:
    // `newCounts` is null for constraints and weak constraints; the per-predicate
    // arrays belong to the grounding driver and must outlive the object.
    // `index` gives the column statistics of dynamic reordering.
    ORDEREDBODY(CONJUNCTION& body, PREDICATEINDEX& index, const int32_t* extensionSizes,
                const int32_t* newCounts, const uint8_t* complete, const uint8_t* deterministic,
                bool exitMode, int iteration);

    unsigned size() const { return literalCount_; }
    LITERAL& literalAt(unsigned position) const { return (*body_)[order_[position]]; }
    unsigned literalIndexAt(unsigned position) const { return order_[position]; }
    unsigned positionOfIndex(unsigned index) const { return position_[index]; }
    int selectorAt(unsigned position) const { return selector_[order_[position]]; }
    // Variables of the literal at a position: its variable arguments, or for an
    // aggregate literal the variables it depends on.
    const std::vector<uint32_t>& variablesAt(unsigned position) const { return variables_[order_[position]]; }
    bool isRecursive(unsigned index) const { return recursive_[index]; }
    int deltaLiteral() const { return deltaLiteral_; }

    bool isEmpty() const { return empty_; }
    // A cyclic assignment dependency, or more variables than the substitution holds.
    bool hasError() const { return aggregates_ == Aggregates::CYCLIC_ASSIGNMENT || tooManyVariables_; }
    bool hasAggregateError() const { return aggregates_ == Aggregates::CYCLIC_ASSIGNMENT; }
    bool isLastDeltaLiteral() const;
    // Switches to the next semi-naive variant; only when !isLastDeltaLiteral().
    void nextDeltaLiteral();

    // "               Ordered Body:" and the literals in position order.
    void print(std::ostream& out) const;

    // The matcher's cursor.
    int cursor = 0;

    // Estimated number of atoms the literal with this index ranges over.
    unsigned literalSizeEstimate(unsigned index) const;

  private:
    bool isIncompletePredicate(uint32_t predicate) const;
    bool isSingleUse(unsigned index) const;
    void insertSorted(unsigned index, unsigned freeCount);
    void placeBuiltins(bool allowMove);
    void collectAggregateVariables();
    void swapBodyPositions(unsigned a, unsigned b);
    void moveTowardsFront(unsigned index);

    // Dynamic reordering (reorder.cpp).
    struct Estimates;
    void reorder();
    int literalClass(const LITERAL& literal, const std::vector<uint8_t>& bound, unsigned index) const;
    bool keepCurrentLiteral(unsigned current, unsigned candidate, int currentClass, int candidateClass,
                            const Estimates& e) const;
    double estimateCost(const LITERAL& literal, unsigned size, const Estimates& e) const;
    void applySelectivity(const LITERAL& literal, unsigned size, Estimates& e) const;
    void initDomainEstimates(Estimates& e) const;
    bool aggregateReady(const LITERAL& literal, unsigned index, const std::vector<uint8_t>& bound) const;

    CONJUNCTION* body_;
    std::vector<uint32_t> order_;                   // literal index at each position
    std::vector<uint8_t> recursive_;                // by literal index
    std::vector<int32_t> selector_;                 // by literal index
    std::vector<uint32_t> position_;                // by literal index
    std::vector<uint32_t> sizes_;                   // size estimate at placement, by literal index
    std::vector<std::vector<uint32_t>> variables_;  // by literal index
    std::vector<uint32_t> occurrences_;             // by variable number
    int deltaLiteral_ = -1;
    int lastRecursive_ = -1;
    unsigned positiveCount_ = 0;
    unsigned literalCount_ = 0;
    unsigned deltaSize_ = 0;
    unsigned endCount_ = 0;
    PREDICATEINDEX* index_;
    const int32_t* extensionSizes_;
    const int32_t* newCounts_;
    const uint8_t* complete_;
    const uint8_t* deterministic_;
    bool empty_ = false;
    bool exhausted_ = false;
    bool tooManyVariables_ = false;
    // Whether the body has aggregate literals, and whether their assignments depend on each other
    // in a cycle.
    enum class Aggregates : uint8_t { NONE, SOME, CYCLIC_ASSIGNMENT };
    Aggregates aggregates_ = Aggregates::NONE;
};

// The atom of an aggregate's inner literal.
const ATOM& aggregateInnerAtom(const ATOM& aggregateAtom);
// Number of arguments that are constants or variables set in `bound`; 0 for
// aggregate literals and literals without arguments.
int countBoundArgumentsOf(const std::vector<uint8_t>& bound, const LITERAL& literal);
