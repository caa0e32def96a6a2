// Ground forms of atoms under a substitution: bound variables replaced,
// unbound ones kept, aggregate guards made inclusive integer bounds.
#include "grounding/groundform.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Renders through the value's own operator<<, so the tests compare printed forms. An unbound
// variable prints as its number after an underscore, such as _1 for TERM::variable(1).
template <class T>
std::string text(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(GroundForm, BoundVariablesAreReplacedAndUnboundOnesStay) {
    SUBSTITUTION s;
    s.bind(0, TERM::integer(7));
    ATOM atom("p", std::vector<TERM>{TERM::variable(0), TERM::variable(1), TERM::integer(3)}, KIND_IDB);
    EXPECT_EQ(text(groundForm(atom, s)), "p(7,_1,3)");
    // Passing nullptr for the arguments builds an atom without any, which prints as the bare name
    // with no parentheses.
    ATOM plain("q", nullptr, KIND_IDB);
    EXPECT_EQ(text(groundForm(plain, s)), "q");
}

TEST(GroundForm, StrictVariableGuardsBecomeInclusiveIntegers) {
    // L < #count{Y : p(X, Y)} < U with L = 1, U = 5, X = a.
    const TERM L = TERM::variable(0), U = TERM::variable(1), X = TERM::variable(2), Y = TERM::variable(3);
    AGGREGATEATOM aggregate;
    aggregate.function = AGGREGATEFUNCTION::create(AGGREGATE_COUNT);
    aggregate.function->variables = {Y};
    aggregate.function->conjunction.add(LITERAL(ATOM("r", std::vector<TERM>{X, Y}, KIND_IDB), false));
    aggregate.lowerGuard = L;
    aggregate.lowerInclusive = false;
    aggregate.upperGuard = U;
    aggregate.upperInclusive = false;
    ATOM atom("#count", std::move(aggregate));

    SUBSTITUTION s;
    s.bind(0, TERM::integer(1));
    s.bind(1, TERM::integer(5));
    // Variable 3, the Y that the aggregate counts, gets no binding, so it must come through as _3
    // while X in the same atom becomes a.
    s.bind(2, TERM::constant((int32_t)CONSTANTS::add("a")));
    ATOM ground = groundForm(atom, s);
    const AGGREGATEATOM& g = *ground.aggregate;
    EXPECT_TRUE(g.lowerInclusive);
    EXPECT_TRUE(g.upperInclusive);
    // Over integers 1 < n is the same as 2 <= n, and n < 5 the same as n <= 4, so both guards move
    // one step inward as their flags turn inclusive.
    EXPECT_EQ(g.lowerGuard, TERM::integer(2));
    EXPECT_EQ(g.upperGuard, TERM::integer(4));
    EXPECT_EQ(text(g.func().conjunction[0].atom), "r(a,_3)");
    // The source keeps its variables.
    EXPECT_EQ(atom.aggregate->lowerGuard, L);
    // Would read r(a,_3) if the ground atom shared its inner conjunction with the source.
    EXPECT_EQ(text(atom.aggregate->func().conjunction[0].atom), "r(_2,_3)");
}

}  // namespace
