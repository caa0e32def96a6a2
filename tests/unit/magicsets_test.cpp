// Magic sets on programs parsed from text: the SIPS and its placement test,
// the adorned program, and the rewriting with its refusals.
#include "rewriting/magicsets.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "language/rule_input.h"
#include "model/atomstore.h"
#include "model/rule.h"
#include "model/settings.h"
#include "program_text.h"
#include "rewriting/adornment.h"
#include "test_util.h"

namespace {

template <class T>
std::string joined(const std::vector<T>& items) {
    std::string text;
    for (const T& item : items) text += (text.empty() ? "" : " ") + printed(item);
    return text;
}

// An adorned rule with its body in placement order.
std::string printedAdorned(const AdornedRule& rule) {
    std::string text = printed(rule.head);
    if (rule.body) {
        text += " :-";
        for (size_t i = 0; i < rule.body->size(); ++i) text += (i ? ", " : " ") + printed((*rule.body)[i]);
    }
    return text + ".";
}

BoundSet variables(std::initializer_list<int> numbers) {
    BoundSet bound = 0;
    for (int v : numbers) bound |= BoundSet(1) << v;
    return bound;
}

}  // namespace

// Variables X, Y (0, 1) are bound, Z, W (2, 3) free; e and e0 are EDB, i and
// i0 IDB.
TEST(MagicSetsAdornment, SipsRowsDecideBetweenTwoPlaceableLiterals) {
    struct Case {
        int row;
        const char* current;
        const char* candidate;
        bool takesCandidate;
    } cases[] = {
        {1, "e0", "i(X,Y)", false},      {2, "e(X,Y)", "e0", true},      {3, "i(Z,W)", "i0", false},
        {4, "i0", "i(Z,W)", true},       {5, "i(X,Z)", "e(Z,W)", false}, {6, "e(Z,W)", "i(X,Z)", true},
        {7, "e(X,Z)", "i(X,Y)", false},  {7, "X == Z", "i(X,Y)", false}, {8, "i(X,Z)", "i(X,Y)", true},
        {8, "i(X,Z)", "i(Y,W)", false},  {9, "i(X,Z)", "e(X,W)", true},  {10, "e(Z,W)", "i(Z,W)", false},
        {11, "i(Z,W)", "i(W,Z)", false}, {12, "i(Z,W)", "e(Z,W)", true},
    };
    for (const Case& c : cases) {
        loadProgram(std::string("e(1,1). e0. b(1,1,1,1). i(X,Y) :- e(X,Y). i0 :- e0. h :- b(X,Y,Z,W), ") +
                    c.current + ", " + c.candidate + ".");
        const RULE& rule = IDB.back();
        ASSERT_EQ(rule.body->size(), 3u);
        EXPECT_EQ(sipsTakesCandidate((*rule.body)[1], (*rule.body)[2], variables({0, 1})), c.takesCandidate)
            << "row " << c.row << ": " << c.current << " then " << c.candidate;
    }
}

TEST(MagicSetsAdornment, WhenALiteralCanBeEvaluated) {
    struct Case {
        bool negative;
        const char* literal;
        bool placeable;
    } cases[] = {
        {false, "e(Z,W)", true},     {false, "e0", true},       {true, "e0", true},
        {false, "X == Z", true},     {false, "Z == W", false},  {false, "Z == a", true},
        {false, "X != Y", true},     {false, "X != Z", false},  {false, "X < Y", true},
        {false, "X < Z", false},     {false, "X > Z", false},   {false, "X <= Z", false},
        {false, "X >= Y", true},     {false, "+(Z,W,X)", true}, {false, "+(Z,W,V)", false},
        {false, "*(Z,1,V)", true},   {false, "#int(X)", false}, {false, "#succ(X,Y)", false},
        {true, "e(X,Y)", true},      {true, "e(X,Z)", false},   {true, "X == Z", true},
        {true, "Z == W", false},     {true, "X < Z", false},    {true, "X < Y", true},
        {true, "+(X,Z,W)", true},    {true, "*(Z,W,V)", false}, {true, "#int(X)", true},
        {true, "#succ(X,Z)", false},
    };
    Setting<int> arithmetic(maxint, 10);
    for (const Case& c : cases) {
        // Parsed positive, so that the rule is safe; the sign is set here.
        loadProgram(std::string("e0. b(1,1,1,1,1). h :- b(X,Y,Z,W,V), ") + c.literal + ".");
        const CONJUNCTION& body = *IDB.back().body;
        ASSERT_EQ(body.size(), 2u) << c.literal;
        LITERAL literal = body[1];
        literal.negative = c.negative;
        EXPECT_EQ(canBeEvaluated(literal, variables({0, 1})), c.placeable)
            << (c.negative ? "not " : "") << c.literal;
    }
}

TEST(MagicSetsAdornment, AdornedRulesOfWhatTheQueryReaches) {
    struct Case {
        const char* program;
        const char* adornedQuery;
        const char* adornedRules;
    } cases[] = {
        // The ancestor example: par(X,Z) goes first (both bound, par EDB),
        // binds Z, and anc#bb is not scheduled again.
        {"par(a,b). anc(X,Y) :- par(X,Y). anc(X,Y) :- par(X,Z), anc(Z,Y). anc(a,b)?", "anc#bb(a,b)",
         "anc#bb(_0,_1) :- par(_0,_1). anc#bb(_0,_1) :- par(_0,_2), anc#bb(_2,_1)."},
        // Constants are always bound.
        {"e(1). p(X,Y,Z) :- e(X), e(Y), e(Z). h(X) :- e(X), p(a,Y,c). h(1)?", "h#b(1)",
         "h#b(_0) :- e(_0), p#bfb(a,_1,c). p#bfb(_0,_1,_2) :- e(_0), e(_2), e(_1)."},
        // f(Y,Z) is placed without a bound argument and binds nothing.
        {"e(1). f(1,1). p(X) :- e(X). h(X) :- e(X), f(Y,Z), p(Y). h(1)?", "h#b(1)",
         "h#b(_0) :- e(_0), f(_1,_2), p#f(_1). p#f(_0) :- e(_0)."},
        {"e(1). f(1,1). p(X) :- e(X). h(X) :- e(X), f(X,Y), p(Y). h(1)?", "h#b(1)",
         "h#b(_0) :- e(_0), f(_0,_1), p#b(_1). p#b(_0) :- e(_0)."},
        // Nothing left can be evaluated: the rest in stored order.
        {"e(1). p(X) :- e(X). h(X) :- e(X), not p(Y), #int(Y). h(1)?", "h#b(1)",
         "h#b(_0) :- e(_0), #int(_1), not p#f(_1). p#f(_0) :- e(_0)."},
        // A head without arguments starts with nothing bound; a query atom
        // without arguments enters the query as it is, and keeps its sign.
        {"e(1). p(X) :- e(X). g :- e(X), p(X). s(X) :- e(X). s(1), not g?", "s#b(1), not g",
         "g :- e(_0), p#f(_0). p#f(_0) :- e(_0). s#b(_0) :- e(_0)."},
        // p#b is reached twice and adorned once; a negative IDB literal keeps
        // its sign; rules the query does not reach are left out.
        {"e(1). p(X) :- e(X). q(X) :- e(X), p(X). h(X) :- e(X), p(X), not q(X). z(X) :- e(X). "
         "h(1)?",
         "h#b(1)", "h#b(_0) :- e(_0), p#b(_0), not q#b(_0). q#b(_0) :- e(_0), p#b(_0). p#b(_0) :- e(_0)."},
        // A rule without body keeps having none; EDB and undefined query
        // literals are left out of the adorned query.
        {"e(1). p(1,2). p(X,Y) :- e(X), e(Y). p(1,2), u?", "p#bb(1,2)",
         "p#bb(1,2). p#bb(_0,_1) :- e(_0), e(_1)."},
    };
    Setting<int> arithmetic(maxint, 10);
    for (const Case& c : cases) {
        loadProgram(c.program);
        const std::string rulesBefore = joined(IDB);
        const std::string queryBefore = printed(*query);
        CONJUNCTION adornedQuery;
        std::vector<AdornedRule> adorned = buildAdornedProgram(adornedQuery);
        EXPECT_EQ(printed(adornedQuery), c.adornedQuery) << c.program;
        std::string rules;
        for (const AdornedRule& rule : adorned) rules += (rules.empty() ? "" : " ") + printedAdorned(rule);
        EXPECT_EQ(rules, c.adornedRules) << c.program;
        EXPECT_EQ(joined(IDB), rulesBefore);
        EXPECT_EQ(printed(*query), queryBefore);
    }
}

TEST(MagicSetsAdornment, AdornedAndMagicAtoms) {
    loadProgram("e(1). p(X,Y,Z) :- e(X), e(Y), e(Z).");
    LITERAL literal(
        ATOM::fromPredicate((uint32_t)PREDICATES::find("p"), {TERM::variable(0), c("k"), TERM::variable(2)}),
        true);
    ATOM adorned = makeAdornedAtom(literal, "fbb");
    EXPECT_EQ(printed(adorned), "p#fbb(_0,k,_2)");
    EXPECT_EQ(adornmentOf(adorned), "fbb");
    EXPECT_EQ(stripAdornment(adorned.name()), "p");
    ATOM magic = makeMagicAtom(adorned);
    EXPECT_EQ(printed(magic), "_p#fbb(k,_2)");
    EXPECT_EQ(PREDICATES::kind(magic.predicate), KIND_IDB);
    // Answers never show them.
    EXPECT_TRUE(PREDICATES::isInternal(magic.predicate));
    EXPECT_TRUE(PREDICATES::isInternal(adorned.predicate));
    BoundSet bound = 0;
    collectBoundVariables(adorned, bound);
    EXPECT_EQ(bound, variables({2}));
}

TEST(MagicSetsRewriting, ReplacesTheRulesByQueryMagicSeedAndModifiedRules) {
    struct Case {
        const char* program;
        const char* rules;
    } cases[] = {
        {"par(a,b). anc(X,Y) :- par(X,Y). anc(X,Y) :- par(X,Z), anc(Z,Y). anc(a,b)?",
         "anc(a,b) :- anc#bb(a,b). _anc#bb(_2,_1) :- _anc#bb(_0,_1), par(_0,_2). _anc#bb(a,b). "
         "anc#bb(_0,_1) :- _anc#bb(_0,_1), par(_0,_1). "
         "anc#bb(_0,_1) :- _anc#bb(_0,_1), par(_0,_2), anc#bb(_2,_1)."},
        // A rule without body reached with a bound argument: its magic atom
        // becomes its body. An all-free adornment gives no magic atom.
        {"e(1). p(1). p(X) :- e(X). h(X) :- e(X), r(Y). r(Y) :- e(Y). p(1), h(1)?",
         "p(1) :- p#b(1). h(1) :- h#b(1). _p#b(1). _h#b(1). h#b(_0) :- _h#b(_0), e(_0), r#f(_1). "
         "r#f(_0) :- e(_0). p#b(1) :- _p#b(1). p#b(_0) :- _p#b(_0), e(_0)."},
        // not q(X,Y), with two bound arguments, is placed before s(X,Z): it
        // stands in the magic rule of s, after the positive literals.
        {"e(1,2). q(X,Y) :- e(X,Y). s(X,Z) :- e(X,Z). h(X,Y) :- e(X,Y), s(X,Z), not q(X,Y). "
         "h(1,2)?",
         "h(1,2) :- h#bb(1,2). _q#bb(_0,_1) :- _h#bb(_0,_1), e(_0,_1). "
         "_s#bf(_0) :- _h#bb(_0,_1), e(_0,_1), not q#bb(_0,_1). _h#bb(1,2). "
         "h#bb(_0,_1) :- _h#bb(_0,_1), e(_0,_1), s#bf(_0,_2), not q#bb(_0,_1). "
         "s#bf(_0,_1) :- _s#bf(_0), e(_0,_1). q#bb(_0,_1) :- _q#bb(_0,_1), e(_0,_1)."},
        // A body literal equal to the head asks for nothing new.
        {"e(1). p(X) :- e(X). p(X) :- p(X), e(X). p(1)?",
         "p(1) :- p#b(1). _p#b(1). p#b(_0) :- _p#b(_0), e(_0). p#b(_0) :- _p#b(_0), e(_0), "
         "p#b(_0)."},
    };
    for (const Case& c : cases) {
        loadProgram(c.program);
        testing::internal::CaptureStderr();
        magicSetsRewriting();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(joined(IDB), c.rules) << c.program;
    }
}

TEST(MagicSetsRewriting, RefusalsLeaveTheProgramAsItIs) {
    struct Case {
        const char* program;
        const char* messages;
    } cases[] = {
        {"e(1). a :- e(1). a?", "The query must have at least one not propositional IDB atom.\n"},
        {"e(1). p(X) :- e(X). :- p(2). p(1)?", "Magic Sets for constraints are not yet implemented.\n"},
        {"e(1). p(X) :- e(X). :~ p(1). [1:1] p(1)?",
         "Magic Sets for weak constraints are not yet implemented.\n"},
        {"e(1). p(X) :- e(X), #count{Y : e(Y)} > 0. p(1)?",
         "Magic Sets for aggregates are not yet implemented.\n"},
        {"e(1). p(X) :- e(X), not q(X). q(X) :- e(X), not p(X). p(1)?",
         "Magic Sets for unstratified programs are not yet implemented.\n"},
        {"e(1). p(X) :- e(X). a :- not a. p(1)?",
         "Magic Sets for unstratified programs are not yet implemented.\n"},
        // The disjunctive refusal ends the tests at once.
        {"e(1). a :- e(1). p(X) v q(X) :- e(X). :- a. a?",
         "The query must have at least one not propositional IDB atom.\n"
         "Magic Sets for constraints are not yet implemented.\n"
         "Magic Sets for disjunctive programs are not yet implemented.\n"},
        {"e(1). p(X) v q(X) :- e(X). p(X) :- q(X), not p(X). p(1)?",
         "Magic Sets for disjunctive programs are not yet implemented.\n"},
    };
    for (const Case& c : cases) {
        loadProgram(c.program);
        const std::string before = joined(IDB);
        testing::internal::CaptureStderr();
        magicSetsRewriting();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string(c.messages) + "It is not possible to apply the Magic Sets optimization.\n")
            << c.program;
        EXPECT_EQ(joined(IDB), before);
    }
}
