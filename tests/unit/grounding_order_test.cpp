// Body ordering (-OGo0/1/2), semi-naive selectors, backjumping tables and the
// predicate statistics, on the small programs where their effect is visible.
#include <algorithm>

#include "grounding/backjump.h"
#include "grounding/predicateindex.h"
#include "grounding_fixture.h"
#include "processor_time.h"

using namespace groundingtest;

namespace {

// Braced lists fill these fields in order, so {1} changes only oGo and {2, true, 10, true} also
// turns the statistics output on. A field inserted in the middle would shift the meaning of such
// lists.
struct OrderOptions {
    int oGo = 2;
    bool oGs = true;
    int maxIntValue = 10;
    bool stats = false;
};

struct Scoped {
    explicit Scoped(OrderOptions o)
        : oGo(OGo, o.oGo), oGs(OGs, o.oGs), maxInt(maxint, o.maxIntValue), stats(statsGrounding, o.stats) {}
    Setting<int> oGo;
    Setting<bool> oGs;
    Setting<int> maxInt;
    Setting<bool> stats;
};

// Variables print as an underscore and their number, given by first appearance in the text: in
// eq(X), er(Y) the Y is _1 even when er is placed first.
std::string orderOf(const ORDEREDBODY& body) {
    std::ostringstream out;
    for (unsigned p = 0; p < body.size(); ++p) out << (p ? ", " : "") << body.literalAt(p);
    return out.str();
}

// The ordering happens while ORDEREDBODY is constructed. cover() runs after parsing, which may
// introduce predicates, and before the data() pointers into the per-predicate arrays are taken.
std::string order(World& w, const std::string& text, bool exitMode = true, int iteration = 1) {
    Variables vars;
    CONJUNCTION body = parseBody(text, vars);
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), w.newCounts.data(), w.complete.data(),
                        w.deterministic.data(), exitMode, iteration);
    return orderOf(ordered);
}

}  // namespace

TEST(BodyOrder, SizesAndSingleUseLiteralsUnderOGo1) {
    Scoped s({1});
    World w;
    for (int i = 1; i <= 5; ++i) w.fact("eq(" + std::to_string(i) + ")");
    w.fact("er(1)");
    w.fact("er(2)");
    w.fact("es");
    w.finish();
    // er has two atoms and eq five; the smaller extension goes first whether or not the literals
    // share a variable.
    EXPECT_EQ(order(w, "eq(X), er(X)"), "er(_0), eq(_0)");
    EXPECT_EQ(order(w, "eq(X), er(Y)"), "er(_1), eq(_0)");
    // The comparison passes over the argument-less literal while it moves.
    EXPECT_EQ(order(w, "eq(X), X > 1, es"), "es, eq(_0), >(_0,1)");
}

TEST(BodyOrder, OGo0KeepsTheWrittenOrder) {
    Scoped s({0});
    World w;
    for (int i = 1; i <= 5; ++i) w.fact("eq(" + std::to_string(i) + ")");
    w.fact("erx(1,2)");
    w.finish();
    EXPECT_EQ(order(w, "eq(X), erx(X,Y), X < Y"), "eq(_0), erx(_0,_1), <(_0,_1)");
    // Only X is bound when + is reached, so it has to generate pairs: for X = 1 and maxint 10, Y
    // runs from 0 to 9 and Z from 1 to 10.
    EXPECT_EQ(order(w, "eq(X), +(X,Y,Z), erx(Z,Y)"), "eq(_0), +(_0,_1,_2), erx(_2,_1)");
}

TEST(BodyOrderDeath, OGo0RefusesAComparisonOnUnboundVariables) {
    Scoped s({0});
    World w;
    w.fact("eq(1)");
    w.fact("erx(1,2)");
    w.finish();
    // Y is bound only by the literal after the comparison, and this mode does not move it, so the
    // process exits with code 1. EXPECT_EXIT runs the call in a child process, which lets the test
    // program continue.
    EXPECT_EXIT(order(w, "eq(X), X < Y, erx(X,Y)"), testing::ExitedWithCode(1),
                "Simple built-in predicate used on unbound parameters.\nCould not compensate due to -OGo0 - "
                "giving up.");
}

TEST(BodyOrder, OGo1PlacesAComparisonAfterTheBinderOfItsOwnVariable) {
    Scoped s({1});
    World w;
    for (int i = 0; i < 4; ++i) w.fact("eq(" + std::to_string(i) + ")");
    for (int i = 0; i < 9; ++i) w.fact("ery(" + std::to_string(i) + "," + std::to_string(i) + ")");
    w.finish();
    // V is needed by the generator before it; the comparison still waits for er's W.
    EXPECT_EQ(order(w, "eq(V), ery(U,W), #succ(Z,V), V != W"), "#succ(_3,_0), eq(_0), ery(_1,_2), !=(_0,_2)");
}

TEST(BodyOrder, OGo2PlacesByClassAndCostAndPrintsTheOrder) {
    Scoped s({2, true, 10, true});
    World w;
    // Ten atoms share five different second arguments, so once Y is bound eq2 offers two
    // candidates. Starting with er costs three values, and testing Y > 2 before eq2 drops all of
    // them.
    for (int i = 0; i < 10; ++i) w.fact("eq2(" + std::to_string(i) + "," + std::to_string(i % 5) + ")");
    for (int i = 0; i < 3; ++i) w.fact("er(" + std::to_string(i) + ")");
    w.finish();
    testing::internal::CaptureStderr();
    EXPECT_EQ(order(w, "eq2(X,Y), er(Y), Y > 2"), "er(_1), >(_1,2), eq2(_0,_1)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "               Ordered Body:\n               er(_1), >(_1,2), eq2(_0,_1)\n");
    // A single literal is not reordered and not printed.
    testing::internal::CaptureStderr();
    EXPECT_EQ(order(w, "er(X)"), "er(_0)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A body of thousands of literals is ordered in about linear time: sixteen
// times the literals take sixteen to twenty times the processor time (a pass
// that compared every unplaced literal at every position took two hundred
// times as long).
TEST(BodyOrder, LongBodiesAreOrderedInNearLinearTime) {
    Scoped s({2});
    World w;
    constexpr int longest = 16000;
    for (int i = 0; i < longest; ++i) {
        w.fact("lb(1," + std::to_string(i) + ")");
        if (i % 3 == 0) w.fact("lb(2," + std::to_string(i) + ")");
    }
    w.finish();
    auto ordering = [&](int literals) {
        std::string text;
        for (int i = 0; i < literals; ++i)
            text += (i ? ", lb(V" : "lb(V") + std::to_string(i % 40) + "," + std::to_string(i) + ")";
        // The closure copies text and literals, which end with this call, and refers to w, which
        // outlives it. Parsing and cover() stay outside threadSecondsOf, so only the ordering is
        // timed.
        return [&w, text, literals] {
            Variables vars;
            CONJUNCTION body = parseBody(text, vars);
            w.cover();
            return threadSecondsOf([&] {
                ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), w.newCounts.data(),
                                    w.complete.data(), w.deterministic.data(), true, 1);
                EXPECT_EQ(ordered.size(), (unsigned)literals);
            });
        };
    };
    const auto [shorter, longer] = fastestOfTurns(3, ordering(longest / 16), ordering(longest));
    RecordProperty("seconds", std::to_string(shorter) + " " + std::to_string(longer));
    // The bodies differ by a factor of 16, so linear work gives a ratio near 16 and quadratic work
    // one near 256; the limit of 64 lies between. The added 0.05 seconds absorbs noise when the
    // shorter time is tiny.
    EXPECT_LT(longer, 64 * shorter + 0.05);
}

TEST(BodyOrder, SemiNaiveSelectorsAndVariants) {
    Scoped s({2});
    World w;
    w.settledTrue("ra(1,2)");
    w.newTrue("ra(2,3)");
    w.fact("eb(1,1)");
    w.finish({"ra"});
    Variables vars;
    CONJUNCTION body = parseBody("ra(X,Y), eb(Y,Z), ra(Z,W)", vars);
    w.cover();
    ORDEREDBODY later(body, *w.index, w.extensionSizes.data(), w.newCounts.data(), w.complete.data(),
                      w.deterministic.data(), false, 2);
    // deltaLiteral() is an index into the written body, while selectorAt() takes a position in the
    // chosen order; positionOfIndex() converts. The first variant gives its delta literal selector
    // 1 and the recursive literal still to come selector 2.
    EXPECT_EQ(later.deltaLiteral(), 0);
    EXPECT_EQ(later.selectorAt(later.positionOfIndex(0)), 1);
    EXPECT_EQ(later.selectorAt(later.positionOfIndex(2)), 2);
    EXPECT_FALSE(later.isLastDeltaLiteral());
    later.nextDeltaLiteral();
    EXPECT_EQ(later.deltaLiteral(), 2);
    // Literal 0 has had its turn and drops to selector 0, leaving the new atoms to literal 2. An
    // instance with new atoms in both places is thus found by the first variant alone, not twice.
    EXPECT_EQ(later.selectorAt(later.positionOfIndex(0)), 0);
    EXPECT_EQ(later.selectorAt(later.positionOfIndex(2)), 1);
    EXPECT_TRUE(later.isLastDeltaLiteral());

    // Overrides the OGs value set by s for the rest of the test. With no delta literal, shown as
    // -1, a single pass with selector 2 takes the place of the variants.
    Setting<bool> noSemiNaiveSelection(OGs, false);
    w.cover();
    ORDEREDBODY plain(body, *w.index, w.extensionSizes.data(), w.newCounts.data(), w.complete.data(),
                      w.deterministic.data(), false, 2);
    EXPECT_EQ(plain.deltaLiteral(), -1);
    EXPECT_EQ(plain.selectorAt(plain.positionOfIndex(0)), 2);
    EXPECT_TRUE(plain.isLastDeltaLiteral());
}

TEST(BodyOrder, AnEmptyNonDeltaLiteralExhaustsTheBody) {
    Scoped s({2});
    World w;
    w.fact("eb(1,1)");
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("eb(X,Y), ea(X)", vars);
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    // ea has no atoms, so the body can have no instance. The last variant counts as reached at
    // once, which also ends a loop over variants.
    EXPECT_TRUE(ordered.isEmpty());
    EXPECT_TRUE(ordered.isLastDeltaLiteral());
}

TEST(BodyOrder, MoreVariablesThanTheSubstitutionHoldsIsAnError) {
    Scoped s({2});
    World w;
    w.finish();
    CONJUNCTION body;
    std::vector<TERM> args;
    // The <= makes one variable more than SIZE, the smallest count that does not fit.
    for (int v = 0; v <= (int)SUBSTITUTION::SIZE; ++v) args.push_back(TERM::variable(v));
    body.add(LITERAL(ATOM("ewide", args, KIND_EDB), false));
    testing::internal::CaptureStderr();
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("contains too many variables"), std::string::npos);
    EXPECT_TRUE(ordered.hasError());
    EXPECT_TRUE(ordered.isEmpty());
}

TEST(Backjumping, TablesFollowTheFirstBinders) {
    Scoped s({0});
    World w;
    w.fact("ep(1)");
    w.fact("eqb(1,2)");
    w.fact("esb(3)");
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("ep(X), eqb(X,Y), esb(Z), not er(Y)", vars);
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    BACKJUMPINFO jumps(ordered, nullptr);
    jumps.init(w.deterministic.data(), w.complete.data(), STATEMENT_WEAK_CONSTRAINT);
    EXPECT_EQ(jumps.firstBinder(0), 0);
    EXPECT_EQ(jumps.firstBinder(1), 1);
    EXPECT_EQ(jumps.firstBinder(2), 2);
    // A failing literal returns to the nearest earlier binder of its own variables. not er(Y) goes
    // to 1 and passes over esb, since another Z cannot change Y. esb shares no variable with the
    // literals before it, so its target is -1 and nothing is left to retry.
    EXPECT_EQ(jumps.failureTarget(0), -1);
    EXPECT_EQ(jumps.failureTarget(1), 0);
    EXPECT_EQ(jumps.failureTarget(2), -1);
    EXPECT_EQ(jumps.failureTarget(3), 1);
    // For a weak constraint all three variables matter, so the last solution binder is esb at 2,
    // and once its candidates run out the search goes back to eqb at 1.
    EXPECT_EQ(jumps.greatestSolutionBinder(), 2);
    EXPECT_EQ(jumps.solutionTarget(2), 1);
    // Marking literal 3 puts Y in the set, whose binder is at 1. Clearing what position 1 binds
    // takes Y out again, and with no marked variable left the answer is -1.
    jumps.markLiteralVariables(3);
    EXPECT_EQ(jumps.greatestBinderBelow(3), 1);
    jumps.clearBindingsOf(1);
    EXPECT_EQ(jumps.greatestBinderBelow(3), -1);
}

TEST(Backjumping, DecidedLiteralsWithoutOutputVariablesYieldOneInstancePerHeadBinding) {
    Scoped s({0});
    World w;
    for (int i = 0; i < 3; ++i) w.fact("ep(" + std::to_string(i) + ")");
    for (int i = 0; i < 5; ++i) w.fact("eq(" + std::to_string(i) + ")");
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("ep(X), eq(Y)", vars);
    std::vector<uint32_t> head = {0};
    RunOptions rule;
    rule.kind = STATEMENT_RULE;
    rule.headVariables = &head;
    // Only X reaches the head, so one match of eq is enough for each X: 3 results. The weak
    // constraint keeps all 3 * 5 = 15, and the constraint, with no output variable, needs just
    // one.
    EXPECT_EQ(runMatcher(w, body, 2, rule).size(), 3u);
    RunOptions weak;
    EXPECT_EQ(runMatcher(w, body, 2, weak).size(), 15u);
    RunOptions constraint;
    constraint.kind = STATEMENT_CONSTRAINT;
    EXPECT_EQ(runMatcher(w, body, 2, constraint).size(), 1u);
}

TEST(Backjumping, AnInstanceCallbackSettingStatusOneEndsTheMatching) {
    Scoped s({0});
    World w;
    for (int i = 0; i < 4; ++i) w.fact("ep(" + std::to_string(i) + ")");
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("ep(X)", vars);
    MatchContext c = w.context();
    w.cover();
    ORDEREDBODY ordered(body, *w.index, w.extensionSizes.data(), nullptr, w.complete.data(),
                        w.deterministic.data(), true, 1);
    int calls = 0;
    matchBody(ordered, c, STATEMENT_WEAK_CONSTRAINT, true, nullptr, [&] {
        // matchBody works on this same context, so the status set in the second call stops a
        // search that still has two candidates left.
        if (++calls == 2) c.status = MatchStatus::CONSTRAINT_VIOLATED;
    });
    EXPECT_EQ(calls, 2);
}

TEST(PredicateIndex, StatisticsCountDistinctValuesOfTheAskingLiteralsVariables) {
    World w;
    w.fact("es2(a,1)");
    w.fact("es2(a,2)");
    w.fact("es2(b,1)");
    w.finish();
    Variables vars;
    CONJUNCTION open = parseBody("es2(X,Y)", vars);
    EXPECT_EQ(w.index->selectivity(open[0].atom, false, 0, 3), 2.0);
    EXPECT_EQ(w.index->selectivity(open[0].atom, false, 1, 3), 2.0);

    PREDICATEINDEX fresh;
    CONJUNCTION half = parseBody("es2(a,Y)", vars);
    EXPECT_EQ(fresh.selectivity(half[0].atom, false, 1, 3), 2.0);
    EXPECT_EQ(fresh.selectivity(open[0].atom, false, 0, 3), 0.0);  // stays prepared, column 0 uncounted

    // A predicate still growing gets the even-spread estimate base^(1/arity).
    PREDICATEINDEX growing;
    // The estimate is 16^(1/2) = 4; the three stored facts, which would give 2, do not enter into
    // it.
    EXPECT_DOUBLE_EQ(growing.selectivity(open[0].atom, true, 1, 16), 4.0);
    growing.invalidate(open[0].atom.predicate);
    EXPECT_FALSE(growing.isPrepared(open[0].atom.predicate));
}

TEST(PredicateIndex, ValueIndexesCoverAnyColumnInSetOrder) {
    World w;
    for (const char* a : {"ec3(a,x,1)", "ec3(b,y,1)", "ec3(c,x,2)", "ec3(d,x,1)"}) w.fact(a);
    w.finish();
    Variables vars;
    FamilyView& view = w.index->view(parseGround("ec3(a,x,1)").predicate, FAMILY_FACTS, EDB);
    CANDIDATERANGE r = view.withValue(1, parseTerm("x", vars));
    std::vector<std::string> names;
    for (; !r.empty(); ++r.current) names.push_back(CONSTANTS::name((unsigned)r.candidate()[0].value));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_TRUE(view.withValue(2, TERM::integer(7)).empty());
    std::vector<TERM> args = {parseTerm("b", vars), parseTerm("y", vars), TERM::integer(1)};
    EXPECT_TRUE(view.contains(args.data(), 3));
    args[2] = TERM::integer(2);
    // b, y and 2 each occur in their columns, but not in one fact, so the lookup has to match the
    // whole tuple.
    EXPECT_FALSE(view.contains(args.data(), 3));
}

// A view is rebuilt whenever its store's atoms of the predicate changed since
// it was built, also without an invalidation: atoms added after a walk are
// merged into the order, erased ones leave it, merged-away ones are gone.
TEST(PredicateIndex, ViewsFollowTheirStore) {
    auto a = [](int x, int y) {
        return ATOM("vfp", std::vector<TERM>{TERM::integer(x), TERM::integer(y)}, KIND_OPEN);
    };
    // Encodes an atom as x * 10 + y, so (3,2) reads 32; arguments must stay below 10 to remain
    // distinguishable.
    auto firsts = [](CANDIDATERANGE r) {
        std::vector<int> out;
        for (; !r.empty(); ++r.current)
            out.push_back(r.candidate()[0].number() * 10 + r.candidate()[1].number());
        return out;
    };
    ATOMSTORE store, other;
    PREDICATEINDEX index;
    const uint32_t p = a(0, 0).predicate;
    store.add(a(5, 1));
    store.add(a(2, 1));
    EXPECT_EQ(firsts(index.view(p, FAMILY_TRUE, store).all()), (std::vector<int>{21, 51}));
    store.add(a(3, 2));
    store.add(a(1, 1));
    EXPECT_EQ(firsts(index.view(p, FAMILY_TRUE, store).all()), (std::vector<int>{11, 21, 32, 51}));
    EXPECT_EQ(firsts(index.view(p, FAMILY_TRUE, store).withValue(1, TERM::integer(1))),
              (std::vector<int>{11, 21, 51}));
    store.erase(a(2, 1));
    EXPECT_EQ(firsts(index.view(p, FAMILY_TRUE, store).withValue(1, TERM::integer(1))),
              (std::vector<int>{11, 51}));
    other.add(a(4, 4));
    // The merge moves the atoms out of store and in beside (4,4), so the same predicate must now
    // look empty in one view and hold four atoms in the other.
    other.mergeFrom(store, p);
    EXPECT_TRUE(index.view(p, FAMILY_TRUE, store).all().empty());
    EXPECT_EQ(firsts(index.view(p, FAMILY_NEW_TRUE, other).all()), (std::vector<int>{11, 32, 44, 51}));
}

// A join whose order binds the second argument: the candidates of the inner
// literal come from that argument's index, so the join is linear, not quadratic.
TEST(PredicateIndex, JoinsOnANonFirstArgumentUseAnIndex) {
    Scoped s({0});
    World w;
    const int n = 40000;
    for (int i = 0; i < n; ++i) {
        w.fact("ej1(" + std::to_string(i) + "," + std::to_string(i) + ")");
        w.fact("ej2(" + std::to_string(i + 1) + "," + std::to_string(i) + ")");
    }
    w.finish();
    Variables vars;
    CONJUNCTION body = parseBody("ej1(X,Y), ej2(Z,Y)", vars);
    RunOptions o;
    // Each Y has one partner, giving n results. Scanning ej2 for each outer atom would take 40000
    // * 40000, or 1.6 billion, steps. The limit is on processor time, so other load on the machine
    // matters little.
    EXPECT_LT(threadSecondsOf([&] { EXPECT_EQ(runMatcher(w, body, 3, o).size(), (size_t)n); }), 5.0);
}
