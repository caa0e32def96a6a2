/*
 * Feeds small hand-built propositional programs to groundPropositionalProgram and checks what is
 * left of them, partly by comparing printed statements with exact text. Each test fills a
 * PropositionalProgram, calls ground() once after the last statement is added, and then reads the
 * result vectors. The interned atoms in groundAtoms and the level in maxLevel are globals outside
 * that struct, so they outlive a single test.
 */
#include "grounding/propositional.h"

#include <gtest/gtest.h>

#include <sstream>

#include "grounding/groundingresult.h"

namespace {

// A small variable-free program built in place of the parser: facts get kind
// EDB, everything else stays open unless a rule defines it.
struct PropositionalProgram {
    ATOMSTORE facts;
    std::vector<RULE> rules;
    std::vector<CONSTRAINT> constraints;
    std::vector<WEAKCONSTRAINT> weak;
    std::vector<GRULE> groundRules;
    std::vector<GCONSTRAINT> groundConstraints;
    std::vector<GWEAKCONSTRAINT> groundWeak, violated;

    static ATOM atom(const std::string& name, PredicateKind kind = KIND_OPEN) {
        return ATOM(name, nullptr, kind);
    }
    void fact(const std::string& name) { facts.add(atom(name, KIND_EDB)); }
    // Body atoms keep KIND_OPEN even when a fact of the same name exists; the tests rely on such a
    // literal still matching the KIND_EDB fact.
    static CONJUNCTION body(std::initializer_list<std::pair<const char*, bool>> literals) {
        CONJUNCTION c;
        for (auto [name, negative] : literals) c.add(LITERAL(atom(name), negative));
        return c;
    }
    // Passing nullopt gives a rule without a body, which is not the same value as a rule whose
    // body is an empty CONJUNCTION.
    void rule(std::vector<const char*> head, std::optional<CONJUNCTION> b) {
        std::vector<ATOM> h;
        for (const char* name : head) h.push_back(atom(name, KIND_IDB));
        rules.emplace_back(std::move(h), std::move(b));
    }
    bool ground(bool printing = false) {
        return groundPropositionalProgram(rules, constraints, weak, facts, groundRules, groundConstraints,
                                          groundWeak, violated, printing);
    }
    std::string printedRules() const {
        std::ostringstream s;
        for (const GRULE& r : groundRules) s << r << "\n";
        return s.str();
    }
};

}  // namespace

// With b a fact, the literal b is true and leaves the first body, so a becomes a fact; not b is
// false, so the rule for c goes; open is neither a fact nor a head, so the rule for d stays
// undecided.
TEST(PropositionalGrounder, FactsDecideBodyLiterals) {
    PropositionalProgram p;
    p.fact("b");
    p.rule({"a"}, PropositionalProgram::body({{"b", false}}));
    p.rule({"c"}, PropositionalProgram::body({{"b", true}}));
    p.rule({"d"}, PropositionalProgram::body({{"open", false}}));
    ASSERT_TRUE(p.ground());
    EXPECT_EQ(p.printedRules(), "a.\nd :- open.\n");
    // The head of the dropped rule is interned all the same.
    EXPECT_GE(groundAtoms.find(PropositionalProgram::atom("c")), 0);
    for (const GRULE& r : p.groundRules) EXPECT_EQ(r.outsideNonHCF, 1);
}

TEST(PropositionalGrounder, HeadsAndBodiesWithoutDuplicates) {
    PropositionalProgram p;
    p.rule({"a", "c", "a"}, std::nullopt);
    // Only exact repeats count as duplicates: y and not y differ in sign, so both stay although
    // the body can never hold.
    p.rule({"x"}, PropositionalProgram::body({{"y", false}, {"y", true}, {"y", false}}));
    ASSERT_TRUE(p.ground());
    EXPECT_EQ(p.printedRules(), "a v c.\nx :- y, not y.\n");
}

TEST(PropositionalGrounder, ConstraintAlwaysViolated) {
    PropositionalProgram p;
    p.fact("b");
    p.rule({"a"}, std::nullopt);
    p.constraints.push_back({PropositionalProgram::body({{"q", false}}), false});
    // The first constraint stays open because of q, but this one reduces to a true body. Grounding
    // then fails, and even the rule for a and the constraint on q must be absent from the results.
    p.constraints.push_back({PropositionalProgram::body({{"b", false}}), false});
    p.weak.push_back(
        {PropositionalProgram::body({{"b", false}}), false, TERM::integer(1000), TERM::integer(1)});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(p.ground(true));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "% A constraint will always be violated, \n% so this program does not have any answer set.\n"
              ":- not a_Constant_Never_Occurring_In_Regular_Programs.\n");
    EXPECT_TRUE(p.groundRules.empty());
    EXPECT_TRUE(p.groundConstraints.empty());
    EXPECT_TRUE(p.violated.empty()) << "weak constraints after the violated constraint are not processed";
}

TEST(PropositionalGrounder, ConstraintsFalseByFactsAreDropped) {
    PropositionalProgram p;
    p.constraints.push_back({PropositionalProgram::body({{"fact", true}}), false});
    p.fact("fact");
    p.constraints.push_back({PropositionalProgram::body({{"open", false}, {"fact", false}}), false});
    ASSERT_TRUE(p.ground());
    ASSERT_EQ(p.groundConstraints.size(), 1u);
    std::ostringstream s;
    s << p.groundConstraints[0];
    EXPECT_EQ(s.str(), ":- open.");
}

TEST(PropositionalGrounder, WeakConstraintsAndLevels) {
    PropositionalProgram p;
    p.fact("f");
    // The level is reset because a higher value left by earlier grounding would hide whether the 7
    // below was counted.
    maxLevel = 0;
    p.weak.push_back(
        {PropositionalProgram::body({{"f", false}}), false, TERM::integer(2500), TERM::integer(2)});
    p.weak.push_back(
        {PropositionalProgram::body({{"f", true}}), false, TERM::integer(1000), TERM::integer(7)});
    p.weak.push_back(
        {PropositionalProgram::body({{"u", false}}), false, TERM::integer(1000), TERM::integer(1)});
    ASSERT_TRUE(p.ground());
    // The weight comes before the level in the initializers: f is a fact, so the first weak
    // constraint is violated outright with 2500 at level 2. The second is false and dropped, and
    // the third waits for u.
    ASSERT_EQ(p.violated.size(), 1u);
    EXPECT_TRUE(p.violated[0].body.empty());
    EXPECT_EQ(p.violated[0].weight.number(), 2500);
    ASSERT_EQ(p.groundWeak.size(), 1u);
    EXPECT_EQ(maxLevel, 7u) << "a dropped weak constraint still counts for the highest level";
}
