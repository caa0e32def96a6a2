#include "model/ground.h"

#include <gtest/gtest.h>

#include "test_util.h"

#include <random>
#include <set>
#include <sstream>

#include "model/settings.h"
#include "model/atomstore.h"

namespace {

ATOM atom(const char* name, std::vector<TERM> args) {
    return ATOM(name, args, KIND_OPEN);
}

std::string printedLiterals(const GCONJUNCTION& body, const char* separator) {
    std::ostringstream s;
    printGLiterals(s, body.literals().data(), body.literals().data() + body.size(), separator);
    return s.str();
}

// Turns -satlike on for one scope.
struct Satlike {
    Satlike() { satlike = true; }
    ~Satlike() { satlike = false; }
};

}  // namespace

TEST(GroundAtoms, InterningGivesDenseIndices) {
    uint32_t before = groundAtoms.size();
    uint32_t p1 = groundAtoms.intern(atom("gp", {n(1)}));
    uint32_t q = groundAtoms.intern(ATOM("gq", nullptr, KIND_OPEN));
    EXPECT_EQ(p1, before);
    EXPECT_EQ(q, before + 1);
    EXPECT_EQ(groundAtoms.intern(atom("gp", {n(1)})), p1);
    EXPECT_EQ(GATOM(atom("gp", {n(1)})).index, p1);
    EXPECT_EQ(groundAtoms.size(), before + 2);
    EXPECT_EQ(groundAtoms.find(atom("gp", {n(2)})), -1);
    EXPECT_EQ(printed(groundAtoms.atom(p1)), "gp(1)");
    EXPECT_EQ(ATOM::compare(groundAtoms.atom(q), ATOM("gq", nullptr, KIND_OPEN)), 0);
}

TEST(GroundAtoms, ManyAtomsSurviveGrowth) {
    ATOM probe = atom("gmany", {n(0), c("x")});
    std::vector<uint32_t> indices;
    for (int32_t i = 0; i < 5000; ++i) {
        probe.arguments[0] = n(i);
        indices.push_back(groundAtoms.intern(probe));
    }
    for (int32_t i = 0; i < 5000; ++i) {
        probe.arguments[0] = n(i);
        ASSERT_EQ(groundAtoms.find(probe), (int64_t)indices[i]);
        ASSERT_EQ(groundAtoms.arguments(indices[i])[0], n(i));
        ASSERT_EQ(groundAtoms.predicate(indices[i]), probe.predicate);
    }
    // Same terms under another predicate or arity are other atoms.
    EXPECT_EQ(groundAtoms.find(atom("gmany2", {n(0), c("x")})), -1);
    EXPECT_EQ(groundAtoms.find(probe.predicate, probe.arguments.data(), 1), -1);
}

TEST(GroundAtoms, AggregateAtomsAreInternedByContents) {
    uint32_t element = groundAtoms.intern(atom("gelem", {n(1)}));
    auto make = [element](int32_t lower) {
        AGGREGATEATOM g;
        g.function = AGGREGATEFUNCTION::create(AGGREGATE_COUNT);
        g.function->ownSet().insert({n(1), element});
        g.function->lower = lower;
        g.lowerGuard = n(1);
        g.upperGuard = n(2);
        return ATOM("#count", std::move(g));
    };
    uint32_t a = groundAtoms.intern(make(0));
    EXPECT_EQ(groundAtoms.intern(make(0)), a);
    EXPECT_NE(groundAtoms.intern(make(1)), a);
    EXPECT_TRUE(groundAtoms.isAggregate(a));
    EXPECT_TRUE(groundAtoms.arguments(a).empty());
    {
        Satlike on;
        std::ostringstream s;
        printGAtom(s, a);
        EXPECT_EQ(s.str(), "1 <= #count{<1,gelem(1)>} <= 2");  // aggregates print in full
    }
}

TEST(GroundAtoms, SharedAggregateIsFoundAfterTheSearchMovesItsBounds) {
    AGGREGATEATOM g;
    g.function = AGGREGATEFUNCTION::create(AGGREGATE_SUM);
    g.function->ownSet().insert({n(3), groundAtoms.intern(atom("gshared", {n(3)}))});
    g.lowerGuard = n(1);
    g.upperGuard = n(5);
    g.function->shareSet();
    g.shareFunction();
    ATOM shared("#sum", std::move(g));
    uint32_t index = groundAtoms.intern(shared);
    groundAggregateFunctions[(unsigned)shared.aggregate->sharedFunction].lower = 3;
    EXPECT_EQ(groundAtoms.find(shared), (int64_t)index);
}

TEST(GroundAtomsDeathTest, FreezeAllowsOnlyKnownAtoms) {
    uint32_t known = groundAtoms.intern(atom("gfrozen", {c("a")}));
    auto afterFreeze = [&] {
        groundAtoms.freeze();
        if (groundAtomCount != groundAtoms.size() || groundAtoms.intern(atom("gfrozen", {c("a")})) != known)
            std::exit(5);
        groundAtoms.intern(atom("gfrozen", {c("b")}));
        std::exit(0);
    };
    EXPECT_EXIT(afterFreeze(), testing::ExitedWithCode(99), "freeze violation");
}

TEST(GroundConjunction, AddSkipsDuplicatesWithinAPart) {
    uint32_t a = groundAtoms.intern(ATOM("ga", nullptr, KIND_OPEN));
    uint32_t b = groundAtoms.intern(ATOM("gb", nullptr, KIND_OPEN));
    uint32_t cc = groundAtoms.intern(ATOM("gc", nullptr, KIND_OPEN));
    std::vector<GLITERAL> sequence{{b, false}, {cc, true}, {a, false}, {b, false}, {cc, true}};
    GCONJUNCTION added, inserted;
    for (GLITERAL l : sequence) {
        added.add(l);
        inserted.insertLiteral(l);
    }
    EXPECT_EQ(printedLiterals(added, ", "), "gb, ga, not gc");
    EXPECT_EQ(added.firstNegative(), 2u);
    EXPECT_EQ(printedLiterals(inserted, ", "), "gb, ga, gb, not gc, not gc");
    EXPECT_EQ(inserted.firstNegative(), 3u);
    added.add({cc, false});  // the same atom with the other sign is another literal
    EXPECT_EQ(printedLiterals(added, ", "), "gb, ga, gc, not gc");
    EXPECT_EQ(GCONJUNCTION(std::vector<GLITERAL>{{a, false}, {b, true}}).firstNegative(), 1u);
}

TEST(GroundPrinters, RulesConstraintsAndSatlike) {
    uint32_t a = groundAtoms.intern(ATOM("pa", nullptr, KIND_OPEN));
    uint32_t b = groundAtoms.intern(atom("pb", {n(1)}));
    uint32_t cc = groundAtoms.intern(ATOM("pc", nullptr, KIND_OPEN));
    GCONJUNCTION body(std::vector<GLITERAL>{{cc, false}, {b, true}});
    EXPECT_EQ(printed(GRULE({a, b}, body)), "pa v pb(1) :- pc, not pb(1).");
    EXPECT_EQ(printed(GRULE({a}, std::nullopt)), "pa.");
    EXPECT_EQ(printed(GRULE({a}, GCONJUNCTION())), "pa :- .");
    EXPECT_EQ(printed(GCONSTRAINT{body}), ":- pc, not pb(1).");
    Satlike on;
    EXPECT_EQ(printed(GRULE({a}, body)),
              std::to_string(a) + " :- " + std::to_string(cc) + ", not " + std::to_string(b) + ".");
}

TEST(GroundPrinters, WeakConstraintWeightsReadBackExactly) {
    uint32_t a = groundAtoms.intern(ATOM("wa", nullptr, KIND_OPEN));
    uint32_t b = groundAtoms.intern(ATOM("wb", nullptr, KIND_OPEN));
    struct Row {
        TERM weight, level;
        const char* text;
    } rows[] = {
        {n(2000), n(1), ":~ wa, not wb. [2:1]"},
        {n(1500), n(2), ":~ wa, not wb. [1.500:2]"},
        {n(1050), n(1), ":~ wa, not wb. [1.050:1]"},
        {n(1005), n(1), ":~ wa, not wb. [1.005:1]"},
        {n(500), n(1), ":~ wa, not wb. [0.500:1]"},
        {n(0), n(3), ":~ wa, not wb. [0:3]"},
        {TERM::variable(2), TERM::variable(3), ":~ wa, not wb. [_2:_3]"},
    };
    std::vector<GWEAKCONSTRAINT> all;
    for (const Row& r : rows) {
        GWEAKCONSTRAINT w;
        w.body = GCONJUNCTION(std::vector<GLITERAL>{{a, false}, {b, true}});
        w.weight = r.weight;
        w.level = r.level;
        EXPECT_EQ(printed(w), r.text);
        all.push_back(w);
    }
    std::ostringstream s;
    printGWeakConstraints(s, {all[0], all[1]}, "\n");
    EXPECT_EQ(s.str(), std::string(rows[0].text) + "\n" + rows[1].text);
}

TEST(AtomStore, SetsPerPredicateInAtomOrder) {
    ATOMSTORE store;
    ATOM beyond = atom("storenone", {c("a")});
    EXPECT_TRUE(store.predicateRange(beyond).empty());
    EXPECT_FALSE(store.contains(beyond));
    TERM second = c("storeB"), first = c("storeA");
    EXPECT_TRUE(store.add(atom("stp", {first})));
    EXPECT_TRUE(store.add(atom("stp", {second})));
    EXPECT_FALSE(store.add(atom("stp", {first})));
    EXPECT_TRUE(store.add(ATOM("stq", nullptr, KIND_OPEN)));
    EXPECT_EQ(store.size(), 3u);
    EXPECT_TRUE(store.contains(atom("stp", {second})));
    std::string order;
    for (const ATOM& x : store.predicateRange(atom("stp", {first}))) order += printed(x) + " ";
    EXPECT_EQ(order, "stp(storeB) stp(storeA) ");  // constants in interning order
    EXPECT_GE(store.predicates(), (size_t)PREDICATES::count() - 1);
    store.clear(ATOM("stq", nullptr, KIND_OPEN).predicate);
    EXPECT_EQ(store.size(), 2u);
    EXPECT_TRUE(store.erase(atom("stp", {first})));
    EXPECT_EQ(store.size(), 1u);
}

// The membership index of a store must follow every change of its sets:
// seeded random adds, erases, clears and merges between two stores against
// reference sets, with enough atoms per predicate to rebuild the index many
// times and leave erased marks in its probe chains.
TEST(AtomStore, IndexFollowsEveryChange) {
    std::mt19937 rng(17);
    const char* names[] = {"idxp", "idxq"};
    auto randomAtom = [&] {
        return atom(names[rng() % 2], {n((int32_t)(rng() % 40)), n((int32_t)(rng() % 40))});
    };
    ATOMSTORE stores[2];
    std::set<ATOM, AtomLess> reference[2];
    for (int step = 0; step < 40000; ++step) {
        const int s = (int)(rng() % 2);
        ATOM a = randomAtom();
        switch (rng() % 16) {
            case 0:
                ASSERT_EQ(stores[s].erase(a), reference[s].erase(a) != 0);
                break;
            case 1:
                if (rng() % 50 == 0) {
                    stores[s].clear(a.predicate);
                    std::erase_if(reference[s], [&](const ATOM& x) { return x.predicate == a.predicate; });
                }
                break;
            case 2:
                if (rng() % 20 == 0) {
                    stores[s].mergeFrom(stores[1 - s], a.predicate);
                    for (auto it = reference[1 - s].begin(); it != reference[1 - s].end();)
                        if (it->predicate == a.predicate && reference[s].insert(*it).second)
                            it = reference[1 - s].erase(it);
                        else
                            ++it;
                }
                break;
            default:
                ASSERT_EQ(stores[s].add(a), reference[s].insert(a).second);
        }
        ATOM probe = randomAtom();
        for (int t = 0; t < 2; ++t) ASSERT_EQ(stores[t].contains(probe), reference[t].count(probe) != 0);
    }
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(stores[t].size(), reference[t].size());
        for (const ATOM& x : reference[t]) EXPECT_TRUE(stores[t].contains(x));
    }
}
