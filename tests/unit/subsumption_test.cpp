// Subsumption checking on rules parsed from text: the greedy test between two
// rules, the match of one literal onto another, and the walk that deletes.
#include "rewriting/subsumption.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "language/rule_input.h"
#include "model/atomstore.h"
#include "model/rule.h"
#include "model/settings.h"
#include "program_text.h"
#include "test_util.h"

namespace {

std::string joinedRules(const std::vector<RULE>& rules) {
    std::string text;
    for (const RULE& rule : rules) text += (text.empty() ? "" : " ") + (std::ostringstream() << rule).str();
    return text;
}

std::string printedRules() {
    return joinedRules(IDB);
}

std::string printedMapping(const TermMappings& theta) {
    std::string text;
    for (const TERMMAPPING& m : theta)
        text += (text.empty() ? "" : " ") + (std::ostringstream() << m.variable << "->" << m.image).str();
    return text;
}

}  // namespace

TEST(Subsumption, GreedyTestBetweenTwoRules) {
    struct Case {
        const char* r;
        const char* s;
        bool subsumes;
    } cases[] = {
        {"p(X) :- q(X).", "p(Y) :- q(Y).", true},
        {"a v b.", "a v b :- c.", true},
        // A rule without body offers no candidates for c.
        {"a v b :- c.", "a v b.", false},
        {"a :- c.", "a v b :- c, d.", true},
        {"a v b :- c.", "a :- c.", false},
        {"p(X) :- q(X,Y).", "p(a) :- q(a,b), r.", true},
        {"p(X) :- q(X,X).", "p(a) :- q(a,b).", false},
        {"p(X) :- q(X,X).", "p(Z) :- q(Z,Z), r(Z).", true},
        // A constant never matches a variable.
        {"p(a) :- q(a).", "p(X) :- q(X).", false},
        {"p(1) :- q(1).", "p(1) :- q(1), r.", true},
        {"p(1) :- q(1).", "p(1) :- q(2).", false},
        // Two head atoms may map onto the same one.
        {"a(X) v a(Y) :- p(X,Y).", "a(Z) :- p(Z,Z).", true},
        {"a(Z) :- p(Z,Z).", "a(X) v a(Y) :- p(X,Y).", false},
        // Literals of different sign never match.
        {"p(X) :- q(X), not r(X).", "p(X) :- q(X), r(X).", false},
        {"p(X) :- q(X), not r(X).", "p(X) :- q(X), not r(X), s(X).", true},
        // Symmetric built-ins: the first two arguments in either order.
        {"p(X,Y) :- q(X,Y), X == Y.", "p(X,Y) :- q(X,Y), Y == X.", true},
        {"p(X,Y) :- q(X,Y), X != Y.", "p(X,Y) :- q(X,Y), Y != X.", true},
        {"p(X,Y) :- q(X,Y), X < Y.", "p(X,Y) :- q(X,Y), Y > X.", false},
        {"h(X,Y,Z) :- q(X,Y,Z), +(X,Y,Z).", "h(X,Y,Z) :- q(X,Y,Z), +(Y,X,Z).", true},
        {"h(X,Y,Z) :- q(X,Y,Z), *(X,Y,Z).", "h(X,Y,Z) :- q(X,Y,Z), *(Y,X,Z).", true},
        {"h(X,Y,Z) :- q(X,Y,Z), +(X,Y,Z).", "h(X,Y,Z) :- q(X,Y,Z), +(X,Z,Y).", false},
        {"h(X,Y,Z) :- q(X,Y,Z), *(X,Y,Z).", "h(X,Y,Z) :- q(X,Y,Z), *(Z,Y,X).", false},
        // An aggregate literal has no candidate, but it may be among S's.
        {"p(X) :- s(X), #count{Y : s(Y)} > 1.", "p(X) :- s(X), #count{Y : s(Y)} > 1.", false},
        {"p(X) :- s(X).", "p(X) :- s(X), #count{Y : s(Y)} > 1.", true},
        // Y is matched onto D, the last e-candidate that fits, and Z then has
        // none; Y onto B would have worked.
        {"p(X) :- e(X,Y), e(Y,Z).", "p(A) :- e(A,B), e(B,C), e(A,D), f(D).", false},
    };
    Setting<int> arithmetic(maxint, 10);
    SubsumptionTest test;  // one for all cases: no scratch may leak from one test into the next
    for (const Case& c : cases) {
        loadProgram(std::string(c.r) + " " + c.s);
        ASSERT_EQ(IDB.size(), 2u) << c.r << " " << c.s;
        std::string before = printedRules();
        EXPECT_EQ(test.subsumes(IDB[0], IDB[1]), c.subsumes) << c.r << " / " << c.s;
        EXPECT_EQ(printedRules(), before);
    }
}

TEST(Subsumption, MatchOfOneLiteralOntoAnother) {
    struct Case {
        const char* from;
        const char* to;
        unsigned result;
        const char* theta;
    } cases[] = {
        {"q(X,Y)", "q(A,b)", MATCH_ONE, "_0->_0 _1->b"},
        {"q(X,X)", "q(A,b)", MATCH_NONE, ""},
        {"not q(X)", "q(A)", MATCH_NONE, ""},
        // The exchanged arguments are tried under the mapping the first try made.
        {"X == Y", "A == B", MATCH_ONE, "_0->_0 _1->_1"},
        {"X == Y", "A == A", MATCH_BOTH_ORDERS, "_0->_0 _1->_0"},
        {"+(X,Y,Z)", "+(A,A,B)", MATCH_BOTH_ORDERS, "_0->_0 _1->_0 _2->_1"},
        {"+(1,2,X)", "+(2,1,A)", MATCH_ONE, "_0->_0"},
        // Never the third argument.
        {"+(1,2,3)", "+(1,3,2)", MATCH_NONE, ""},
        {"*(X,1,2)", "*(A,2,1)", MATCH_NONE, ""},
        {"X < Y", "A > B", MATCH_NONE, ""},
        {"X < 1", "A < 1", MATCH_ONE, "_0->_0"},
    };
    Setting<int> arithmetic(maxint, 10);
    for (const Case& c : cases) {
        // Two rules whose single body literals are the two to match; the
        // "to" literal's variables are renamed by the parser from 0 as well.
        loadProgram(std::string("h :- d(X,Y,Z), ") + c.from + ". h :- d(A,B,C), " + c.to + ".");
        ASSERT_EQ(IDB.size(), 2u);
        const LITERAL& from = (*IDB[0].body)[IDB[0].body->size() - 1];
        const LITERAL& to = (*IDB[1].body)[IDB[1].body->size() - 1];
        TermMappings theta;
        EXPECT_EQ(matchLiteral(from, to, theta), c.result) << c.from << " onto " << c.to;
        EXPECT_EQ(printedMapping(theta), c.theta) << c.from << " onto " << c.to;
    }
}

TEST(Subsumption, WalkDeletesTheEarlierOfMutuallySubsumingRules) {
    struct Case {
        const char* program;
        const char* kept;
    } cases[] = {
        {"p(X) :- q(X). p(X) :- q(X).", "p(_0) :- q(_0)."},
        // r0 goes for r1, r1 for its mirror r2, and r2 then deletes r3.
        {"p(X) :- q(X), r(X). p(X) :- q(X), t(X). p(X) :- t(X), q(X). p(X) :- q(X), t(X), s(X).",
         "p(_0) :- q(_0), r(_0). p(_0) :- t(_0), q(_0)."},
        // A rule subsumed by a later one goes even when it subsumed others first.
        {"p(X) :- q(X). p(a) :- q(a). g(X) :- q(X). p(Y) :- q(Y).", "g(_0) :- q(_0). p(_0) :- q(_0)."},
        {"a v b :- c. a :- c. a v b.", "a :- c. a v b."},
        {"p(X) :- q(X), not r(X). p(X) :- q(X), r(X).", "p(_0) :- q(_0), not r(_0). p(_0) :- q(_0), r(_0)."},
    };
    for (const Case& c : cases) {
        loadProgram(c.program);
        EXPECT_TRUE(checkSubsumption(IDB));
        EXPECT_EQ(printedRules(), c.kept) << c.program;
    }
}

namespace {

// The walk over the rule vector itself, each pair tested by SubsumptionTest
// alone: the reference for the marking walk with its predicate pre-test.
void referenceWalk(std::vector<RULE>& rules) {
    SubsumptionTest test;
    for (size_t first = 0; first < rules.size(); ++first) {
        for (size_t p = first + 1; p < rules.size();) {
            if (test.subsumes(rules[p], rules[first])) {
                rules.erase(rules.begin() + (std::ptrdiff_t)first);
                p = first + 1;
            } else if (test.subsumes(rules[first], rules[p])) {
                rules.erase(rules.begin() + (std::ptrdiff_t)p);
            } else {
                ++p;
            }
        }
    }
}

// Safe rules over few predicates, variables and constants, so that many
// pairs subsume one another.
std::string randomRules(std::mt19937& rng) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    const char* terms[] = {"X", "Y", "Z", "a", "b"};
    auto term = [&]() { return std::string(terms[pick(5)]); };
    std::string text;
    for (int i = 0, n = 6 + pick(10); i < n; ++i) {
        std::string x = term(), y = term();
        std::string body = "q(" + x + "," + y + ")";
        for (int j = 0, m = pick(3); j < m; ++j)
            body += pick(2) ? ", r(" + x + ")" : ", q(" + y + "," + x + ")";
        if (pick(3) == 0) body += ", not r(" + y + ")";
        std::string head = "p(" + (pick(2) ? x : y) + ")";
        if (pick(4) == 0) head += " v p(" + y + ")";
        text += head + " :- " + body + ". ";
    }
    return text;
}

}  // namespace

TEST(Subsumption, PreTestDeletesExactlyWhatThePairwiseWalkDeletes) {
    std::mt19937 rng(103);
    for (int i = 0; i < 200; ++i) {
        const std::string program = randomRules(rng);
        loadProgram(program);
        std::vector<RULE> reference = IDB;
        referenceWalk(reference);
        checkSubsumption(IDB);
        EXPECT_EQ(printedRules(), joinedRules(reference)) << program;
    }
}
