// Aggregate literals while matching: bounds from the settled atoms, guards,
// assignments, undecided elements, and the errors of the ordering and checks.
#include "grounding/aggregateliteral.h"
#include "grounding_fixture.h"

using namespace groundingtest;

namespace {

Guard integer(int v, bool inclusive = true) {
    return {TERM::integer(v), inclusive};
}
// The largest signed 32-bit integer as an inclusive bound, which leaves the upper side open for
// the small counts and sums used here.
Guard noUpper() {
    return integer(2147483647);
}

struct Result {
    size_t instances;
    std::vector<std::string> bindings;  // text of variable 0..count-1 per instance
};

// Orders and matches the body in exit mode, passing no new-atom counts. The body must be parsed
// before the call: context() hands out raw pointers into the flag vectors, and the later cover()
// leaves them valid because it finds no further predicates to append.
Result run(World& w, CONJUNCTION& body, unsigned count, int oGo) {
    Setting<int> order(OGo, oGo);
    MatchContext c = w.context();
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    Result r{0, {}};
    if (!ordered.isEmpty() && !ordered.hasError())
        matchBody(ordered, c, STATEMENT_WEAK_CONSTRAINT, true, nullptr, [&] {
            std::ostringstream out;
            for (unsigned v = 0; v < count; ++v) out << (v ? " " : "") << c.substitution[v];
            r.bindings.push_back(out.str());
            r.instances++;
        });
    return r;
}

}  // namespace

TEST(AggregateLiterals, GuardsAndAssignmentsAgainstDecidedAtoms) {
    World w;
    w.fact("eag(1)");
    w.fact("eag(2)");
    w.fact("eaq(x)");
    // finish() derives the sizes and flags from the stores, so it has to follow the last fact.
    w.finish();
    // Guards are written in inclusive form, so 1 < #count becomes a lower bound of 2. With eag(1)
    // and eag(2) the count is 2, the sum 3, the maximum 2 and the minimum 1. eaq(x) supplies one
    // outer binding, so a row that holds yields one instance.
    const struct {
        const char* name;
        int kind;
        Guard lower, upper;
        bool negative;
        size_t instances;
    } cases[] = {
        {"1 < #count <= 3 holds", AGGREGATE_COUNT, integer(2), integer(3), false, 1},
        {"not 1 < #count <= 3 fails", AGGREGATE_COUNT, integer(2), integer(3), true, 0},
        {"#count > 5 fails", AGGREGATE_COUNT, integer(6), noUpper(), false, 0},
        {"not #count > 5 holds", AGGREGATE_COUNT, integer(6), noUpper(), true, 1},
        {"#sum >= 3 holds", AGGREGATE_SUM, integer(3), noUpper(), false, 1},
        {"#max <= 1 fails", AGGREGATE_MAX, integer(0), integer(1), false, 0},
        {"#min >= 1 holds", AGGREGATE_MIN, integer(1), noUpper(), false, 1},
    };
    for (const auto& c : cases) {
        for (int oGo : {0, 1, 2}) {
            Variables vars;
            CONJUNCTION body = parseBody("eaq(X)", vars);
            body.add(aggregateLiteral(c.kind, "Y", "eag(Y)", vars, c.lower, c.upper, false, c.negative));
            EXPECT_EQ(run(w, body, 1, oGo).instances, c.instances) << c.name << " -OGo" << oGo;
        }
    }
}

TEST(AggregateLiterals, AnAssignmentBindsItsVariablePerOuterBinding) {
    World w;
    for (const char* a : {"eg(a,1)", "eg(a,2)", "eg(b,1)", "eo(a)", "eo(b)", "eo(c)"}) w.fact(a);
    w.finish();
    for (int oGo : {0, 1, 2}) {
        Variables vars;
        CONJUNCTION body = parseBody("eo(X)", vars);
        Variables& v = vars;
        // Numbering N before the aggregate is read gives X = 0, N = 1, Y = 2, so printing the
        // first two variables shows the group and its count and leaves out the local Y.
        TERM n = TERM::variable(v.of("N"));
        // The assignment is expressed as the same inclusive variable on both sides, N <= #count <=
        // N, with the assignment flag set.
        body.add(aggregateLiteral(AGGREGATE_COUNT, "Y", "eg(X,Y)", vars, {n, true}, {n, true}, true));
        Result r = run(w, body, 2, oGo);
        // c has no eg atoms: the count is 0.
        EXPECT_EQ(r.bindings, (std::vector<std::string>{"a 2", "b 1", "c 0"})) << "-OGo" << oGo;
    }
}

TEST(AggregateLiterals, UndefinedElementsLeaveTheLiteralUndecided) {
    World w;
    w.settledTrue("gu(1)");
    w.settledUndefined("gu(2)");
    w.fact("eone(x)");
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("eone(X)", vars);
    // One true and one undefined gu atom put the count between 1 and 2, so a lower guard of 2 is
    // neither met nor ruled out and the instance must still be produced.
    body.add(aggregateLiteral(AGGREGATE_COUNT, "Y", "gu(Y)", vars, integer(2), noUpper()));
    MatchContext c = w.context();
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    int instances = 0;
    matchBody(ordered, c, STATEMENT_WEAK_CONSTRAINT, true, nullptr, [&] {
        const AGGREGATEFUNCTION& f = body[1].atom.aggregate->func();
        EXPECT_EQ(f.lower, 1);
        EXPECT_EQ(f.upper, 2);
        ASSERT_EQ(f.set().size(), 1u);
        instances++;
    });
    EXPECT_EQ(instances, 1);
    EXPECT_TRUE(body[1].atom.aggregate->func().set().empty());  // reset when the matcher left it
}

TEST(AggregateLiterals, AssignmentOverAnUndecidedPredicateIsAnError) {
    World w;
    w.settledTrue("gv(1)");
    w.settledUndefined("gv(2)");
    w.fact("etwo(x)");
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("etwo(X)", vars);
    TERM n = TERM::variable(vars.of("N"));
    // gv(2) is undefined, so the count could be 1 or 2 and N has no single value to take.
    body.add(aggregateLiteral(AGGREGATE_COUNT, "Y", "gv(Y)", vars, {n, true}, {n, true}, true));
    MatchContext c = w.context();
    Setting<int> noReordering(OGo, 0);
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    testing::internal::CaptureStderr();
    matchBody(ordered, c, STATEMENT_WEAK_CONSTRAINT, true, nullptr, [] {});
    EXPECT_EQ(c.status, MatchStatus::ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Aggregate function cannot be applied"),
              std::string::npos);
}

TEST(AggregateLiterals, CyclicAssignmentsAreReportedByTheReordering) {
    World w;
    w.fact("ecp(1,1)");
    w.fact("ecq(1,1)");
    w.finish();
    Variables vars;
    CONJUNCTION body;
    TERM n = TERM::variable(vars.of("N")), m = TERM::variable(vars.of("M"));
    // N counts ecp atoms selected by M, while M counts ecq atoms selected by N, so neither can be
    // computed first.
    body.add(aggregateLiteral(AGGREGATE_COUNT, "X", "ecp(X,M)", vars, {n, true}, {n, true}, true));
    body.add(aggregateLiteral(AGGREGATE_COUNT, "Y", "ecq(Y,N)", vars, {m, true}, {m, true}, true));
    testing::internal::CaptureStderr();
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    EXPECT_TRUE(ordered.hasAggregateError());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test. N
    // was numbered first and therefore appears as _0.
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind(
                  "Cyclic assignment dependency for _0 in _0 <= #count", 0),
              0u);
}

TEST(AggregateLiteralsDeath, AGuardBoundToAConstantEndsTheRun) {
    World w;
    w.fact("ek(1)");
    w.fact("ekc(ka)");
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("ekc(X)", vars);
    body.add(aggregateLiteral(AGGREGATE_COUNT, "Y", "ek(Y)", vars, {TERM::variable(vars.of("X")), false},
                              noUpper()));
    // The matching ends the process, so it runs in a child. X is bound to the constant ka there,
    // which cannot serve as an integer guard.
    EXPECT_EXIT(run(w, body, 1, 0), testing::ExitedWithCode(1), "Lower guard must be an integer in ");
}
