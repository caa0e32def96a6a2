/*
 * Pins the literal order inside a conjunction and the exact text of rules, constraints and weak
 * constraints. Small helpers build atoms and bodies from names, and the printed result is compared
 * with a fixed string, so blanks and full stops count too.
 */
#include "model/rule.h"

#include <gtest/gtest.h>

#include <sstream>

#include "test_util.h"

namespace {

ATOM prop(const char* name) {
    return ATOM(name, nullptr, KIND_OPEN);
}
LITERAL pos(const char* name) {
    return LITERAL(prop(name), false);
}
LITERAL neg(const char* name) {
    return LITERAL(prop(name), true);
}

ATOM unary(const char* name, TERM t) {
    return ATOM(name, std::vector<TERM>{t}, KIND_OPEN);
}

// Goes through `add` rather than the vector constructor, so a test may list signs in mixed order
// and still get positives first.
CONJUNCTION body(std::initializer_list<LITERAL> literals) {
    CONJUNCTION b;
    for (const LITERAL& l : literals) b.add(l);
    return b;
}

}  // namespace

TEST(Conjunction, PositivesFirstInInsertionOrder) {
    CONJUNCTION b = body({neg("a"), pos("b"), neg("c"), pos("d")});
    EXPECT_EQ(printed(b), "b, d, not a, not c");
    EXPECT_EQ(b.firstNegative(), 2u);
    EXPECT_EQ(b.positive().size(), 2u);
    EXPECT_EQ(b.negative().size(), 2u);

    // With one sign missing the split sits at an end: 0 without positives, the size without
    // negatives.
    EXPECT_EQ(body({neg("a"), neg("b")}).firstNegative(), 0u);
    EXPECT_EQ(body({pos("a"), pos("b")}).firstNegative(), 2u);
    EXPECT_EQ(printed(body({pos("a"), pos("a")})), "a, a");  // no duplicate test
}

TEST(Conjunction, EraseAndOrderedConstructionKeepTheSplit) {
    CONJUNCTION b = body({neg("a"), pos("b"), neg("c"), pos("d")});
    // Index 0 is the positive b, so the split drops from 2 to 1; index 2 is then "not c", behind
    // the split, which stays.
    b.erase(0);
    EXPECT_EQ(printed(b), "d, not a, not c");
    EXPECT_EQ(b.firstNegative(), 1u);
    b.erase(2);
    EXPECT_EQ(b.firstNegative(), 1u);
    CONJUNCTION copy = b;
    copy.add(pos("e"));
    EXPECT_EQ(printed(copy), "d, e, not a");
    EXPECT_EQ(printed(b), "d, not a");
    CONJUNCTION ordered(std::vector<LITERAL>{pos("x"), neg("y"), neg("z")});
    EXPECT_EQ(ordered.firstNegative(), 1u);
}

// An absent body and an empty one differ in print: "p v q." against "p :- .".
TEST(Rule, PrintedForms) {
    TERM x = TERM::variable(0);
    struct Row {
        RULE rule;
        const char* text;
    } rows[] = {
        {RULE({unary("rp", x), unary("rq", x)}, body({pos("rr0"), neg("rs0")})),
         "rp(_0) v rq(_0) :- rr0, not rs0."},
        {RULE({prop("p"), prop("q")}, std::nullopt), "p v q."},
        {RULE({prop("p")}, CONJUNCTION()), "p :- ."},
        {RULE({}, body({pos("a")})), " :- a."},
    };
    for (const Row& r : rows) EXPECT_EQ(printed(r.rule), r.text);
}

TEST(Rule, ConstraintAndWeakConstraintForms) {
    EXPECT_EQ(printed(CONSTRAINT{body({neg("b"), pos("a")}), false}), ":- a, not b.");
    // Integer weights print divided by 1000 and cut, 2500 as 2, while levels print unscaled.
    struct Row {
        TERM weight, level;
        const char* text;
    } rows[] = {
        {TERM::integer(2500), TERM::integer(1), ":~ a. [2:1]"},
        {TERM::integer(1000), TERM::integer(3), ":~ a. [1:3]"},
        {TERM::variable(0), TERM::variable(1), ":~ a. [_0:_1]"},
        {TERM::constant(0), TERM::integer(2), ":~ a. [:2]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(printed(WEAKCONSTRAINT{body({pos("a")}), false, r.weight, r.level}), r.text);
}
