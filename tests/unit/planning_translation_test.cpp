// The rule texts the planning translation writes: every statement form, the
// requirements taken over from declarations, the costs of actions, the bounds
// on actions per step and the cycle test of executability conditions.
#include "frontends/planning/translation.h"
#include "planning_fixture.h"

namespace {

// Takes a plan through parsing, addRequirements() and writeRule(), and returns the texts in the
// order of planRules, so an extra or reordered rule fails a comparison too.
class PlanTranslation : public PlanningTest {
  protected:
    // The rule text of every statement read, after its requirements.
    std::vector<std::string> rulesOf(const std::string& plan) {
        reset();
        EXPECT_EQ(parsePlan(plan), 0) << plan << errors;
        std::vector<std::string> texts;
        for (PLANSTATEMENT& statement : planRules) {
            // The requirements go into the statement itself, so this must run before writeRule(),
            // and the loop needs a reference instead of a copy.
            statement.addRequirements();
            std::string text;
            EXPECT_TRUE(statement.writeRule(text)) << plan;
            texts.push_back(text);
        }
        return texts;
    }
};

// X passes from a literal into its requirements, while Y occurs only there and needs a name of its
// own: h(c) yields d(c) and r(c,Y_hc).
const char* const DOMAIN =
    "fluents: f. g. h(X) requires d(X), r(X,Y). k(X,Z) requires r(X,Y).\n"
    "actions: a. b(X) requires d(X), r(X,Y).\n";

}  // namespace

// T$ is the earlier step and T$1 the later one: in "caused f if g after a" f and g get T$1, a gets
// T$, and $nexttime links them. With no after-part the body ends in $time(T$1), or
// $actiontime(T$1) for executable; under initially the time is 0. The undeclared p gets no time.
// Forbidding rules have an empty head, or $abs where an action stands at T$.
TEST_F(PlanTranslation, StatementForms) {
    struct Case {
        const char* statement;
        const char* text;
    } cases[] = {
        {"always: caused f if g after a.", "f(T$1) :- g(T$1), a(T$), $nexttime(T$,T$1)."},
        {"initially: caused f.", "f(0) :- $time(0)."},
        {"always: total f if p.", "f(T$1) v -f(T$1) :- p, $time(T$1)."},
        {"always: executable a if f.", "a(T$1) v -a(T$1) :- f(T$1), $actiontime(T$1)."},
        {"always: caused false if f, not g.", " :- f(T$1),not g(T$1), $time(T$1)."},
        {"always: nonexecutable a if f.", "$abs :- f(T$),a(T$), $nexttime(T$,T$1)."},
        {"initially: caused f if g, p(1).", "f(0) :- g(0),p(1), $time(0)."},
        {"initially: -g.", "-g(0) :- $time(0)."},
        {"always: executable -a.", "-a(T$1) v a(T$1) :- $actiontime(T$1)."},
        {"always: forbidden f after not g.", " :- f(T$1), not g(T$), $nexttime(T$,T$1)."},
        {"always: caused false after a.", "$abs :- a(T$), $nexttime(T$,T$1)."},
        {"always: caused f if X < 3, p(X).", "f(T$1) :- <(X,3),p(X), $time(T$1)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rulesOf(std::string("fluents: f. g. actions: a. ") + c.statement),
                  std::vector<std::string>{c.text})
            << c.statement;
}

// In mode 2 the statement that has the head $abs in StatementForms gets an empty head, with the
// same body.
TEST_F(PlanTranslation, OptimisticPlansForbidInsteadOfDerivingAbs) {
    Setting<int> optimistic(planningMode, 2);
    EXPECT_EQ(rulesOf("fluents: f. actions: a. always: nonexecutable a if f."),
              std::vector<std::string>{" :- f(T$),a(T$), $nexttime(T$,T$1)."});
}

// Two statements give four rules, as each declared fluent puts a disjunction for time 0 ahead of
// them. The condition g turns into not -g(T$1) under the head f but stays g(T$1) in the
// constraint.
TEST_F(PlanTranslation, LanguageCComplementsConditionsOfRulesWithHead) {
    Setting<FrontEndState> c(frontEndState, FRONTEND_PLAN_C);
    Setting<int> plain(planningMode, 0);
    EXPECT_EQ(rulesOf("fluents: f. g. always: caused f if g. caused false if g."),
              (std::vector<std::string>{"f(0) v -f(0) :- $time(0).", "g(0) v -g(0) :- $time(0).",
                                        "f(T$1) :- not -g(T$1), $time(T$1).", " :- g(T$1), $time(T$1)."}));
}

// The causation rules parse; it is writeRule() that rejects them by returning false, with or
// without a head. The loop therefore bypasses rulesOf(), which expects true.
TEST_F(PlanTranslation, ActionsInTheIfPartOfCausationRules) {
    for (const char* statement : {"always: caused f if a.", "always: caused false if f, a."}) {
        reset();
        ASSERT_EQ(parsePlan(std::string("fluents: f. actions: a. ") + statement), 0) << errors;
        std::string text;
        EXPECT_FALSE(planRules[0].writeRule(text)) << statement;
    }
    EXPECT_EQ(rulesOf("fluents: f. actions: a. b. always: executable a if b."),
              std::vector<std::string>{"a(T$1) v -a(T$1) :- b(T$1), $actiontime(T$1)."});
}

// A local variable is named after its literal, with predicate and arguments run together: Y of
// h(c) becomes Y_hc. Separate names keep the requirements of two literals from being joined
// through one Y. Repeated requirements stay: with h(c) as head and under "not", d(c) and r(c,Y_hc)
// are written twice.
TEST_F(PlanTranslation, RequirementsOfTheUsedLiterals) {
    struct Case {
        const char* statement;
        const char* text;
    } cases[] = {
        // The head takes its requirements; Y is local to the requires list.
        {"caused h(c).", "h(c,T$1) :- d(c),r(c,Y_hc), $time(T$1)."},
        // A fluent under "not" takes them, a positive one does not.
        {"caused f if not h(c), h(e).", "f(T$1) :- not h(c,T$1),h(e,T$1),d(c),r(c,Y_hc), $time(T$1)."},
        // An action under "not" in the after-part takes them, a positive one not.
        {"caused f after b(c), not b(e).",
         "f(T$1) :- d(e),r(e,Y_be), b(c,T$),not b(e,T$), $nexttime(T$,T$1)."},
        // One literal keeps one name.
        {"caused h(c) if not h(c).", "h(c,T$1) :- not h(c,T$1),d(c),r(c,Y_hc),d(c),r(c,Y_hc), $time(T$1)."},
        // A name already in the statement, and two literals whose texts run
        // together alike, get numbered names.
        {"caused h(c) if q(Y_hc).", "h(c,T$1) :- q(Y_hc),d(c),r(c,Y_hc_1), $time(T$1)."},
        {"caused false if not k(a,bc), not k(ab,c).",
         " :- not k(a,bc,T$1),not k(ab,c,T$1),r(a,Y_kabc),r(ab,Y_kabc_1), $time(T$1)."},
        // Variables of the statement pass into the requirements.
        {"executable b(X) if h(X).", "b(X,T$1) v -b(X,T$1) :- h(X,T$1),d(X),r(X,Y_bX), $actiontime(T$1)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rulesOf(std::string(DOMAIN) + "always: " + c.statement), std::vector<std::string>{c.text})
            << c.statement;
}

// The positive h(c) brings d(c) along here, unlike in RequirementsOfTheUsedLiterals. The
// disjunctions for time 0 come first, hence back().
TEST_F(PlanTranslation, LanguageCTakesRequirementsOfEveryFluentCondition) {
    Setting<FrontEndState> c(frontEndState, FRONTEND_PLAN_C);
    Setting<int> plain(planningMode, 0);
    std::vector<std::string> texts = rulesOf("fluents: f. h(X) requires d(X). always: caused f if h(c).");
    EXPECT_EQ(texts.back(), "f(T$1) :- not -h(c,T$1),d(c), $time(T$1).");
}

// The cost atom holds the action's arguments, T$, the level if there is one, then the cost: C:L
// gives (T$,L,C) but the weight [C:L]. A variable cost or level adds a test such as 0 < C. The
// word time becomes T$1 and brings $nexttime into the rule.
TEST_F(PlanTranslation, CostsOfActions) {
    struct Case {
        const char* declarations;
        const char* weakConstraint;
        const char* rule;
    } cases[] = {
        {"actions: move(B,L) requires block(B) costs 1.", ":~ $costs_move(B,L,T$,1). [1:1]",
         "$costs_move(B,L,T$,1) :- move(B,L,T$), block(B)."},
        {"actions: move(B,L) costs time.", ":~ $costs_move(B,L,T$,T$1), 0 < T$1. [T$1:1]",
         "$costs_move(B,L,T$,T$1) :- move(B,L,T$), $nexttime(T$,T$1)."},
        {"actions: a costs C:L where c(C,L).", ":~ $costs_a(T$,L,C), 0 < C, 0 < L. [C:L]",
         "$costs_a(T$,L,C) :- a(T$), c(C,L)."},
        {"actions: a costs 3 where d(time), not e.", ":~ $costs_a(T$,3). [3:1]",
         "$costs_a(T$,3) :- a(T$), d(T$1),not e, $nexttime(T$,T$1)."},
        {"fluents: f(X). actions: a(X) requires f(X), -f(c) costs 1 where not b, p(X).",
         ":~ $costs_a(X,T$,1). [1:1]", "$costs_a(X,T$,1) :- a(X,T$), f(X,T$),-f(c,T$), not b(T$),p(X)."},
        {"actions: -a costs 2.", ":~ $costs_a(T$,2). [2:1]", "$costs_a(T$,2) :- -a(T$)."},
    };
    for (const Case& c : cases) {
        reset();
        ASSERT_EQ(parsePlan(std::string("actions: b. ") + c.declarations), 0) << c.declarations << errors;
        const CostTexts texts = costTexts(planDeclarations.back());
        EXPECT_EQ(texts.weakConstraint, c.weakConstraint) << c.declarations;
        EXPECT_EQ(texts.rule, c.rule) << c.declarations;
    }
}

// Because b names level 3, the atom of a gets a level place too: $costs_a(T$,1,1), with level 1
// before cost 1, instead of $costs_a(T$,1).
TEST_F(PlanTranslation, LevelsOfOneDeclarationReachEveryCostAtom) {
    ASSERT_EQ(parsePlan("actions: a costs 1. b costs 2:3."), 0) << errors;
    EXPECT_EQ(costTexts(planDeclarations[0]).weakConstraint, ":~ $costs_a(T$,1,1). [1:1]");
    EXPECT_EQ(costTexts(planDeclarations[1]).rule, "$costs_b(T$,3,2) :- b(T$).");
}

// wait has no arguments, so its projection is filled with 0 up to the two places of move, and a
// single #count covers both actions.
TEST_F(PlanTranslation, CountingActionsPerStep) {
    ASSERT_EQ(parsePlan("actions: move(B,L). wait."), 0);
    EXPECT_EQ(actionCountText(1, 2),
              "$proj_action(move,X1,X2,T) :- move(X1,X2,T).\n"
              "$proj_action(wait,0,0,T) :- wait(T).\n"
              ":-$actiontime(T), not 1 <= #count{A,X1,X2:$proj_action(A,X1,X2,T)}<= 2.\n");
    // An upper bound of 0 means no bound. The projection rules have a blank after their ":-", so
    // the search for ":-$" finds the constraint.
    const std::string unbounded = actionCountText(2, 0);
    EXPECT_EQ(unbounded.substr(unbounded.find(":-$")),
              ":-$actiontime(T), not 2 <= #count{A,X1,X2:$proj_action(A,X1,X2,T)}.\n");
}

// The number picks an action, which is paired with itself and with later ones, so no pair is
// written twice. Two different move atoms differ in some argument, hence one != rule per place;
// wait has no arguments and gets none.
TEST_F(PlanTranslation, NoConcurrency) {
    ASSERT_EQ(parsePlan("actions: move(B,L). wait. put(X)."), 0);
    EXPECT_EQ(noConcurrencyText(0),
              ":- move(X4,X2,T), move(X3,X1,T), X4!= X3.\n"
              ":- move(X4,X2,T), move(X3,X1,T), X2!= X1.\n"
              ":- move(X4,X2,T), wait(T).\n"
              ":- move(X4,X2,T), put(X5, T).\n");
    EXPECT_EQ(noConcurrencyText(1), ":- wait(T), put(X1, T).\n");
    EXPECT_EQ(noConcurrencyText(2), ":- put(X2,T), put(X1,T), X2!= X1.\n");
}

// A positive action in the if-part links two actions; "not b" and the fluent f do not. In the last
// case a and c both lead to b, which leads nowhere, so nothing is cyclic.
TEST_F(PlanTranslation, ExecutabilityCycles) {
    struct Case {
        const char* statements;
        bool cyclic;
    } cases[] = {
        {"executable a if b. executable b if a.", true},
        {"executable a if a.", true},
        {"executable a if b. executable b if c. executable c if a.", true},
        {"executable a if f. executable b if a.", false},
        {"executable a if not b. executable b if a.", false},
        {"executable a if b, f. executable c if b.", false},
    };
    for (const Case& c : cases) {
        reset();
        ASSERT_EQ(parsePlan(std::string("fluents: f. actions: a. b. c. always: ") + c.statements), 0)
            << errors;
        EXPECT_EQ(executableCycle(), c.cyclic) << c.statements;
    }
}
