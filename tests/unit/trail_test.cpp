// Undo trails, truth assignments with their level undo, cost vectors and the
// heuristic counter records.
#include "generator/trail.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "generator/heuristicvalue.h"
#include "model/interpretation.h"

TEST(Trail, LevelsStartLazilyAndUndoStopsAtTheLevelAbove) {
    uint32_t a = 1, b = 2, c = 3;
    TRAIL<uint32_t> trail;
    trail.push(2, &a);
    a = 10;
    EXPECT_EQ(trail.size(), 1u);
    trail.push(5, &b);
    b = 20;
    EXPECT_EQ(trail.size(), 2u);
    trail.push(5, &c);
    c = 30;
    trail.undo(4);  // nothing recorded at a level between 2 and 5 is kept
    EXPECT_EQ(trail.level(), 4);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(c, 3u);
    EXPECT_EQ(a, 10u);
    trail.undo(4);  // nothing above 4: no change
    EXPECT_EQ(a, 10u);
    trail.undo(2);
    EXPECT_EQ(a, 10u);
    EXPECT_EQ(trail.size(), 1u);  // the record of level 2 stays
    trail.undo(1);
    EXPECT_EQ(a, 1u);
    trail.push(3, &a);
    a = 7;
    trail.reset();
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(trail.size(), 0u);
    EXPECT_EQ(trail.level(), -1);
}

// The walk of a level's records gives each cell with its contents before
// that record, oldest first, passes over the levels below, and stops where
// the caller says; recordsAbove counts the records it would pass.
TEST(Trail, EveryRecordAboveGivesOldContentsInOrderAndStops) {
    uint32_t a = 5, b = 9;
    TRAIL<uint32_t> trail;
    trail.push(1, &b);
    b = 8;
    trail.push(2, &a);
    a = 4;
    trail.push(2, &b);
    b = 7;
    trail.push(2, &a);
    a = 3;
    std::vector<std::pair<const uint32_t*, uint32_t>> seen;
    auto collect = [&](const uint32_t* cell, uint32_t old) {
        seen.emplace_back(cell, old);
        return true;
    };
    EXPECT_EQ(trail.recordsAbove(-1), 4u);
    EXPECT_EQ(trail.recordsAbove(0), 4u);
    EXPECT_EQ(trail.recordsAbove(1), 3u);
    EXPECT_EQ(trail.recordsAbove(2), 0u);
    EXPECT_TRUE(trail.everyRecordAbove(1, collect));
    const std::vector<std::pair<const uint32_t*, uint32_t>> expected = {{&a, 5}, {&b, 8}, {&a, 4}};
    EXPECT_EQ(seen, expected);
    seen.clear();
    EXPECT_FALSE(trail.everyRecordAbove(1, [&](const uint32_t* cell, uint32_t old) {
        seen.emplace_back(cell, old);
        return cell != &b;
    }));
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(trail.everyRecordAbove(2, collect));  // nothing above the top level
    EXPECT_EQ(seen.size(), 2u);
}

// An OPENED trail records at the level it was last told, whatever level a
// record names: the generator opens every level it enters on it.
TEST(Trail, OpenedLevelsHoldTheRecordsMadeAfterThem) {
    uint32_t a = 1, b = 2;
    TRAIL<uint32_t, TrailLevels::OPENED> trail;
    trail.openLevel(0);
    trail.push(0, &a);
    a = 10;
    trail.openLevel(1);
    trail.openLevel(2);  // nothing is recorded at level 2
    trail.openLevel(3);
    trail.push(3, &b);
    b = 20;
    std::vector<const uint32_t*> above;
    trail.everyRecordAbove(0, [&](const uint32_t* cell, uint32_t) {
        above.push_back(cell);
        return true;
    });
    EXPECT_EQ(above, std::vector<const uint32_t*>{&b});
    trail.undo(2);
    EXPECT_EQ(trail.level(), 2);
    EXPECT_EQ(b, 2u);
    EXPECT_EQ(a, 10u);
    trail.undo(1);  // level 2 held nothing
    EXPECT_EQ(trail.level(), 1);
    EXPECT_EQ(a, 10u);
    trail.openLevel(2);
    trail.push(2, &a);
    a = 30;
    trail.undo(0);
    EXPECT_EQ(a, 10u);  // the record of level 0 stays
    EXPECT_EQ(trail.size(), 1u);
    trail.reset();
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(trail.level(), -1);
}

// Far more records than the first buffer holds, each cell recorded many
// times over two levels: undoing gives every cell its contents of the level.
// The records are packed, so every cell width is tried.
template <class Cell>
class TrailOfCells : public ::testing::Test {};
using CellTypes = ::testing::Types<uint8_t, uint16_t, uint32_t, int32_t>;
TYPED_TEST_SUITE(TrailOfCells, CellTypes);

TYPED_TEST(TrailOfCells, GrowingKeepsEveryRecordAndUndoGivesTheOldestContents) {
    using Cell = TypeParam;
    auto contents = [](uint32_t level, uint32_t i) { return (Cell)(100 * level + i + 1); };
    std::vector<Cell> cells(7, 0);
    TRAIL<Cell> trail;
    for (uint32_t level = 1; level <= 2; ++level)
        for (uint32_t i = 0; i < 3000; ++i) {
            Cell& cell = cells[i % cells.size()];
            trail.push((int)level, &cell);
            cell = contents(level, i);
        }
    EXPECT_EQ(trail.size(), 6000u);
    std::vector<Cell> afterFirst(7);
    for (uint32_t i = 0; i < 3000; ++i) afterFirst[i % 7] = contents(1, i);
    trail.undo(1);
    EXPECT_EQ(cells, afterFirst);
    trail.undo(0);
    EXPECT_EQ(cells, std::vector<Cell>(7, 0));
    EXPECT_EQ(trail.size(), 0u);
}

TEST(Interpretation, UndoLevelRestoresValuesMustBeTrueCountAndCost) {
    INTERPRETATION I(4, 2);
    I.recording = true;
    I.openLevel();
    I.assign(0, VALUE_MUST_BE_TRUE);
    ++I.mustBeTrueCount;
    I.addCost(2, 500);
    I.openLevel();
    I.assign(0, VALUE_TRUE);  // resolved must-be-true atom
    --I.mustBeTrueCount;
    I.assign(1, VALUE_FALSE);
    I.addCost(1, 7);
    I.undoLevel();
    EXPECT_EQ(I.value[0], VALUE_MUST_BE_TRUE);
    EXPECT_EQ(I.value[1], VALUE_UNDEFINED);
    EXPECT_EQ(I.mustBeTrueCount, 1);
    EXPECT_EQ(I.cost.words, (std::vector<uint32_t>{0, 500}));
    I.openLevel();
    I.undoLevel();  // an empty level pops only its markers
    EXPECT_EQ(I.valueTrail.size(), 2u);
    I.undoLevel();
    EXPECT_EQ(I.value[0], VALUE_UNDEFINED);
    EXPECT_EQ(I.mustBeTrueCount, 0);
    EXPECT_EQ(I.cost.words, (std::vector<uint32_t>{0, 0}));
    EXPECT_TRUE(I.valueTrail.empty());
    EXPECT_TRUE(I.costTrail.empty());
}

TEST(Interpretation, NothingIsRecordedWhileNotRecording) {
    INTERPRETATION I(2, 1);
    I.openLevel();
    I.assign(0, VALUE_FALSE);
    I.addCost(1, 3);
    I.undoLevel();
    EXPECT_EQ(I.value[0], VALUE_FALSE);
    EXPECT_EQ(I.cost.words[0], 3u);
}

TEST(Cost, OrderFromTheHighestLevelAndSaturatingAdd) {
    COST a(2), b(2);
    a.words = {5, 1};
    b.words = {9, 0};
    EXPECT_GT(COST::compare(a, b), 0);  // level 2 decides whatever level 1 holds
    b.words = {9, 1};
    EXPECT_LT(COST::compare(a, b), 0);  // equal at level 2: level 1 decides
    EXPECT_EQ(COST::compare(a, a), 0);
    a.words = {UINT32_MAX - 1, 0};
    a.add(1, 5);
    EXPECT_EQ(a.words[0], UINT32_MAX);
    EXPECT_EQ(a.compareWithAdded(2, 0, a), 0);
    COST c(2);
    c.words = {4, 2};
    COST d(2);
    d.words = {0, 3};
    EXPECT_LT(c.compareWithAdded(1, 100, d), 0);
    EXPECT_EQ(c.compareWithAdded(2, 1, COST(d)), 1);  // {4,3} > {0,3}
    d.words = {4, 3};
    EXPECT_EQ(c.compareWithAdded(2, 1, d), 0);
}

namespace {

HEURISTICVALUE record(std::initializer_list<int32_t> counters, std::vector<uint32_t> violated = {},
                      std::vector<uint32_t> satisfied = {}) {
    HEURISTICVALUE h;
    size_t i = 0;
    for (int32_t v : counters) h.*HEURISTICVALUE::counters[i++] = v;
    h.violatedCost.words = std::move(violated);
    h.satisfiedCost.words = std::move(satisfied);
    return h;
}

}  // namespace

TEST(HeuristicValue, Criteria) {
    struct Case {
        unsigned criterion;
        HEURISTICVALUE a, b;
        int expected;
    };
    const Case cases[] = {
        {0, record({3, 0, 0, 1}), record({1}), 1},           // q0 2 against 1
        {1, record({0, 0, 0, 0, 0, 0, 9}), record({3}), 0},  // guard: one side resolved nothing
        {1, record({4}), record({3}), 1},
        {2, record({0, 1, 0, 0, 3}), record({}), -1},
        {6, record({0, 0, 0, 0, 0, 0, 2}), record({0, 0, 0, 0, 0, 0, 5}), -1},
        {7, record({}, {1, 2}), record({}, {5, 1}), -1},  // level 2 decides: A costs more
        {1007, record({}, {1, 2}), record({}, {5, 1}), 1},
        {7, record({}), record({}), 0},  // no levels
        {8, record({}, {}, {0, 3}), record({}, {}, {9, 2}), 1},
        {12, record({}), record({}), 1},  // all equal: the first record wins
        {12, record({}, {}, {1}), record({}, {}, {2}), -1},
        {13, record({0}), record({2}), -1},
        {14, record({0, 1}), record({}), -1},
        {15, record({0, 0, 0, 0, 0, 0, 0, 4}), record({}), 1},
        {1015, record({0, 0, 0, 0, 0, 0, 0, 4}), record({}), -1},
        {16, record({0, 0, 0, 0, 0, 0, 0, 4, 5}), record({}), -1},
        {21, record({0, 0, 0, 0, 0, 0, 0, 0, 0, 2}), record({}), 1},
        {29, record({0, 1}), record({}), -1},
        {37, record({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0}), record({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 4}), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compareHeuristicValues(c.criterion, c.a, c.b), c.expected) << "criterion " << c.criterion;
    HEURISTICVALUE equal = record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3}, {4});
    for (unsigned criterion : {0u,  1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,  10u, 11u,
                               13u, 14u, 15u, 16u, 21u, 29u, 30u, 31u, 33u, 34u, 37u})
        EXPECT_EQ(compareHeuristicValues(criterion, equal, equal), 0) << criterion;
}

TEST(HeuristicValue, ArithmeticAndReset) {
    HEURISTICVALUE a = record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {3, 4}, {5, 6});
    HEURISTICVALUE twice = a * 2;
    EXPECT_EQ(twice.trueInNonHCF, 24);
    EXPECT_EQ(twice.mbtResolved, 2);
    EXPECT_EQ(twice.violatedCost.words, (std::vector<uint32_t>{6, 8}));
    EXPECT_EQ(twice.satisfiedCost.words, (std::vector<uint32_t>{10, 12}));
    HEURISTICVALUE sum = a + twice;
    EXPECT_EQ(sum.bodiesTrue, 27);
    EXPECT_EQ(sum.violatedCost.words, (std::vector<uint32_t>{9, 12}));
    HEURISTICVALUE product = a * a;
    EXPECT_EQ(product.atomsAssigned, 100);
    EXPECT_EQ(product.satisfiedCost.words, (std::vector<uint32_t>{25, 36}));
    a.increment();
    EXPECT_EQ(a.mbtNew, 5);
    EXPECT_EQ(a.violatedCost.words, (std::vector<uint32_t>{3, 4}));
    a.reset();
    EXPECT_EQ(a.supportingRules, 0);
    EXPECT_EQ(a.violatedCost.words, (std::vector<uint32_t>{0, 0}));
}

TEST(HeuristicValueDeathTest, UnknownCriterionEndsTheRun) {
    HEURISTICVALUE a, b;
    EXPECT_EXIT(compareHeuristicValues(22, a, b), testing::ExitedWithCode(1),
                "^22: Invalid heuristic comparison index.\n$");
}
