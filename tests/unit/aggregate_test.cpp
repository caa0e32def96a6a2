/*
 * Drives aggregate functions through short scripts of possible and decided elements and checks the
 * lower and upper bounds that result. The helper that runs a script fills the function's own set
 * before resetting it, because the bounds can depend on the whole set and not only on the values
 * announced. The remaining tests cover what surrounds that bookkeeping: cloning, process exits on
 * non-integer or out-of-range values, the order of set elements, comparison, printing, and the
 * tables that share equal sets and functions. Ground atoms, constants and shared sets live in
 * tables common to the process, so checks compare returned numbers with each other rather than
 * with fixed ones.
 */
#include "model/aggregate.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "model/ground.h"
#include "test_util.h"

namespace {

// One step of bound bookkeeping: a possible element, a decided one, or finish.
struct Step {
    // FINISH marks the point after which no more possible elements follow; it reads no value, so
    // the rows give it 0. TRUE and FALSE both go to addDecided and differ only in its flag.
    enum { POSSIBLE, TRUE, FALSE, FINISH } what;
    int32_t value;
};

// Both ends are inclusive: {1, 2} for a count means one element is certain and a second may still
// join.
struct Expect {
    int32_t lower, upper;
};

// Resets a fresh function of `kind`, adds the values of `set` to its own
// ground set, runs the steps and returns it.
std::unique_ptr<AGGREGATEFUNCTION> run(int kind, std::vector<int32_t> set, std::vector<Step> steps) {
    std::unique_ptr<AGGREGATEFUNCTION> f = AGGREGATEFUNCTION::create(kind);
    uint32_t atom = 0;
    // The running atom number makes every element distinct, so {0, 0, 3} really holds two zeros.
    // With one shared atom the second zero would be a duplicate and the set would drop it.
    for (int32_t v : set) f->ownSet().insert({n(v), atom++});
    // Reset comes after the set is filled and before the first step. Some rows rely on set members
    // that no step announces as possible, such as the zeros of "times false zero".
    f->reset();
    for (const Step& s : steps) {
        switch (s.what) {
            case Step::POSSIBLE:
                f->addPossible(n(s.value));
                break;
            case Step::TRUE:
                f->addDecided(n(s.value), true);
                break;
            case Step::FALSE:
                f->addDecided(n(s.value), false);
                break;
            case Step::FINISH:
                f->finish();
                break;
        }
    }
    return f;
}

// Builds an aggregate atom with both guards and leaves their inclusiveness at its default, which
// prints as <=. The kind must be one that create supports, since callers write through the
// function pointer straight away.
AGGREGATEATOM aggregate(int kind, TERM lower, TERM upper) {
    AGGREGATEATOM g;
    g.function = AGGREGATEFUNCTION::create(kind);
    g.lowerGuard = lower;
    g.upperGuard = upper;
    return g;
}

}  // namespace

// Covers each kind's reaction to possible, true and false elements. For the sum row, possible 4
// and -2 give the range -2 to 4; making 4 true lifts the lower bound to 2, and making -2 false
// lifts it to 4, so both bounds meet.
TEST(Aggregate, BoundBookkeeping) {
    using S = Step;
    // For products, the lower bound stays 0 until finish, since a zero could still come. With 2
    // and 3 possible the range is 0 to 6, finish makes it 1 to 6, and a true 2 makes it 2 to 6. A
    // zero in the set holds the lower bound at 0 until every zero is false, and a true zero
    // collapses the range to 0. A false 4 divides the upper bound 12 down to 3.
    struct Row {
        const char* name;
        int kind;
        std::vector<int32_t> set;
        std::vector<Step> steps;
        Expect bounds;
    } rows[] = {
        {"count", AGGREGATE_COUNT, {}, {{S::POSSIBLE, 4}, {S::POSSIBLE, 5}, {S::TRUE, 4}}, {1, 2}},
        {"count false", AGGREGATE_COUNT, {}, {{S::POSSIBLE, 4}, {S::POSSIBLE, 5}, {S::FALSE, 5}}, {0, 1}},
        {"sum",
         AGGREGATE_SUM,
         {},
         {{S::POSSIBLE, 4}, {S::POSSIBLE, -2}, {S::TRUE, 4}, {S::FALSE, -2}},
         {4, 4}},
        {"max empty", AGGREGATE_MAX, {}, {}, {INT_MIN, INT_MIN}},
        {"max possible", AGGREGATE_MAX, {5}, {{S::POSSIBLE, 5}}, {INT_MIN, 5}},
        {"max true", AGGREGATE_MAX, {5}, {{S::POSSIBLE, 5}, {S::TRUE, 5}}, {5, 5}},
        {"max false keeps extremes", AGGREGATE_MAX, {5}, {{S::POSSIBLE, 5}, {S::FALSE, 5}}, {INT_MIN, 5}},
        {"min possible", AGGREGATE_MIN, {3}, {{S::POSSIBLE, 3}}, {3, INT_MAX}},
        {"min true", AGGREGATE_MIN, {3}, {{S::POSSIBLE, 3}, {S::TRUE, 3}}, {3, 3}},
        {"min true first", AGGREGATE_MIN, {4}, {{S::TRUE, 4}}, {INT_MIN, 4}},
        {"times possible", AGGREGATE_TIMES, {2, 3}, {{S::POSSIBLE, 2}, {S::POSSIBLE, 3}}, {0, 6}},
        {"times finish",
         AGGREGATE_TIMES,
         {2, 3},
         {{S::POSSIBLE, 2}, {S::POSSIBLE, 3}, {S::FINISH, 0}},
         {1, 6}},
        {"times true after finish",
         AGGREGATE_TIMES,
         {2, 3},
         {{S::POSSIBLE, 2}, {S::POSSIBLE, 3}, {S::FINISH, 0}, {S::TRUE, 2}},
         {2, 6}},
        {"times zero element keeps lower 0",
         AGGREGATE_TIMES,
         {0, 3},
         {{S::POSSIBLE, 0}, {S::POSSIBLE, 3}, {S::FINISH, 0}},
         {0, 3}},
        {"times false zero",
         AGGREGATE_TIMES,
         {0, 3},
         {{S::POSSIBLE, 3}, {S::FINISH, 0}, {S::FALSE, 0}},
         {1, 3}},
        {"times false divides",
         AGGREGATE_TIMES,
         {3, 4},
         {{S::POSSIBLE, 3}, {S::POSSIBLE, 4}, {S::FINISH, 0}, {S::FALSE, 4}},
         {1, 3}},
        {"times true zero", AGGREGATE_TIMES, {0, 3}, {{S::POSSIBLE, 3}, {S::TRUE, 0}}, {0, 0}},
        {"times second zero still open",
         AGGREGATE_TIMES,
         {0, 0, 3},
         {{S::POSSIBLE, 3}, {S::FINISH, 0}, {S::FALSE, 0}},
         {0, 3}},
        {"times both zeros false",
         AGGREGATE_TIMES,
         {0, 0, 3},
         {{S::POSSIBLE, 3}, {S::FINISH, 0}, {S::FALSE, 0}, {S::FALSE, 0}},
         {1, 3}},
        {"times zero true after another false",
         AGGREGATE_TIMES,
         {0, 0, 3},
         {{S::POSSIBLE, 3}, {S::FINISH, 0}, {S::FALSE, 0}, {S::TRUE, 0}},
         {0, 0}},
    };
    // Every row runs on a newly created function, so no bounds carry over; the streamed name tells
    // which row failed.
    for (const Row& r : rows) {
        auto f = run(r.kind, r.set, r.steps);
        EXPECT_EQ(f->lower, r.bounds.lower) << r.name;
        EXPECT_EQ(f->upper, r.bounds.upper) << r.name;
    }
}

// The same steps give bounds 2 to 6 in the table above, so a decided value after finish moves the
// lower bound but must leave the stored product at 1.
TEST(Aggregate, TimesProductStaysAfterFinish) {
    auto f = run(AGGREGATE_TIMES, {2, 3},
                 {{Step::POSSIBLE, 2}, {Step::POSSIBLE, 3}, {Step::FINISH, 0}, {Step::TRUE, 2}});
    // The downcast is valid because the function was created as AGGREGATE_TIMES.
    EXPECT_EQ(static_cast<TIMESFUNCTION&>(*f).product, 1);
}

TEST(Aggregate, ExtremaAndNoValue) {
    auto max = run(AGGREGATE_MAX, {}, {});
    EXPECT_TRUE(max->hasNoValue());
    max = run(AGGREGATE_MAX, {5}, {{Step::POSSIBLE, 5}, {Step::TRUE, 5}});
    EXPECT_FALSE(max->hasNoValue());
    EXPECT_EQ(max->getMaxPossible(), 5);
    EXPECT_EQ(max->getMaxTrue(), 5);
    // The setter replaces the value even with a smaller one: 5 becomes 1, not the larger of the
    // two.
    max->setMaxPossible(1);
    EXPECT_EQ(max->getMaxPossible(), 1);
    EXPECT_EQ(max->getMinPossible(), 0);  // only #min has it

    // A true element that was never announced as possible updates only the true minimum, so the
    // two extremes are tracked separately.
    auto min = run(AGGREGATE_MIN, {4}, {{Step::TRUE, 4}});
    EXPECT_EQ(min->getMinPossible(), INT_MIN);  // none yet
    EXPECT_EQ(min->getMinTrue(), 4);
    EXPECT_TRUE(run(AGGREGATE_MIN, {}, {})->hasNoValue());
    // An empty count still has a value, zero, whereas an empty #min or #max has none.
    EXPECT_FALSE(run(AGGREGATE_COUNT, {}, {})->hasNoValue());
}

TEST(Aggregate, CloneKeepsClassAndFields) {
    // Different values for the possible and the true minimum, 3 and 7, reveal a clone that mixes
    // up the two fields or loses one.
    auto min = run(AGGREGATE_MIN, {3, 7}, {{Step::POSSIBLE, 3}, {Step::TRUE, 7}});
    auto copy = min->clone();
    EXPECT_EQ(copy->kind, AGGREGATE_MIN);
    EXPECT_EQ(copy->getMinPossible(), 3);
    EXPECT_EQ(copy->getMinTrue(), 7);
    EXPECT_EQ(copy->set().size(), 2u);
    // For these kinds create returns null instead of ending the process, so a caller must test the
    // result before using it.
    EXPECT_EQ(AGGREGATEFUNCTION::create(AGGREGATE_AVG), nullptr);
    EXPECT_EQ(AGGREGATEFUNCTION::create(AGGREGATE_ANY), nullptr);
}

TEST(AggregateDeathTest, NonIntegerValues) {
    TERM symbol = TERM::constant((int32_t)CONSTANTS::add("aggsym"));
    // The dot is escaped because the text is a regular expression, and the closing $ demands that
    // nothing follows the newline.
    const char* message = " aggregate must only be instantiated with integer values\\.\n$";
    // EXPECT_EXIT runs the statement in a child process, so the exit does not stop the remaining
    // checks.
    EXPECT_EXIT(AGGREGATEFUNCTION::create(AGGREGATE_SUM)->addPossible(symbol), testing::ExitedWithCode(1),
                std::string("^Error: free variables inside the #sum") + message);
    // A sum needs the number of a false element too, because ruling the element out changes the
    // bounds by that number.
    EXPECT_EXIT(AGGREGATEFUNCTION::create(AGGREGATE_SUM)->addDecided(symbol, false),
                testing::ExitedWithCode(1), "#sum");
    EXPECT_EXIT(AGGREGATEFUNCTION::create(AGGREGATE_MAX)->addDecided(symbol, true),
                testing::ExitedWithCode(1), std::string("#max") + message);
    EXPECT_EXIT(AGGREGATEFUNCTION::create(AGGREGATE_MIN)->addPossible(symbol), testing::ExitedWithCode(1),
                std::string("#min") + message);
    EXPECT_EXIT(AGGREGATEFUNCTION::create(AGGREGATE_TIMES)->addDecided(symbol, false),
                testing::ExitedWithCode(1), std::string("#times") + message);
    // #count counts any term; #max and #min ignore the value of a false element.
    auto count = AGGREGATEFUNCTION::create(AGGREGATE_COUNT);
    count->reset();
    count->addPossible(symbol);
    EXPECT_EQ(count->upper, 1);
    auto max = AGGREGATEFUNCTION::create(AGGREGATE_MAX);
    max->reset();
    // Getting past this call is half of the check: the same symbol with true ends the process for
    // #max.
    max->addDecided(symbol, false);
    EXPECT_EQ(max->lower, INT_MIN);
}

TEST(AggregateDeathTest, SumAndTimesOutsideThirtyTwoBits) {
    // The lambda keeps creation, reset and both additions inside the child process, so only the
    // child ends.
    auto overflowSum = [] {
        auto f = AGGREGATEFUNCTION::create(AGGREGATE_SUM);
        f->reset();
        f->addPossible(n(INT32_MAX));
        f->addPossible(n(1));
    };
    // 2147483647 + 1 is reported as 2147483648, a number that 32 bits cannot hold, so the sum has
    // to be formed in a wider type before the range check.
    EXPECT_EXIT(
        overflowSum(), testing::ExitedWithCode(1),
        "^Error: the value of a #sum aggregate lies outside the range of 32-bit integers \\(2147483648\\)");
    // Reaches the other end through decided elements: -2147483648 - 1 is one below the smallest
    // value.
    auto underflowSum = [] {
        auto f = AGGREGATEFUNCTION::create(AGGREGATE_SUM);
        f->reset();
        f->addDecided(n(INT32_MIN), true);
        f->addDecided(n(-1), true);
    };
    EXPECT_EXIT(underflowSum(), testing::ExitedWithCode(1), "#sum aggregate lies outside");
    // 65536 * 65536 is 2^32, whose low 32 bits are all zero. A product cut to 32 bits would look
    // like a legal 0, so the check must precede the narrowing.
    auto overflowTimes = [] {
        auto f = AGGREGATEFUNCTION::create(AGGREGATE_TIMES);
        f->reset();
        f->addPossible(n(65536));
        f->addPossible(n(65536));
    };
    EXPECT_EXIT(overflowTimes(), testing::ExitedWithCode(1), "#times aggregate lies outside");
    // Values that stay in range pass, the largest included.
    auto f = AGGREGATEFUNCTION::create(AGGREGATE_SUM);
    f->reset();
    // 2147483646 + 1 lands exactly on the limit, which catches a range check that is off by one.
    f->addPossible(n(INT32_MAX - 1));
    f->addPossible(n(1));
    EXPECT_EQ(f->upper, INT32_MAX);
}

TEST(Aggregate, ElementOrder) {
    GroundSet s;
    TERM a = TERM::constant((int32_t)CONSTANTS::add("elemA"));
    // Elements go in out of order, and equality needs both parts: value 4 is accepted with atoms 7
    // and 9, while a repeated pair is refused and leaves the size at 4.
    EXPECT_TRUE(s.insert({n(4), 7}));
    EXPECT_TRUE(s.insert({n(4), 9}));
    EXPECT_TRUE(s.insert({n(-1), 1}));
    EXPECT_TRUE(s.insert({a, 3}));
    EXPECT_FALSE(s.insert({n(4), 7}));
    // ASSERT stops here on a wrong size, since the indexing below needs four elements.
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], (AGGREGATEELEMENT{a, 3}));  // constants before integers
    EXPECT_EQ(s[1], (AGGREGATEELEMENT{n(-1), 1}));
    EXPECT_EQ(s[2], (AGGREGATEELEMENT{n(4), 9}));  // equal values: greater atom first
    EXPECT_EQ(s[3], (AGGREGATEELEMENT{n(4), 7}));
}

// Sorting and ordered lookups need an order that is consistent in both directions and transitive;
// the loops check this over all pairs and triples of six atoms.
TEST(Aggregate, ComparisonIsAStrictWeakOrder) {
    TERM x = TERM::variable(0), y = TERM::variable(1);
    // The conjunction and upper guard are the same for every atom, so a difference in the result
    // can come only from the parameters.
    auto make = [&](std::vector<TERM> vars, int32_t lower, int32_t lowerGuard, bool lowerInclusive) {
        AGGREGATEATOM g = aggregate(AGGREGATE_COUNT, n(lowerGuard), n(3));
        g.lowerInclusive = lowerInclusive;
        g.function->variables = vars;
        g.function->conjunction.add(LITERAL(ATOM("aux#cmp", std::vector<TERM>{x, y}, KIND_OPEN), false));
        g.function->lower = lower;
        return g;
    };
    std::vector<AGGREGATEATOM> atoms;
    // The base atom; each later one departs from it in a single respect, so a field that compare
    // ignores shows up as an unexpected 0.
    atoms.push_back(make({x}, 0, 1, true));
    atoms.push_back(make({y}, 0, 1, true));     // other variables
    atoms.push_back(make({x, y}, 0, 1, true));  // more variables
    atoms.push_back(make({x}, 2, 1, true));     // other lower bound
    atoms.push_back(make({x}, 0, 2, true));     // other guard
    atoms.push_back(make({x}, 0, 1, false));    // other inclusiveness
    for (size_t i = 0; i < atoms.size(); ++i) {
        // Comparing with a fresh copy shows that equality rests on contents, not on the address of
        // the function.
        EXPECT_EQ(AGGREGATEATOM::compare(atoms[i], AGGREGATEATOM(atoms[i])), 0) << i;
        for (size_t j = 0; j < atoms.size(); ++j) {
            if (i == j) continue;
            int ij = AGGREGATEATOM::compare(atoms[i], atoms[j]),
                ji = AGGREGATEATOM::compare(atoms[j], atoms[i]);
            EXPECT_NE(ij, 0) << i << " " << j;
            // Swapping the operands must flip the sign; the size of the result does not matter.
            EXPECT_EQ(ij<0, ji> 0) << i << " " << j;
            for (size_t k = 0; k < atoms.size(); ++k) {  // transitivity
                if (ij < 0 && AGGREGATEATOM::compare(atoms[j], atoms[k]) < 0) {
                    EXPECT_LT(AGGREGATEATOM::compare(atoms[i], atoms[k]), 0) << i << " " << j << " " << k;
                }
            }
        }
    }
}

TEST(Aggregate, PrintedForms) {
    TERM x = TERM::variable(0), y = TERM::variable(1);
    AGGREGATEATOM g = aggregate(AGGREGATE_COUNT, n(1), n(3));
    g.function->variables = {x};
    g.function->conjunction.add(LITERAL(ATOM("aux#1", std::vector<TERM>{x, y}, KIND_OPEN), false));
    ATOM atom("#count", std::move(g));
    // With no ground elements the variables and the conjunction are printed; once elements exist,
    // they take that place.
    EXPECT_EQ(printed(atom), "1 <= #count{_0 : aux#1(_0,_1)} <= 3");

    uint32_t p1 = groundAtoms.intern(ATOM("aggp", std::vector<TERM>{n(1)}, KIND_OPEN));
    uint32_t p2 = groundAtoms.intern(ATOM("aggp", std::vector<TERM>{n(2)}, KIND_OPEN));
    // Inserted as 2, then 1, but printed in the set's own order.
    atom.aggregate->func().ownSet().insert({n(2), p2});
    atom.aggregate->func().ownSet().insert({n(1), p1});
    EXPECT_EQ(printed(atom), "1 <= #count{<1,aggp(1)>,<2,aggp(2)>} <= 3");
    // Once shared, the set and function are reached through the tables.
    atom.aggregate->func().shareSet();
    // The set was shared first, then the function. Afterwards the atom's own pointer is null, so
    // code must go through func() and not through the pointer.
    atom.aggregate->shareFunction();
    EXPECT_EQ(atom.aggregate->function, nullptr);
    EXPECT_EQ(printed(atom), "1 <= #count{<1,aggp(1)>,<2,aggp(2)>} <= 3");

    // A variable serves as lower guard here, and both guards are strict, so < replaces <= on each
    // side.
    AGGREGATEATOM strict = aggregate(AGGREGATE_SUM, x, n(10));
    strict.lowerInclusive = strict.upperInclusive = false;
    strict.function->variables = {x, y};
    strict.function->conjunction.add(LITERAL(ATOM("aux#2", std::vector<TERM>{x, y}, KIND_OPEN), false));
    EXPECT_EQ(printed(ATOM("#sum", std::move(strict))), "_0 < #sum{_0,_1 : aux#2(_0,_1)} < 10");
}

TEST(Aggregate, InterningTables) {
    GroundSet a, b, c;
    for (GroundSet* s : {&a, &b}) {
        s->insert({n(1), 100});
        s->insert({n(2), 101});
    }
    c.insert({n(1), 100});
    // A copy goes in because `a` is still needed for the comparison and for the count function
    // below.
    unsigned ia = groundAggregateSets.intern(GroundSet(a));
    EXPECT_EQ(groundAggregateSets.intern(std::move(b)), ia);
    EXPECT_NE(groundAggregateSets.intern(std::move(c)), ia);
    EXPECT_EQ(groundAggregateSets[ia], a);

    auto count = AGGREGATEFUNCTION::create(AGGREGATE_COUNT);
    count->groundSet = a;
    auto sum = AGGREGATEFUNCTION::create(AGGREGATE_SUM);
    // The sum names the set by its table number and keeps no set of its own, while the count owns
    // an equal one.
    sum->groundSet.reset();
    sum->sharedSet = (int32_t)ia;
    unsigned fc = groundAggregateFunctions.intern(*count);
    unsigned fs = groundAggregateFunctions.intern(*sum);
    // Equal sets do not make equal functions: the kind tells them apart.
    EXPECT_NE(fc, fs);
    EXPECT_EQ(groundAggregateFunctions.intern(*count), fc);
    EXPECT_EQ(groundAggregateFunctions[fc].sharedSet, (int32_t)ia);  // the set went into the set table
    EXPECT_FALSE(groundAggregateFunctions[fc].groundSet.has_value());
}
