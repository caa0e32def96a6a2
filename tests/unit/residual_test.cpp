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

GLITERAL pos(const char* name) {
    return {atomOf(name), false};
}
GLITERAL neg(const char* name) {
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
    makeTrue("rs_t");
    groundRules.push_back(rule({"rs_t", "rs_x"}, std::nullopt));      // satisfied
    groundRules.push_back(rule({"rs_b"}, std::vector{neg("rs_c")}));  // stays
    groundRules.push_back(rule({"rs_d"}, std::vector{pos("rs_t"), neg("rs_e")}));
    simplifyResidualProgram();
    EXPECT_EQ(listing(), "rs_d :- not rs_e.\nrs_b :- not rs_c.\n");
    EXPECT_EQ(undefinedAtoms(), "rs_b rs_d ");
}

TEST_F(Residual, NegatedTrueAtomDeletesAndOnlyRemainingHeadsStayUndefined) {
    makeTrue("rs_q");
    derivedAtoms.undefinedAtoms.add(ATOM("rs_p", nullptr, KIND_IDB));
    groundRules.push_back(rule({"rs_p"}, std::vector{neg("rs_q")}));
    groundRules.push_back(rule({"rs_p2"}, std::vector{pos("rs_q")}));
    simplifyResidualProgram();
    // The body that lost its only literal stays empty; its head is not made true.
    EXPECT_EQ(listing(), "rs_p2 :- .\n");
    EXPECT_EQ(undefinedAtoms(), "rs_p2 ");
    EXPECT_FALSE(derivedAtoms.trueAtoms.contains(ATOM("rs_p2", nullptr, KIND_IDB)));
}

TEST_F(Residual, LastRuleDeletedAndEveryRuleDeleted) {
    makeTrue("rs_z");
    groundRules.push_back(rule({"rs_z"}, std::nullopt));
    groundRules.push_back(rule({"rs_y", "rs_z"}, std::vector{pos("rs_w")}));
    simplifyResidualProgram();
    EXPECT_EQ(listing(), "");
    EXPECT_EQ(undefinedAtoms(), "");
}

}  // namespace
