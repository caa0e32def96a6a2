// The residual simplification on hand-built ground rules: deletion by moving
// the last rule into the gap, true body atoms leaving bodies, and the undefined
// atoms rebuilt from the heads of the rules that remain.
#include <gtest/gtest.h>

#include <sstream>

#include "grounding/groundingresult.h"
#include "grounding/instantiator.h"

namespace {

uint32_t atomOf(const char* name) {
    return groundAtoms.intern(ATOM(name, nullptr, KIND_IDB));
}

GLITERAL groundPos(const char* name) {
    return {atomOf(name), false};
}
GLITERAL groundNeg(const char* name) {
    return {atomOf(name), true};
}

GRULE rule(std::vector<const char*> head, std::optional<std::vector<GLITERAL>> body) {
    std::vector<uint32_t> atoms;
    for (const char* h : head) atoms.push_back(atomOf(h));
    if (!body) return GRULE(atoms, std::nullopt);
    return GRULE(atoms, GCONJUNCTION(*body));
}

std::string listing() {
    std::ostringstream out;
    for (const GRULE& r : groundRules) out << r << "\n";
    return out.str();
}

std::string undefinedAtoms() {
    std::ostringstream out;
    derivedAtoms.undefinedAtoms.forEach([&](const ATOM& a) { out << a << " "; });
    return out.str();
}

class Residual : public testing::Test {
  protected:
    void SetUp() override {
        groundRules.clear();
        derivedAtoms.clear();
    }
    void TearDown() override { SetUp(); }
    void makeTrue(const char* name) {
        atomOf(name);
        derivedAtoms.add(ATOM(name, nullptr, KIND_IDB));
    }
};

TEST_F(Residual, DeletedRuleIsReplacedByTheLastOneWhichIsExaminedInItsPlace) {
    makeTrue("t");
    groundRules.push_back(rule({"t", "x"}, std::nullopt));            // satisfied
    groundRules.push_back(rule({"b"}, std::vector{groundNeg("c")}));  // stays
    groundRules.push_back(rule({"d"}, std::vector{groundPos("t"), groundNeg("e")}));
    simplifyResidualProgram();
    EXPECT_EQ(listing(), "d :- not e.\nb :- not c.\n");
    EXPECT_EQ(undefinedAtoms(), "b d ");
}

TEST_F(Residual, NegatedTrueAtomDeletesAndOnlyRemainingHeadsStayUndefined) {
    makeTrue("q");
    derivedAtoms.undefinedAtoms.add(ATOM("p", nullptr, KIND_IDB));
    groundRules.push_back(rule({"p"}, std::vector{groundNeg("q")}));
    groundRules.push_back(rule({"p2"}, std::vector{groundPos("q")}));
    simplifyResidualProgram();
    // The body that lost its only literal stays empty; its head is not made true.
    EXPECT_EQ(listing(), "p2 :- .\n");
    EXPECT_EQ(undefinedAtoms(), "p2 ");
    EXPECT_FALSE(derivedAtoms.trueAtoms.contains(ATOM("p2", nullptr, KIND_IDB)));
}

TEST_F(Residual, LastRuleDeletedAndEveryRuleDeleted) {
    makeTrue("z");
    groundRules.push_back(rule({"z"}, std::nullopt));
    groundRules.push_back(rule({"y", "z"}, std::vector{groundPos("w")}));
    simplifyResidualProgram();
    EXPECT_EQ(listing(), "");
    EXPECT_EQ(undefinedAtoms(), "");
}

}  // namespace
