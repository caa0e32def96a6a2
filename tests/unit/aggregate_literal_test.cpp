// Aggregate literals of bodies: construction from the parsed form, the
// assignment flag, the freeness of aggregated variables and the checked and
// extended conjunctions. Bodies are taken from parsed queries, which are
// stored without rewriting.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>

#include "language/aggregates.h"
#include "language/parse_error.h"
#include "language/rule_input.h"
#include "test_util.h"

namespace {

// The body of the query "text?".
CONJUNCTION queryBody(const std::string& text) {
    std::ostringstream program;
    program << text << "?";
    // Both streams are captured so that parser messages become test results: stdout is dropped,
    // and anything on stderr fails the test. GoogleTest allows one capturer per stream at a time,
    // so a test must call this helper before it starts its own capture of stderr.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool ok = parseProgramText(program);
    testing::internal::GetCapturedStdout();
    // The checks here are EXPECT, since ASSERT returns without a value and cannot be used in a
    // function that returns one. A text that does not parse therefore still reaches the return
    // below.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
    EXPECT_TRUE(ok) << text;
    // The result is a copy of the global query, or an empty conjunction when none is set, so tests
    // can hold references into their own body.
    return query ? *query : CONJUNCTION();
}

// Variable 0 is both the aggregated variable and the argument of p; the guards in this file use
// numbers 1 and 2 to stay apart from it. The kind is passed on unchecked, which lets a test build
// unsupported kinds too.
PARSEDAGGREGATE countOfP(int kind = AGGREGATE_COUNT) {
    std::vector<TERM> argument{TERM::variable(0)};
    CONJUNCTION conjunction;
    conjunction.add(LITERAL(ATOM("p", &argument, KIND_OPEN), false));
    return PARSEDAGGREGATE{kind, {TERM::variable(0)}, std::move(conjunction)};
}

GUARD variableGuard(int number, bool inclusive) {
    return GUARD{TERM_VARIABLE, number, inclusive};
}

// The guard holds what INTEGERS::add returns for the value, not the value itself, while a variable
// guard holds the variable's number directly.
GUARD integerGuard(int value) {
    return GUARD{TERM_INTEGER, (int)INTEGERS::add(value), true};
}

}  // namespace

// Equal inclusive guards are not enough: 1 <= agg <= 1 has them but compares with an integer, so
// it assigns nothing. The one-sided row passes INT_MAX as its upper guard.
TEST(AggregateLiteral, OnlyOneVariableInclusiveOnBothSidesIsAnAssignment) {
    struct Case {
        const char* written;
        GUARD lower, upper;
        bool assignment;
    } cases[] = {
        {"N <= agg <= N", variableGuard(1, true), variableGuard(1, true), true},
        {"N < agg < N", variableGuard(1, false), variableGuard(1, false), false},
        {"N <= agg < N", variableGuard(1, true), variableGuard(1, false), false},
        {"N < agg <= N", variableGuard(1, false), variableGuard(1, true), false},
        {"N <= agg <= M", variableGuard(1, true), variableGuard(2, true), false},
        {"1 <= agg <= 1", integerGuard(1), integerGuard(1), false},
        {"N <= agg", variableGuard(1, true), integerGuard(INT_MAX), false},
    };
    for (const Case& c : cases) {
        ATOM atom = makeAggregateAtom(c.lower, c.upper, countOfP());
        // This must be an ASSERT, because the next line dereferences the aggregate.
        ASSERT_TRUE(atom.isAggregate()) << c.written;
        EXPECT_EQ(atom.aggregate->assignment, c.assignment) << c.written;
    }
}

TEST(AggregateLiteral, EachKindStartsWithItsBounds) {
    struct Case {
        int kind;
        const char* name;
        int32_t lower, upper;
    } cases[] = {
        {AGGREGATE_COUNT, "#count", 0, 0},         {AGGREGATE_SUM, "#sum", 0, 0},
        {AGGREGATE_MAX, "#max", INT_MIN, INT_MIN}, {AGGREGATE_MIN, "#min", INT_MIN, INT_MIN},
        {AGGREGATE_TIMES, "#times", 0, 1},
    };
    // The function's bounds are separate from the guards: every row is built with guards 1 and
    // INT_MAX, yet #count is expected to start at 0 and 0.
    for (const Case& c : cases) {
        ATOM atom = makeAggregateAtom(integerGuard(1), integerGuard(INT_MAX), countOfP(c.kind));
        EXPECT_EQ(atom.name(), c.name);
        EXPECT_EQ(PREDICATES::kind(atom.predicate), KIND_AGGREGATE);
        EXPECT_EQ(PREDICATES::arity(atom.predicate), 0u);
        AGGREGATEFUNCTION& function = atom.aggregate->func();
        EXPECT_EQ(function.lower, c.lower) << c.name;
        EXPECT_EQ(function.upper, c.upper) << c.name;
        // The set must exist and be empty, which differs from not being there; the ASSERT protects
        // the dereference that follows.
        ASSERT_TRUE(function.groundSet.has_value());
        EXPECT_TRUE(function.groundSet->empty());
        EXPECT_EQ(printed(function.conjunction), "p(_0)");
    }
    ATOM max = makeAggregateAtom(integerGuard(1), integerGuard(INT_MAX), countOfP(AGGREGATE_MAX));
    EXPECT_EQ(max.aggregate->func().getMaxPossible(), INT_MIN);
    EXPECT_EQ(max.aggregate->func().getMaxTrue(), INT_MIN);
    ATOM min = makeAggregateAtom(integerGuard(1), integerGuard(INT_MAX), countOfP(AGGREGATE_MIN));
    // #min is not the mirror image of #max here: its possible minimum starts at INT_MIN but its
    // true minimum at INT_MAX, whereas both values of #max start at INT_MIN.
    EXPECT_EQ(min.aggregate->func().getMinPossible(), INT_MIN);
    EXPECT_EQ(min.aggregate->func().getMinTrue(), INT_MAX);
    ATOM times = makeAggregateAtom(integerGuard(1), integerGuard(INT_MAX), countOfP(AGGREGATE_TIMES));
    // The cast to a reference throws std::bad_cast for any other function type, so this line
    // checks the type as well as the starting product.
    EXPECT_EQ(dynamic_cast<TIMESFUNCTION&>(times.aggregate->func()).product, 1);
}

TEST(AggregateLiteral, AnyAndAvgAreReportedAndBecomeOrdinaryAtoms) {
    for (int kind : {AGGREGATE_ANY, AGGREGATE_AVG}) {
        // The error count is global and carries over between tests, so only its increase by one is
        // compared.
        int errors = parseErrorCount;
        testing::internal::CaptureStderr();
        ATOM atom = makeAggregateAtom(integerGuard(1), integerGuard(INT_MAX), countOfP(kind));
        std::string name = aggregateKeyword(kind);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Internal parser invocation: Unsupported aggregate predicate " + name + ".\n");
        EXPECT_EQ(parseErrorCount, errors + 1);
        EXPECT_FALSE(atom.isAggregate());
        EXPECT_EQ(printed(atom), name);
        EXPECT_EQ(PREDICATES::kind(atom.predicate), KIND_OPEN);
    }
}

// A variable fails when its own conjunction lacks it, or when the body uses it outside, in an
// atom, a guard or an assignment. Sharing X between two aggregates is allowed, as each has its
// own. In the row with N, the first aggregate passes and the second fails, because N is assigned
// outside it.
TEST(AggregateLiteral, AggregatedVariablesMustBeTheAggregatesOwn) {
    struct Case {
        const char* body;
        std::vector<bool> free;  // per aggregate literal, in body order
    } cases[] = {
        {"#count{X : p(X)} > 1", {true}},
        {"#count{X, Y : p(X)} > 1", {false}},
        {"r(X), #count{X : p(X)} > 1", {false}},
        {"#count{X : p(X)} = X", {false}},
        {"N = #count{Y : p(Y)}, #count{N : q(N)} > 1", {true, false}},
        {"#count{X : p(X)} > 1, #count{X : q(X)} > 1", {true, true}},
        {"#count{X : p(X), not q(X)} > 1, r(Y), Y < 3", {true}},
    };
    for (const Case& c : cases) {
        CONJUNCTION body = queryBody(c.body);
        std::vector<bool> free;
        for (const LITERAL& literal : body)
            if (literal.atom.isAggregate())
                free.push_back(aggregateVariablesFree(*literal.atom.aggregate, body));
        EXPECT_EQ(free, c.free) << c.body;
    }
}

// Predicates are numbered in order of first use, and the conjunction is kept
// in predicate order: ae_r is older than ae_p, so a noted ae_r(Y) comes first.
TEST(AggregateLiteral, ExtendedConjunctionAddsTheFirstBodyBinderOfEachVariable) {
    // Only variables without a positive atom inside the aggregate need a binder. In the first row
    // Y occurs only in "not s(X, Y)", so r(Y) is added; with s(X, Y) positive nothing is. One u(Y,
    // Z) serves both its variables. A comparison inside binds nothing, so Y < X still needs r(Y),
    // and neither Y == 2 nor an assigned N in the body counts as a binder.
    struct Case {
        const char* body;
        const char* extended;  // null: reported as not safe
    } cases[] = {
        {"r(Y), #count{X : p(X), not s(X, Y)} > 0", "r(_0), p(_1), not s(_1,_0)"},
        {"r(Y), t(Y), #count{X : p(X), not s(X, Y)} > 0", "r(_0), p(_1), not s(_1,_0)"},
        {"u(Y, Z), #count{X : p(X), not v(X, Y, Z)} > 0", "p(_2), u(_0,_1), not v(_2,_0,_1)"},
        {"r(Y), #count{X : s(X, Y), not p(X)} > 0", "s(_1,_0), not p(_1)"},
        {"r(Y), #count{X : not q, p(X)} > 0", "p(_1), not q"},
        {"r(Y), #count{X : p(X), Y < X} > 0", "<(_0,_1), r(_0), p(_1)"},
        {"Y == 2, #count{X : p(X), not s(X, Y)} > 0", nullptr},
        {"r(Y), N = #count{Z : p(Z)}, #count{X : p(X), not s(X, N)} > 0", nullptr},
    };
    for (const Case& c : cases) {
        CONJUNCTION body = queryBody(c.body);
        // Assignment aggregates are skipped because the last row puts one before the aggregate
        // under test. The iterator is dereferenced unchecked, so each row must contain an
        // aggregate that is no assignment.
        const LITERAL& aggregate = *std::find_if(body.begin(), body.end(), [](const LITERAL& l) {
            return l.atom.isAggregate() && !l.atom.aggregate->assignment;
        });
        int errors = parseErrorCount;
        testing::internal::CaptureStderr();
        auto [extended, safe] =
            extendAggregateConjunction(body, aggregate.atom.aggregate->func().conjunction);
        std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ(safe, c.extended != nullptr) << c.body;
        if (c.extended) {
            EXPECT_EQ(printed(extended), c.extended) << c.body;
            EXPECT_EQ(reported, "");
        } else {
            // An unsafe conjunction comes back empty rather than partly extended, along with
            // exactly one reported error.
            EXPECT_TRUE(extended.empty());
            EXPECT_EQ(reported, "Internal parser invocation: Aggregate conjunction is not safe.\n") << c.body;
            EXPECT_EQ(parseErrorCount, errors + 1);
        }
    }
}

// Six literals go in with q and "not p" doubled, and four come out: positive ones first, with p
// before q within each sign. The first negative literal is therefore at index 2. The body may be
// empty because the positive atoms already bind the only variable.
TEST(AggregateLiteral, CheckedConjunctionIsSortedWithoutDuplicates) {
    std::vector<TERM> x{TERM::variable(0)};
    ATOM p("p", &x, KIND_OPEN), q("q", &x, KIND_OPEN);
    CONJUNCTION conjunction;
    for (const LITERAL& literal : {LITERAL(q, true), LITERAL(q, false), LITERAL(p, true), LITERAL(p, false),
                                   LITERAL(q, false), LITERAL(p, true)})
        conjunction.add(literal);
    auto [checked, safe] = checkAggregateConjunction(CONJUNCTION(), conjunction);
    EXPECT_TRUE(safe);
    EXPECT_EQ(printed(checked), "p(_0), q(_0), not p(_0), not q(_0)");
    EXPECT_EQ(checked.firstNegative(), 2u);
}
