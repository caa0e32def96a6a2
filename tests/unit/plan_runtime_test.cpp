// The plan run time where the end-to-end cases reach it only partly: the plan key order against
// the byte arrays it stands for, the cache's eviction, the answer reader, the cost forms of the
// plan line and the cost look-up of the step printer.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "frontends/planning/plan_cache.h"
#include "frontends/planning/plan_output.h"
#include "frontends/planning/statements.h"
#include "model/settings.h"
#include "planning_fixture.h"

namespace {

// The byte array over `atoms` ground atoms that a key stands for.
std::vector<uint8_t> bytesOf(const PLANKEY& key, uint32_t atoms) {
    // The key is a list of atom numbers, and a number of `atoms` or more would write past the
    // vector. Over ten atoms {0,3} becomes 1,0,0,1 and six zeros.
    std::vector<uint8_t> bytes(atoms, 0);
    for (uint32_t a : key) bytes[a] = 1;
    return bytes;
}

// The comparison is checked for each ordered pair, a key with itself included, so less(a, a) must
// be false. The order is not that of the number lists: {1} stands for 0,1,0... and {0} for
// 1,0,0..., so {1} comes before {0}, while {0} comes before {0,1}.
TEST(PlanKey, OrderedAsTheByteArraysOverAllAtoms) {
    // The fixed seed gives the same keys in each run, so a failing pair can be reproduced.
    std::mt19937 rng(7);
    const uint32_t atoms = 10;
    std::vector<PLANKEY> keys;
    for (int i = 0; i < 60; ++i) {
        PLANKEY key;
        // Going through the atoms upwards makes the key ascending and free of duplicates.
        for (uint32_t a = 0; a < atoms; ++a)
            if (rng() % 3 == 0) key.push_back(a);
        keys.push_back(key);
    }
    // The empty key, an array of zeros and so the least of them, is added by hand because the
    // random draw seldom gives it.
    keys.push_back({});
    const PlanKeyLess less;
    for (const PLANKEY& a : keys)
        for (const PLANKEY& b : keys)
            ASSERT_EQ(less(a, b), bytesOf(a, atoms) < bytesOf(b, atoms))
                << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
}

TEST(PlanCache, EvictsTheOldestTenthAndOneMoreWhenFull) {
    struct Case {
        unsigned capacity, inserted, expectedSize;
    };
    // 10 keys fit 10; the 11th evicts 10 / 10 + 1 = 2; capacity 0 keeps nothing; 26 into 25
    // evicts 3.
    for (const Case& c :
         {Case{10, 10, 10}, Case{10, 11, 9}, Case{0, 1, 0}, Case{0, 5, 0}, Case{25, 26, 23}}) {
        PLANCACHE cache;
        for (uint32_t i = 0; i < c.inserted; ++i) cache.insert({i}, i % 2 == 0, c.capacity);
        EXPECT_EQ(cache.size(), c.expectedSize) << c.capacity << " " << c.inserted;
        for (uint32_t i = 0; i < c.inserted; ++i) {
            // The survivors are the keys inserted last: of 26 keys with 23 left, 0 to 2 are gone
            // and 3 to 25 remain.
            const bool kept = i >= c.inserted - c.expectedSize;
            const bool* verdict = cache.find({i});
            ASSERT_EQ(verdict != nullptr, kept) << "key " << i;
            // A null pointer means the key is absent, while a stored false is a verdict like true,
            // so the pointer has to be tested apart from its value.
            if (verdict) {
                EXPECT_EQ(*verdict, i % 2 == 0);
            }
        }
    }
}

// As byte arrays the keys stand in the order {}, {5}, {1}. The one that must go is in the middle,
// so evicting from either end of the key order would fail here.
TEST(PlanCache, EvictionFollowsInsertionNotKeyOrder) {
    PLANCACHE cache;
    cache.insert({5}, true, 2);
    cache.insert({1}, false, 2);
    cache.insert({}, true, 2);  // 3 > 2: the oldest, {5}, goes
    EXPECT_EQ(cache.find({5}), nullptr);
    ASSERT_NE(cache.find({1}), nullptr);
    ASSERT_NE(cache.find({}), nullptr);
    EXPECT_TRUE(*cache.find({}));
}

TEST(PlanDialogue, AnAnswerIsOneWholeLine) {
    // The first character decides: 300 times y after an n is still a no, as are an empty line, a
    // capital Y and a y after a space.
    const std::string longNo = "n" + std::string(300, 'y');
    struct Case {
        std::string input;
        std::vector<bool> answers;
    };
    const std::vector<Case> cases = {
        {"y\nn\n", {true, false}},
        {"yes\nyes please\n", {true, true}},
        {longNo + "\ny\n", {false, true}},
        {"\nY\n y\n", {false, false, false}},
        {"y", {true, false}},  // a last line without its end, then end of input
        {"", {false, false}},
    };
    for (const Case& c : cases) {
        FILE* in = std::tmpfile();
        ASSERT_NE(in, nullptr);
        std::fputs(c.input.c_str(), in);
        // A stream just written to must be repositioned before it is read.
        std::rewind(in);
        // The answers come from one stream in turn, so a call that left part of its line behind
        // would spoil the next answer. At end of input the answer is no.
        for (size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(readYesAnswer(in), c.answers[i]) << testing::PrintToString(c.input) << " answer " << i;
        std::fclose(in);
    }
}

class PlanPrinting : public PlanningTest {
  protected:
    // The plan goes to std::cout, whose buffer is swapped for a local one. It must be put back
    // before the return, or std::cout would keep a pointer to a destroyed buffer.
    std::string printed(const COST& cost, bool levels) {
        Setting<bool> levelsUsed(costLevelsUsed, levels);
        INTERPRETATION model;
        model.cost = cost;
        std::ostringstream out;
        std::streambuf* saved = std::cout.rdbuf(out.rdbuf());
        printPlan(nullptr, &model, false, true);
        std::cout.rdbuf(saved);
        return out.str();
    }
    // Members of the derived class are built after those of PlanningTest, so mode 2 and length 0
    // replace the 4 and -1 set there.
    Setting<int> optimistic{planningMode, 2};
    Setting<int> zeroLength{planlength, 0};
};

TEST_F(PlanPrinting, CostForms) {
    auto cost = [](std::vector<uint32_t> words) {
        COST c;
        c.words = std::move(words);
        return c;
    };
    // A word holds thousandths and its position gives the level, from 1 up: 3000 at the front
    // prints as [3:1], 1050 as [1.050:1]. Without levels the first word alone is printed, so 7000
    // is missing from the result for {2500, 7000}.
    EXPECT_EQ(printed(cost({3000, 0}), true), "STATE 0: \nPLAN:   COST: <[3:1],[0:2]>\n");
    EXPECT_EQ(printed(cost({1050}), true), "STATE 0: \nPLAN:   COST: <[1.050:1]>\n");
    EXPECT_EQ(printed(cost({}), true), "STATE 0: \nPLAN:   COST: <>\n");
    EXPECT_EQ(printed(cost({2000}), false), "STATE 0: \nPLAN:   COST: 2\n");
    EXPECT_EQ(printed(cost({2500, 7000}), false), "STATE 0: \nPLAN:   COST: 2.500\n");
    EXPECT_EQ(printed(cost({}), false), "STATE 0: \nPLAN:   COST: 0\n");
}

// The last cost atom with the action's arguments gives its cost; other arguments and other
// actions do not match.
TEST_F(PlanPrinting, StepAtomsTakeTheLastMatchingCost) {
    const uint32_t go = PREDICATES::add("go", 2, KIND_IDB).first;
    const uint32_t stay = PREDICATES::add("stay", 1, KIND_IDB).first;
    const uint32_t goCost = PREDICATES::add("$costs_go", 3, KIND_IDB).first;
    const TERM shop = TERM::constant((int32_t)CONSTANTS::add("shop"));
    const TERM home = TERM::constant((int32_t)CONSTANTS::add("home"));
    const TERM zero = TERM::integer(0);
    const std::vector<TERM> goShop = {shop, zero}, goHome = {home, zero}, stayNow = {zero};
    // A cost atom repeats the arguments of the action and adds the cost. For go(shop) there are
    // two, 2 and then 3, and the later one must win.
    const std::vector<TERM> costs[] = {
        {shop, zero, TERM::integer(2)}, {home, zero, TERM::integer(5)}, {shop, zero, TERM::integer(3)}};
    std::vector<StepAtom> costAtoms;
    for (const std::vector<TERM>& c : costs) costAtoms.push_back({goCost, c});
    const std::vector<StepAtom> actions = {{go, goShop}, {stay, stayNow}, {go, goHome}};

    std::ostringstream out;
    printStepAtoms(out, actions, &costAtoms);
    // The last argument of an action, 0 here, is left out of the print, so stay(0) becomes a bare
    // stay. It has no cost atom and thus no colon.
    EXPECT_EQ(out.str(), "go(shop):3, stay, go(home):5");

    Setting<bool> levels(costLevelsUsed, true);
    // With levels the atom ends in two terms, and the print turns them round: 1, 4 becomes <4:1>.
    const std::vector<TERM> levelCost = {shop, zero, TERM::integer(1), TERM::integer(4)};
    const std::vector<StepAtom> levelCosts = {{goCost, levelCost}};
    std::ostringstream withLevels;
    printStepAtoms(withLevels, actions, &levelCosts);
    EXPECT_EQ(withLevels.str(), "go(shop):<4:1>, stay, go(home)");
}

}  // namespace
