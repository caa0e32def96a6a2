// Basic rewriting and projection rewriting on programs parsed from text.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "language/rule_input.h"
#include "model/atomstore.h"
#include "model/rule.h"
#include "model/settings.h"
#include "program_text.h"
#include "rewriting/basic.h"
#include "rewriting/projection.h"
#include "test_util.h"

namespace {

// The rules, then " | ", then the constraints, each followed by a blank.
std::string printProgram() {
    std::ostringstream out;
    for (const RULE& rule : IDB) out << rule << " ";
    out << "|";
    for (const CONSTRAINT& constraint : constraints) out << " " << constraint;
    return out.str();
}

// Restores -ORb and -ORdr after a case.
struct OptionGuard {
    Setting<bool> orb{ORb, ORb}, ordr{ORdr, ORdr};
};

}  // namespace

TEST(BasicRewriting, SimplifiesByPredicateKinds) {
    struct Case {
        const char* program;
        bool orb, ordr;
        const char* expected;
    } cases[] = {
        // p and q are undefined, r and s have facts.
        {"a(X) :- r(X), not p(X). r(1).", true, true, "a(_0) :- r(_0). |"},
        {"a v b :- not p.", true, true, "a v b. |"},
        {"a(X) v b(X) :- r(X), not a(X). r(1).", true, true, "b(_0) :- r(_0), not a(_0). |"},
        {"a(X) :- r(X), not a(X). r(1).", true, true, "| :- r(_0), not a(_0)."},
        {"a(X) :- r(X), q(X). r(1).", true, true, "|"},
        {":- s(X), q(X). s(1).", true, true, "|"},
        {":- s(X), not p(X). s(1).", true, true, "| :- s(_0)."},
        // Headless rules become constraints after the existing ones.
        {":- s. a :- r, not a. r. s.", true, true, "| :- s. :- r, not a."},
        // Deleting a's only rule leaves a defined for the rest of the pass.
        {"a :- q. b :- r, not a. r.", true, true, "b :- r, not a. |"},
        // Without -ORdr positive undefined literals stay.
        {"a(X) :- r(X), q(X), not p(X). r(1).", true, false, "a(_0) :- r(_0), q(_0). |"},
        {"a :- r, not a. r.", true, false, "| :- r, not a."},
        // Without -ORb nothing changes, whatever -ORdr says.
        {"a(X) :- r(X), q(X), not p(X). r(1).", false, true, "a(_0) :- r(_0), q(_0), not p(_0). |"},
        {"a :- r, not a. :- not p. r.", false, true, "a :- r, not a. | :- not p."},
    };
    OptionGuard guard;
    for (const Case& c : cases) {
        loadProgram(c.program);
        ORb = c.orb;
        ORdr = c.ordr;
        rewriteBasic(IDB, constraints, weakConstraints);
        EXPECT_EQ(printProgram(), c.expected) << c.program;
    }
}

TEST(BasicRewriting, KeepsTheKindOfAPredicateWhoseRulesAreGone) {
    loadProgram("a(X) :- r(X), not a(X). r(1).");
    rewriteBasic(IDB, constraints, weakConstraints);
    EXPECT_EQ(PREDICATES::kind((unsigned)PREDICATES::find("a")), KIND_IDB);
}

TEST(BasicRewriting, ReportsPositiveBuiltinsAndAnyAggregates) {
    struct Case {
        const char* program;
        bool builtins, aggregates;
    } cases[] = {
        {"a(X) :- r(X), X > 1. r(1).", true, false},
        // A deletion keeps what the literals before it reported.
        {"a(X) :- r(X), X > 1, q(X). r(1).", true, false},
        {"a(X) :- r(X), q(X), X > 1. r(1).", false, false},
        {"a :- #count{X : r(X)} > 1. r(1).", false, true},
        {"a :- r(1), not #count{X : r(X)} > 1. r(1).", false, true},
        {":~ r(X), X > 1. [1:1] r(1).", true, false},
        // The model generator needs to know of every aggregate it will meet,
        // so a negated one in a weak constraint counts too.
        {":~ r(1), not #count{X : r(X)} > 1. [1:1] r(1).", false, true},
        {"a :- r(1). r(1).", false, false},
    };
    for (const Case& c : cases) {
        loadProgram(c.program);
        BasicRewritingReport report = rewriteBasic(IDB, constraints, weakConstraints);
        EXPECT_EQ(report.usesBuiltins, c.builtins) << c.program;
        EXPECT_EQ(report.usesAggregates, c.aggregates) << c.program;
    }
}

TEST(BasicRewriting, WeakConstraintsStayAsTheyAre) {
    loadProgram(":~ not p. [1:1]");
    rewriteBasic(IDB, constraints, weakConstraints);
    ASSERT_EQ(weakConstraints.size(), 1u);
    EXPECT_EQ((std::ostringstream() << weakConstraints[0]).str(), ":~ not p. [1:1]");
}

TEST(BasicRewriting, AConstraintLeftWithoutBodyIsReportedAsAlwaysViolated) {
    loadProgram(":- not p. :- q.");
    EXPECT_TRUE(rewriteBasic(IDB, constraints, weakConstraints).alwaysViolated);
    loadProgram(":- not p, q.");
    EXPECT_FALSE(rewriteBasic(IDB, constraints, weakConstraints).alwaysViolated);
}

TEST(ProjectionRewriting, ProjectsSingleVariablesAndFoldsBuiltins) {
    struct Case {
        const char* program;
        const char* expected;
        bool used;
    } cases[] = {
        {"h(X) :- p(X,Y), q(X).", "h(_0) :- \"_p,2\"(_0), q(_0). \"_p,2\"(_0) :- p(_0,_1). |", true},
        {":- p(X,Y,a), q(X).", "\"_p,2,[3=a]\"(_0) :- p(_0,_1,a). | :- \"_p,2,[3=a]\"(_0), q(_0).", true},
        {"h(X) :- p(X,X,Y), q(X).",
         "h(_0) :- \"_p,[2=1],3\"(_0,_0), q(_0). \"_p,[2=1],3\"(_0,_0) :- p(_0,_0,_1). |", true},
        {"h(X) :- p(X,Y,Y), q(X).", "h(_0) :- \"_p,2,3=2\"(_0), q(_0). \"_p,2,3=2\"(_0) :- p(_0,_1,_1). |",
         true},
        {"h(X) :- p(X,Y,Z), q(X).", "h(_0) :- \"_p,2,3\"(_0), q(_0). \"_p,2,3\"(_0) :- p(_0,_1,_2). |", true},
        // The literal stands before the folded built-ins, so that the
        // auxiliary body can be grounded in its stored order.
        {"h(X) :- p(X,Y), X > 2, q(X).",
         "h(_0) :- \"_p,2>,1,[2=int[2]]\"(_0), q(_0). \"_p,2>,1,[2=int[2]]\"(_0) :- p(_0,_1), >(_0,2). "
         "|",
         true},
        {"h(X,Y) :- p(X,Y), X > 2, q(Y).",
         "h(_0,_1) :- \"_p>,1,[2=int[2]]\"(_0,_1), q(_1). \"_p>,1,[2=int[2]]\"(_0,_1) :- p(_0,_1), "
         ">(_0,2). |",
         true},
        {"h(X) :- p(X,a), X < 5, q(X).",
         "h(_0) :- \"_p,[2=a]<,1,[2=int[5]]\"(_0,a), \"_q<,1,[2=int[5]]\"(_0). "
         "\"_p,[2=a]<,1,[2=int[5]]\"(_0,a) :- p(_0,a), <(_0,5). \"_q<,1,[2=int[5]]\"(_0) :- q(_0), "
         "<(_0,5). |",
         true},
        // Identical projections share one auxiliary predicate and rule.
        {"h(X) :- p(X,Y), q(X,Z). g(U) :- p(U,V), r(U).",
         "h(_0) :- \"_p,2\"(_0), \"_q,2\"(_0). g(_0) :- \"_p,2\"(_0), r(_0). \"_p,2\"(_0) :- "
         "p(_0,_1). "
         "\"_q,2\"(_0) :- q(_0,_2). |",
         true},
        // A built-in bound by two projected literals goes into both rules.
        {"h :- p(X,Y), q(X,Z), X > 1.",
         "h :- \"_p,2>,1,[2=int[1]]\"(_0), \"_q,2>,1,[2=int[1]]\"(_0). \"_p,2>,1,[2=int[1]]\"(_0) :- "
         "p(_0,_1), "
         ">(_0,1). \"_q,2>,1,[2=int[1]]\"(_0) :- q(_0,_2), >(_0,1). |",
         true},
        // Auxiliary rules of rules come before those of constraints.
        {"h(X) :- p(X,Y), q(X). :- r(X,Y), q(X).",
         "h(_0) :- \"_p,2\"(_0), q(_0). \"_p,2\"(_0) :- p(_0,_1). \"_r,2\"(_0) :- r(_0,_1). "
         "| :- \"_r,2\"(_0), q(_0).",
         true},
        // Variables in the head, in a negative literal or a built-in, or in two
        // literals stay; one ordinary positive literal is never projected.
        {"h(X,Y) :- p(X,Y), q(X).", "h(_0,_1) :- p(_0,_1), q(_0). |", true},
        {":- p(X,Y), q(X), not r(Y).", "| :- p(_0,_1), q(_0), not r(_1).", true},
        {"h(X) :- p(X,Y), X > 1, not q(X).", "h(_0) :- p(_0,_1), >(_0,1), not q(_0). |", false},
        // Aggregates count towards the two literals but are never projected,
        // and the variables they use stay.
        {"h(X) :- p(X,Y), X <= #count{Z : r(Z)}.",
         "h(_0) :- \"_p,2\"(_0), _0 <= #count{_2 : r(_2)} <= 2147483647. \"_p,2\"(_0) :- p(_0,_1). |", true},
        {":- p(X,Y), #count{Z : r(Z)} > 1.",
         "\"_p,1,2\" :- p(_0,_1). | :- \"_p,1,2\", 2 <= #count{_2 : r(_2)} <= 2147483647.", true},
    };
    for (const Case& c : cases) {
        loadProgram(c.program);
        projectionUsed = false;
        projectRules();
        projectConstraints();
        EXPECT_EQ(printProgram(), c.expected) << c.program;
        EXPECT_EQ(projectionUsed, c.used) << c.program;
    }
}

TEST(ProjectionRewriting, AUserPredicateNeverStandsInForAnAuxiliaryOne) {
    loadProgram("\"_p,2\"(1). h(X) :- p(X,Y), q(X).");
    projectRules();
    EXPECT_EQ(printProgram(), "h(_0) :- \"_p,2#1\"(_0), q(_0). \"_p,2#1\"(_0) :- p(_0,_1). |");
}

TEST(ProjectionRewriting, ConstantLabels) {
    ATOM atom("lbl_p",
              std::vector<TERM>{TERM::constant(CONSTANTS::add("c")), TERM::integer(-7), TERM::null()},
              KIND_OPEN);
    std::string text;
    for (unsigned j = 0; j < 3; ++j) appendConstantLabel(text += " ", atom, j);
    EXPECT_EQ(text, " 1=c 2=int[-7] 3=null[]");
}
