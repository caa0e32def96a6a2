/*
 * Checks atoms as predicate plus arguments: how they print, how they are ordered, and what
 * constructing one does to the shared predicate table. That table outlives each test and records
 * kind and arity at first use, so the tests use separate predicate names and the order in which
 * atoms are built matters. Later tests cover hiding the object argument, changing arguments in
 * place, and the deep copying of aggregate atoms.
 */
#include "model/atom.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/aggregate.h"
#include "test_util.h"

namespace {

// Captures the form that drops the first argument when the predicate has a complement.
std::string withoutObject(const ATOM& a) {
    std::ostringstream s;
    a.printWithoutObject(s);
    return s.str();
}

}  // namespace

TEST(Atom, PrintedForms) {
    // The two rf rows differ only in a null against an empty argument list; neither may print
    // parentheses.
    struct Row {
        ATOM atom;
        const char* text;
    } rows[] = {
        {ATOM("pf", std::vector<TERM>{c("a"), TERM::variable(0), n(12)}, KIND_OPEN), "pf(a,_0,12)"},
        {ATOM("-qf", std::vector<TERM>{c("b")}, KIND_OPEN), "-qf(b)"},
        {ATOM("rf", nullptr, KIND_OPEN), "rf"},
        {ATOM("rf", std::vector<TERM>{}, KIND_OPEN), "rf"},
        {ATOM("sf", std::vector<TERM>{c("\"a b\""), TERM::null()}, KIND_OPEN), "sf(\"a b\",NullConst)"},
    };
    for (const Row& r : rows) EXPECT_EQ(printed(r.atom), r.text);
    EXPECT_EQ(printed(LITERAL(rows[0].atom, true)), "not pf(a,_0,12)");
}

TEST(Atom, NullAndEmptyArgumentsAreEqual) {
    // The same atom can be built either way, so comparison has to treat a missing list as one of
    // length zero.
    ATOM a("nulle", nullptr, KIND_OPEN), b("nulle", std::vector<TERM>{}, KIND_OPEN);
    EXPECT_EQ(ATOM::compare(a, b), 0);
}

TEST(Atom, Order) {
    // Constants and integers are interned against their natural order on purpose, so the rows can
    // tell ordering by table number from ordering by name or value.
    TERM second = c("ordB"), first = c("ordA");  // ordB interned first
    TERM ten = n(1010), nine = n(1009);          // 1010 interned first
    // Atoms of several arities of one predicate, so the lookup skips the arity check.
    auto atom = [](std::vector<TERM> args) { return ATOM("ordp", args, KIND_UNCHECKED); };
    // The count of arguments outranks their contents: {ten} precedes {second, first} although an
    // integer sorts after a constant. In the last row the first arguments tie, so the second
    // position decides.
    struct Row {
        std::vector<TERM> smaller, greater;
    } rows[] = {
        {{second}, {first}},             // constants in interning order
        {{nine}, {ten}},                 // integers by value
        {{TERM::variable(3)}, {first}},  // variables before constants
        {{first}, {n(1)}},               // constants before integers
        {{ten}, {second, first}},        // fewer arguments first
        {{first, second}, {first, first}},
    };
    for (const Row& r : rows) {
        ATOM a = atom(r.smaller), b = atom(r.greater);
        EXPECT_LT(ATOM::compare(a, b), 0) << printed(a) << " " << printed(b);
        EXPECT_GT(ATOM::compare(b, a), 0) << printed(a) << " " << printed(b);
    }
    EXPECT_EQ(ATOM::compare(atom({first}), atom({first})), 0);
    // Registered after ordp, so its predicate number is the higher one.
    ATOM other("ordq", std::vector<TERM>{first}, KIND_OPEN);
    EXPECT_LT(ATOM::compare(atom({first}), other), 0);  // predicate number first
}

TEST(AtomDeathTest, ArityClashEndsTheRun) {
    // This first use records arity 1, which the two-argument atom in the child process then
    // contradicts.
    ATOM first("clash", std::vector<TERM>{c("a")}, KIND_OPEN);
    EXPECT_EXIT(ATOM("clash", std::vector<TERM>{c("a"), c("b")}, KIND_OPEN), testing::ExitedWithCode(1),
                "^clash, first used with arity 1, now seen with arity 2\\.\n$");
}

TEST(AtomDeathTest, KindClashIsAnInternalError) {
    ATOM edb("kindclash", nullptr, KIND_EDB);
    // Exit code 99 separates an internal error from the code 1 of an arity clash.
    EXPECT_EXIT(ATOM("kindclash", nullptr, KIND_BUILTIN), testing::ExitedWithCode(99), "ATOM constructor");
}

TEST(Atom, UncheckedLookupNeverFails) {
    ATOM two("unchk", std::vector<TERM>{c("a"), c("b")}, KIND_IDB);
    // The unchecked lookup finds the same predicate and leaves the recorded arity at 2, despite
    // the missing arguments and the different kind.
    ATOM zero("unchk", nullptr, KIND_UNCHECKED);
    EXPECT_EQ(zero.predicate, two.predicate);
    EXPECT_EQ(PREDICATES::arity(two.predicate), 2u);
}

TEST(Atom, ObjectArgumentIsHiddenWhenTheComplementExists) {
    ATOM plain("objp", std::vector<TERM>{c("o1"), c("a")}, KIND_OPEN);
    EXPECT_FALSE(plain.hasComplement());
    EXPECT_EQ(withoutObject(plain), "objp(o1,a)");
    // Building the complement changes how the existing `plain` prints, without touching that atom:
    // the lookup happens at print time.
    ATOM negated("-objp", std::vector<TERM>{c("o1")}, KIND_UNCHECKED);
    EXPECT_TRUE(plain.hasComplement());
    EXPECT_TRUE(negated.hasComplement());
    EXPECT_EQ(withoutObject(plain), "objp(a)");
    // Its sole argument is the hidden one, so the parentheses vanish too.
    EXPECT_EQ(withoutObject(negated), "-objp");
    // Nothing to hide: an atom without arguments must not have a first one read.
    EXPECT_EQ(withoutObject(ATOM("objp", nullptr, KIND_UNCHECKED)), "objp");
}

TEST(Atom, PrependArgumentRaisesTheRecordedArity) {
    ATOM a("prep", std::vector<TERM>{c("a")}, KIND_OPEN);
    // The atom and the predicate's recorded arity change together, from 1 to 2; otherwise later
    // checked atoms with the new count would clash.
    a.prependArgument(c("o"));
    EXPECT_EQ(printed(a), "prep(o,a)");
    EXPECT_EQ(PREDICATES::arity(a.predicate), 2u);
    // A second atom of the same predicate, still with the old argument count,
    // leaves the already raised arity alone.
    ATOM b = ATOM::fromPredicate(a.predicate, {c("b")});
    b.prependArgument(c("o"));
    EXPECT_EQ(PREDICATES::arity(a.predicate), 2u);
    ATOM none("prepnone", nullptr, KIND_OPEN);
    // Prepending must also work from a null argument list.
    none.prependArgument(c("o"));
    EXPECT_EQ(printed(none), "prepnone(o)");
    EXPECT_EQ(PREDICATES::arity(none.predicate), 1u);
}

TEST(Atom, AssignKnownPredicateAtom) {
    ATOM known("knownp", std::vector<TERM>{c("a")}, KIND_OPEN);
    ATOM target = known;
    std::vector<TERM> args{c("x"), c("y")};
    // An unknown name returns false and leaves the target as it was, so the caller can keep using
    // the old atom.
    EXPECT_FALSE(assignKnownPredicateAtom("neverregistered", &args, target));
    EXPECT_EQ(printed(target), "knownp(a)");
    EXPECT_TRUE(assignKnownPredicateAtom("knownp", &args, target));
    EXPECT_EQ(printed(target), "knownp(x,y)");
    EXPECT_EQ(PREDICATES::arity(known.predicate), 1u);  // no arity check, no change
}

TEST(Atom, AggregateCopiesAreDeep) {
    AGGREGATEATOM g;
    g.function = AGGREGATEFUNCTION::create(AGGREGATE_COUNT);
    g.lowerGuard = n(1);
    g.upperGuard = n(3);
    ATOM original("#count", std::move(g));
    ATOM copy = original;
    // With a shared function, the write below would reach both atoms and the next check would
    // fail.
    ASSERT_NE(copy.aggregate->function.get(), original.aggregate->function.get());
    copy.aggregate->func().lower = 7;
    EXPECT_EQ(original.aggregate->func().lower, 0);
    // The function's lower bound takes part in comparison, 7 against 0; assigning the original
    // back restores equality.
    EXPECT_NE(ATOM::compare(original, copy), 0);
    copy = original;
    EXPECT_EQ(ATOM::compare(original, copy), 0);
    // A null source removes the aggregate part, turning the atom into an ordinary one.
    ATOM::copyAggregate(copy, nullptr);
    EXPECT_FALSE(copy.isAggregate());
}
