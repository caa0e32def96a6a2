/*
 * Checks the table of ground atoms, the literals of ground bodies, the printed form of ground
 * statements, and the ordered atom store. The table groundAtoms is global and shared by the tests
 * of a process, so they use predicate names of their own and compare indices with the size found
 * at the start. The store tests apply the same seeded random changes to a store and to a std::set
 * ordered by AtomLess, then compare results, sizes, membership or walking order. The reference set
 * therefore defines what a store must do, including which atoms a merge takes out of its source.
 */
#include "model/ground.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <sstream>

#include "model/atomstore.h"
#include "model/settings.h"
#include "test_util.h"

namespace {

ATOM atom(const char* name, std::vector<TERM> args) {
    return ATOM(name, args, KIND_OPEN);
}

// The printer takes a half-open range of literals, hence the pointer one past the last literal.
std::string printedLiterals(const GCONJUNCTION& body, const char* separator) {
    std::ostringstream s;
    printGLiterals(s, body.literals().data(), body.literals().data() + body.size(), separator);
    return s.str();
}

// Turns -satlike on for one scope.
struct Satlike {
    // The flag is global, so it must be reset even when an assertion leaves the test early. The
    // destructor sets it to false and does not restore an earlier value, so these scopes must not
    // be nested.
    Satlike() { satlike = true; }
    ~Satlike() { satlike = false; }
};

}  // namespace

TEST(GroundAtoms, InterningGivesDenseIndices) {
    // Other tests may already have filled the table, so the indices are checked relative to this
    // size. A new atom gets the current size as its index.
    uint32_t before = groundAtoms.size();
    uint32_t p1 = groundAtoms.intern(atom("gp", {n(1)}));
    uint32_t q = groundAtoms.intern(ATOM("gq", nullptr, KIND_OPEN));
    EXPECT_EQ(p1, before);
    EXPECT_EQ(q, before + 1);
    EXPECT_EQ(groundAtoms.intern(atom("gp", {n(1)})), p1);
    EXPECT_EQ(GATOM(atom("gp", {n(1)})).index, p1);
    // Interning gp(1) again and building a GATOM from it both return the existing index, so only
    // two atoms were added.
    EXPECT_EQ(groundAtoms.size(), before + 2);
    EXPECT_EQ(groundAtoms.find(atom("gp", {n(2)})), -1);
    EXPECT_EQ(printed(groundAtoms.atom(p1)), "gp(1)");
    EXPECT_EQ(ATOM::compare(groundAtoms.atom(q), ATOM("gq", nullptr, KIND_OPEN)), 0);
}

TEST(GroundAtoms, ManyAtomsSurviveGrowth) {
    ATOM probe = atom("gmany", {n(0), c("x")});
    std::vector<uint32_t> indices;
    // The checks wait until all atoms are in, so they also cover entries made before the table
    // grew. The probe is overwritten on each round, and the stored arguments must not change with
    // it.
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
    // The probe now holds the last atom, with 4999 as its first argument. Looking up only that
    // argument must fail, because a prefix of a stored atom is a different atom.
    EXPECT_EQ(groundAtoms.find(probe.predicate, probe.arguments.data(), 1), -1);
}

TEST(GroundAtoms, AggregateAtomsAreInternedByContents) {
    uint32_t element = groundAtoms.intern(atom("gelem", {n(1)}));
    // Each call creates a new function object, so two equal results can only be matched by
    // contents. The parameter changes nothing but the lower bound of the function. The guards stay
    // the same, which shows that the bound is part of the contents.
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
        // The inner block limits the flag to this one print. The atom inside the aggregate is also
        // written by name, not as its index.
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
    // The set is shared first, then the function. From then on the atom refers to its function
    // through sharedFunction, an index into groundAggregateFunctions.
    g.function->shareSet();
    g.shareFunction();
    ATOM shared("#sum", std::move(g));
    uint32_t index = groundAtoms.intern(shared);
    // This moves a bound the way a search does. Unlike the bound of the unshared function in the
    // test before, it must not affect the lookup, or the atom could no longer be found under its
    // index.
    groundAggregateFunctions[(unsigned)shared.aggregate->sharedFunction].lower = 3;
    EXPECT_EQ(groundAtoms.find(shared), (int64_t)index);
}

TEST(GroundAtomsDeathTest, FreezeAllowsOnlyKnownAtoms) {
    uint32_t known = groundAtoms.intern(atom("gfrozen", {c("a")}));
    // The exit codes tell the outcomes apart: 5 when a known atom is not handled properly after
    // the freeze, 0 when an unknown atom is accepted, and 99 when it is refused as expected.
    auto afterFreeze = [&] {
        groundAtoms.freeze();
        if (groundAtomCount != groundAtoms.size() || groundAtoms.intern(atom("gfrozen", {c("a")})) != known)
            std::exit(5);
        groundAtoms.intern(atom("gfrozen", {c("b")}));
        std::exit(0);
    };
    // The statement runs in a child process, so the freeze does not reach the table used by the
    // other tests.
    EXPECT_EXIT(afterFreeze(), testing::ExitedWithCode(99), "freeze violation");
}

TEST(GroundConjunction, AddSkipsDuplicatesWithinAPart) {
    uint32_t a = groundAtoms.intern(ATOM("ga", nullptr, KIND_OPEN));
    uint32_t b = groundAtoms.intern(ATOM("gb", nullptr, KIND_OPEN));
    uint32_t cc = groundAtoms.intern(ATOM("gc", nullptr, KIND_OPEN));
    std::vector<GLITERAL> sequence{{b, false}, {cc, true}, {a, false}, {b, false}, {cc, true}};
    GCONJUNCTION added, inserted;
    // Both methods keep positive literals ahead of negative ones, in order of arrival within each
    // part. They differ on repeats: add drops the second gb and the second not gc, while
    // insertLiteral keeps them.
    for (GLITERAL l : sequence) {
        added.add(l);
        inserted.insertLiteral(l);
    }
    EXPECT_EQ(printedLiterals(added, ", "), "gb, ga, not gc");
    // The index of the first negative literal equals the number of positive ones: 2 here, and 3
    // below where the repeated gb is kept.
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
    // A rule without a body and a rule with an empty body are different values, and they print
    // differently.
    EXPECT_EQ(printed(GRULE({a}, std::nullopt)), "pa.");
    EXPECT_EQ(printed(GRULE({a}, GCONJUNCTION())), "pa :- .");
    EXPECT_EQ(printed(GCONSTRAINT{body}), ":- pc, not pb(1).");
    // From here to the end of the test atoms are printed as their indices, while the signs and
    // punctuation stay.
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
    // The separator stands between the constraints only, with none after the last.
    printGWeakConstraints(s, {all[0], all[1]}, "\n");
    EXPECT_EQ(s.str(), std::string(rows[0].text) + "\n" + rows[1].text);
}

TEST(AtomStore, SetsPerPredicateInAtomOrder) {
    ATOMSTORE store;
    // The store has not seen this predicate yet. Asking for it must give an empty range and a
    // negative answer.
    ATOM beyond = atom("storenone", {c("a")});
    EXPECT_TRUE(store.predicateRange(beyond).empty());
    EXPECT_FALSE(store.contains(beyond));
    // The declarators are evaluated from left to right, so storeB is interned before storeA. The
    // atoms are then added the other way round, which shows that the walk follows neither the
    // alphabet nor the order of adding.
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
    // Only the one atom of stq goes, so the size drops from 3 to 2 and the atoms of stp stay.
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
    // The fixed seed makes every run repeat the same sequence of changes, so a failure can be
    // reproduced.
    std::mt19937 rng(17);
    const char* names[] = {"idxp", "idxq"};
    auto randomAtom = [&] {
        // Two names with 40 by 40 arguments give 3200 possible atoms. Over 40000 steps the same
        // atoms come up again and again, so adds of present atoms and erases of missing ones are
        // tested too.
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
                // The second draw keeps this rare: about one step in 800 clears a predicate, or
                // some 50 times in the run. More clears would keep the sets small. When the draw
                // fails, the step changes nothing.
                if (rng() % 50 == 0) {
                    stores[s].clear(a.predicate);
                    std::erase_if(reference[s], [&](const ATOM& x) { return x.predicate == a.predicate; });
                }
                break;
            case 2:
                if (rng() % 20 == 0) {
                    // A merge moves the atoms that are new to the target and leaves in the source
                    // those the target already had. The loop below does the same to the reference
                    // sets, testing the predicate first so that no other atom is inserted.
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
        // Both stores are probed on every step, since a merge changes its source as well as its
        // target.
        for (int t = 0; t < 2; ++t) ASSERT_EQ(stores[t].contains(probe), reference[t].count(probe) != 0);
    }
    for (int t = 0; t < 2; ++t) {
        // Equal sizes, together with every reference atom being found, mean that the store holds
        // exactly the atoms of the reference.
        ASSERT_EQ(stores[t].size(), reference[t].size());
        for (const ATOM& x : reference[t]) EXPECT_TRUE(stores[t].contains(x));
    }
}

// The order a store walks must be the order of a reference ordered set after
// any mix of adds, erases, clears and merges, walked at random moments: atoms
// added since the last walk are sorted and merged in lazily, merges from an
// ordered store arrive ascending, and many erases compact the arena. Integers
// are interned out of numeric order and mixed with constants and the null
// constant, so the order cannot follow interning order alone.
TEST(AtomStore, WalkOrderFollowsEveryChange) {
    std::mt19937 rng(29);
    for (int32_t v : {7, -3, 12, 0, -40, 5}) n(v);
    const std::vector<TERM> terms = {n(7), n(-3),        c("woZ"), n(12), c("woA"),
                                     n(0), TERM::null(), n(-40),   n(5)};
    struct Family {
        const char* name;
        // With nine terms the arities give from 1 atom (wor) to 6561 (wot). The families are drawn
        // equally often, so the small ones mostly see repeats and erases while the large ones keep
        // growing.
        unsigned arity;
    } families[] = {{"wop", 2}, {"woq", 3}, {"wor", 0}, {"wos", 1}, {"wot", 4}};
    auto randomAtom = [&] {
        const Family& f = families[rng() % 5];
        std::vector<TERM> args;
        for (unsigned i = 0; i < f.arity; ++i) args.push_back(terms[rng() % terms.size()]);
        return f.arity ? atom(f.name, args) : ATOM(f.name, nullptr, KIND_OPEN);
    };
    auto walk = [](const ATOMSTORE& store, uint32_t p) {
        std::vector<std::string> out;
        for (const ATOM& a : store.predicateRange(p)) out.push_back(printed(a));
        // The tuples are fetched after the walk, and their count must agree with the number of
        // atoms walked.
        const ATOMSTORE::Tuples t = store.tuples(p);
        EXPECT_EQ(t.count, out.size());
        return out;
    };
    auto reference = [](const std::set<ATOM, AtomLess>& set, uint32_t p) {
        std::vector<std::string> out;
        for (const ATOM& a : set)
            if (a.predicate == p) out.push_back(printed(a));
        return out;
    };
    ATOMSTORE stores[2];
    std::set<ATOM, AtomLess> sets[2];
    for (int step = 0; step < 30000; ++step) {
        const int s = (int)(rng() % 2);
        ATOM a = randomAtom();
        // Of 20 values, 0 to 3 erase, 4 may clear, 5 may merge and 6 walks. The rest add, and so
        // do 4 and 5 when their second draw fails, because they fall through to the last branch.
        const unsigned op = rng() % 20;
        if (op < 4) {
            ASSERT_EQ(stores[s].erase(a), sets[s].erase(a) != 0);
        } else if (op == 4 && rng() % 30 == 0) {
            stores[s].clear(a.predicate);
            std::erase_if(sets[s], [&](const ATOM& x) { return x.predicate == a.predicate; });
        } else if (op == 5 && rng() % 10 == 0) {
            stores[s].mergeFrom(stores[1 - s], a.predicate);
            for (auto it = sets[1 - s].begin(); it != sets[1 - s].end();)
                if (it->predicate == a.predicate && sets[s].insert(*it).second)
                    it = sets[1 - s].erase(it);
                else
                    ++it;
        } else if (op == 6) {
            // A walk may rearrange the store internally, but the version stands for its contents
            // and must stay the same.
            const uint64_t version = stores[s].version(a.predicate);
            ASSERT_EQ(walk(stores[s], a.predicate), reference(sets[s], a.predicate)) << "step " << step;
            ASSERT_EQ(stores[s].version(a.predicate), version);  // walking changes no atom
        } else {
            const uint64_t version = stores[s].version(a.predicate);
            const bool added = stores[s].add(a);
            ASSERT_EQ(added, sets[s].insert(a).second);
            // The version must change exactly when the atom was new. Adding a present atom leaves
            // it alone.
            ASSERT_EQ(stores[s].version(a.predicate) != version, added);
        }
        // The size is compared after every step, so it must also be right for atoms added since
        // the last walk.
        ASSERT_EQ(stores[s].size(a.predicate),
                  (size_t)std::count_if(sets[s].begin(), sets[s].end(),
                                        [&](const ATOM& x) { return x.predicate == a.predicate; }));
    }
    for (int t = 0; t < 2; ++t) {
        std::vector<std::string> all, expected;
        // The final pass covers all predicates at once, so it also checks the order of the
        // predicates among themselves, which the walks above do not.
        stores[t].forEach([&](const ATOM& a) { all.push_back(printed(a)); });
        for (const ATOM& a : sets[t]) expected.push_back(printed(a));
        EXPECT_EQ(all, expected);
    }
}

// Long tails of added atoms: many short runs (atoms added in random order) are
// sorted, a few long ones (merges of ordered stores, one per round) are merged
// pairwise; erases fall between them. Each walk must give the reference order.
TEST(AtomStore, LongTailsComeOutInOrder) {
    std::mt19937 rng(41);
    auto randomAtom = [&] {
        // There are 90000 possible atoms, so most adds are new and the tails really grow long.
        return atom("tailp", {n((int32_t)(rng() % 300) - 150), n((int32_t)(rng() % 300))});
    };
    const uint32_t p = randomAtom().predicate;
    auto walked = [&](const ATOMSTORE& store) {
        std::vector<std::string> out;
        for (const ATOM& a : store.predicateRange(p)) out.push_back(printed(a));
        return out;
    };
    auto expected = [](const std::set<ATOM, AtomLess>& set) {
        std::vector<std::string> out;
        for (const ATOM& a : set) out.push_back(printed(a));
        return out;
    };
    ATOMSTORE store;
    std::set<ATOM, AtomLess> reference;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 3000; ++i) {
            ATOM a = randomAtom();
            ASSERT_EQ(store.add(a), reference.insert(a).second);
        }
        // This walk puts the random adds in order before the merges begin, so the second walk of
        // the round deals with the merged runs and the erases between them.
        ASSERT_EQ(walked(store), expected(reference)) << "round " << round;
        for (int merge = 0; merge < 5; ++merge) {
            ATOMSTORE batch;
            for (int i = 0; i < 400; ++i) batch.add(randomAtom());
            walked(batch);  // ordered, so the merge appends one ascending run
            // The reference must take the atoms before the merge, because the merge removes from
            // the batch those that are new to the store.
            for (const ATOM& a : batch.predicateRange(p)) reference.insert(a);
            store.mergeFrom(batch, p);
            for (int i = 0; i < 30; ++i) {
                ATOM a = randomAtom();
                // Many of these atoms are not in the store, so the result is compared for hits and
                // misses alike. The hits leave gaps between the merged runs.
                ASSERT_EQ(store.erase(a), reference.erase(a) != 0);
            }
        }
        ASSERT_EQ(walked(store), expected(reference)) << "round " << round;
    }
}
