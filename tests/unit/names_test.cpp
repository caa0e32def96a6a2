/*
 * Checks the tables that number predicates, constants and integers, and the order, printing and
 * hashing of the terms built on those numbers. What a test adds stays in static tables that all
 * tests of the process share. The tests therefore use names of their own and compare with a number
 * just returned or a count just taken.
 */
#include "model/names.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_util.h"

TEST(Predicates, KindIsFilledOnceAndClashesFail) {
    // KIND_OPEN acts as a wildcard: the first definite kind replaces it, and a later open lookup
    // succeeds without resetting it. A clash still returns the known number, but with false, and
    // changes nothing.
    auto [p, ok] = PREDICATES::add("kindp", 2, KIND_OPEN);
    EXPECT_TRUE(ok);
    EXPECT_EQ(PREDICATES::kind(p), KIND_OPEN);
    EXPECT_EQ(PREDICATES::add("kindp", 2, KIND_IDB), std::make_pair(p, true));
    EXPECT_EQ(PREDICATES::kind(p), KIND_IDB);
    EXPECT_EQ(PREDICATES::add("kindp", 2, KIND_EDB), std::make_pair(p, false));
    EXPECT_EQ(PREDICATES::kind(p), KIND_IDB);
    EXPECT_EQ(PREDICATES::add("kindp", 2, KIND_OPEN), std::make_pair(p, true));
    // The arity is tested before the kind, also for an open lookup.
    EXPECT_EQ(PREDICATES::add("kindp", 3, KIND_OPEN), std::make_pair(p, false));
    EXPECT_EQ(PREDICATES::arity(p), 2u);
}

TEST(Predicates, UncheckedLookupOfQuery) {
    auto [q, ok] = PREDICATES::add("#query", 0, KIND_UNCHECKED);
    EXPECT_TRUE(ok);
    EXPECT_EQ(PREDICATES::kind(q), KIND_UNCHECKED);
    EXPECT_TRUE(PREDICATES::isInternal(q));
    // KIND_UNCHECKED lifts only the kind test; arity 2 still clashes with the stored 0.
    auto [q2, ok2] = PREDICATES::add("#query", 2, KIND_UNCHECKED);
    EXPECT_EQ(q2, q);
    EXPECT_FALSE(ok2);
}

TEST(Predicates, InternalNames) {
    // Near pairs mark the border: two leading underscores are internal, one is not, yet inside
    // quotes one is enough.
    struct Row {
        const char* name;
        bool internal;
    } rows[] = {{"aux#12", true},   {"#count", true},     {"__prec", true}, {"\"_proj1\"", true},
                {"_single", false}, {"auxiliary", false}, {"Abc", false},   {"\"x_\"", false}};
    for (const Row& r : rows) {
        // Arity 0, the arity the aggregate predicates such as "#count" have.
        auto [p, ok] = PREDICATES::add(r.name, 0, KIND_OPEN);
        ASSERT_TRUE(ok) << r.name;
        EXPECT_EQ(PREDICATES::isInternal(p), r.internal) << r.name;
    }
}

TEST(Predicates, BuiltinsHoldTheFirstNumbersAndAreNotInternal) {
    // A builtin's number doubles as its index into builtinNames and builtinArities, so the order
    // of those arrays must match the numbering.
    for (unsigned b = 0; b < BUILTIN_COUNT; ++b) {
        EXPECT_EQ(PREDICATES::find(builtinNames[b]), (long)b);
        EXPECT_EQ(PREDICATES::kind(b), KIND_BUILTIN);
        EXPECT_EQ(PREDICATES::arity(b), builtinArities[b]);
        EXPECT_FALSE(PREDICATES::isInternal(b));
    }
    EXPECT_EQ(CONSTANTS::find("#defaultobject"), 0);
}

TEST(Terms, OrderByTypeThenInterningOrderThenNumber) {
    TERM late = TERM::constant((int32_t)CONSTANTS::add("zzz_first"));
    TERM early = TERM::constant((int32_t)CONSTANTS::add("aaa_second"));
    EXPECT_LT(TERM::compare(late, early), 0) << "constants order by interning, not by name";
    // 10 is interned before 9 unless they were known already, so comparing indexes would give the
    // opposite sign.
    TERM ten = TERM::integer(10), nine = TERM::integer(9);
    EXPECT_GT(TERM::compare(ten, nine), 0) << "integers order by number, not by index";
    EXPECT_LT(TERM::compare(TERM::variable(5), late), 0);
    EXPECT_LT(TERM::compare(early, nine), 0);
    EXPECT_LT(TERM::compare(nine, TERM::null()), 0);
    EXPECT_EQ(TERM::compare(TERM::null(), TERM::null()), 0);
    EXPECT_EQ(TERM::compare(TERM::integer(-4), TERM::integer(-4)), 0);
}

TEST(Terms, Printing) {
    EXPECT_EQ(printed(TERM::null()), "NullConst");
    EXPECT_EQ(printed(TERM::variable(12)), "_12");
    EXPECT_EQ(printed(TERM::integer(-7)), "-7");
    EXPECT_EQ(printed(TERM::constant((int32_t)CONSTANTS::add("\"a b\""))), "\"a b\"");
}

TEST(Terms, HashSeparatesConstantsAndIntegers) {
    unsigned c = CONSTANTS::add("hashc");
    EXPECT_EQ(termHash(TERM::constant((int32_t)c)), c);
    // Adding the constant count keeps integer 3 clear of every constant's hash; the expected value
    // grows as constants are added.
    EXPECT_EQ(termHash(TERM::integer(3)), CONSTANTS::count() + 3u);
    EXPECT_EQ(termHash(TERM::variable(4)), 0u);
    EXPECT_EQ(termHash(TERM::null()), 0u);
}

TEST(Tables, InterningIsStableAndDense) {
    // The next new constant gets this number, which holds only if "dense_a" was not added earlier
    // in the process.
    unsigned before = CONSTANTS::count();
    unsigned a = CONSTANTS::add("dense_a");
    unsigned b = CONSTANTS::add("dense_b");
    EXPECT_EQ(a, before);
    EXPECT_EQ(b, before + 1);
    EXPECT_EQ(CONSTANTS::add("dense_a"), a);
    EXPECT_EQ(CONSTANTS::name(b), "dense_b");
    unsigned i = INTEGERS::add(123456);
    EXPECT_EQ(INTEGERS::add(123456), i);
    EXPECT_EQ(INTEGERS::number(i), 123456);
}
