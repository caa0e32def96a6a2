// The kept candidates of the look-ahead: the tree's best slots against a
// sort of every filled slot after random changes, the pending units against
// a set of the marks, and whole searches that
// reuse the kept candidates against searches whose first pass visits every
// unit, on random programs that backtrack and fail look-aheads.
#include "generator/keptcandidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "generator_fixture.h"
#include "random_programs.h"
#include "test_util.h"

namespace {

// The best `count` filled slots below `end` by a full sort: larger keys
// first, of equal keys the later slot.
std::vector<uint32_t> sortedBest(const std::vector<std::vector<int64_t>>& keys,
                                 const std::vector<bool>& filled, uint32_t end, int count) {
    std::vector<uint32_t> slots;
    for (uint32_t s = 0; s < end; ++s)
        if (filled[s]) slots.push_back(s);
    std::sort(slots.begin(), slots.end(),
              [&](uint32_t x, uint32_t y) { return keys[x] != keys[y] ? keys[x] > keys[y] : x > y; });
    if ((int)slots.size() > count) slots.resize(count);
    return slots;
}

}  // namespace

TEST(KeptCandidates, TheTreeGivesTheBestSlotsOfEveryPrefix) {
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        const uint32_t atoms = 1 + rng() % 50, slots = 3 * atoms, keyCount = 1 + rng() % 3;
        KeptCandidates kept;
        kept.reset(atoms, keyCount, 1);
        // Sweeps fill the leaves first and set the nodes on the first query.
        if (round % 2 == 0) kept.deferTree();
        std::vector<std::vector<int64_t>> keys(slots, std::vector<int64_t>(keyCount));
        std::vector<bool> filled(slots, false);
        std::vector<uint32_t> best;
        for (int step = 0; step < 300; ++step) {
            const uint32_t slot = rng() % slots;
            if (rng() % 3 == 0) {
                kept.clearSlot(slot);
                filled[slot] = false;
            } else {
                // Few distinct keys, so that ties between slots are common,
                // and the ends of the 32 bits the slots keep.
                const int64_t pool[] = {-1, 0, 1, INT32_MIN, INT32_MAX};
                for (int64_t& k : keys[slot]) k = pool[rng() % (round % 4 < 2 ? 3 : 5)];
                // A record with stamp 0 is copied; others name a cache result.
                KeptCandidates::Counters own{}, complement{};
                own[0] = (int32_t)slot;
                complement[11] = -(int32_t)slot;
                const uint32_t stamp = rng() % 2 == 0 ? 0 : 1 + slot;
                const KeptCandidates::Record ownRecord =
                    stamp == 0 ? kept.keepCopy(own) : KeptCandidates::Record{slot, stamp};
                ASSERT_TRUE(kept.setSlot(slot, slot / 3, slot % 3 == 2, keys[slot].data(), ownRecord,
                                         kept.keepCopy(complement)));
                filled[slot] = true;
            }
            if (step % 7 != 0) continue;
            const uint32_t end = rng() % (slots + 1);
            const int count = 1 + (int)(rng() % 6);
            kept.best(end, count, best);
            ASSERT_EQ(best, sortedBest(keys, filled, end, count)) << "round " << round << " step " << step;
            for (uint32_t s : best) {
                EXPECT_EQ(kept.atomOf(s), s / 3);
                EXPECT_EQ(kept.negativeOf(s), s % 3 == 2);
                const KeptCandidates::Record own = kept.ownOf(s), complement = kept.complementOf(s);
                if (own.stamp == 0)
                    EXPECT_EQ(kept.copy(own.key)[0], (int32_t)s);
                else
                    EXPECT_EQ(own.key, s);
                ASSERT_EQ(complement.stamp, 0u);
                EXPECT_EQ(kept.copy(complement.key)[11], -(int32_t)s);
                std::vector<int64_t> slotKeys(keyCount);
                kept.keysInto(s, slotKeys.data());
                EXPECT_EQ(slotKeys, keys[s]);
            }
        }
    }
}

// A key beyond 32 bits, at any place, sets nothing: the slot keeps its
// candidate and its keys, and the tree its best.
TEST(KeptCandidates, KeysBeyondThirtyTwoBitsSetNothing) {
    for (uint32_t keyCount : {1u, 2u, 3u}) {
        for (uint32_t at = 0; at < keyCount; ++at) {
            for (int64_t beyond : {(int64_t)INT32_MAX + 1, (int64_t)INT32_MIN - 1}) {
                KeptCandidates kept;
                kept.reset(2, keyCount, 1);
                const std::vector<int64_t> keys(keyCount, 5);
                ASSERT_TRUE(kept.setSlot(4, 1, false, keys.data(), {}, {}));
                std::vector<int64_t> wide(keyCount, 7);
                wide[at] = beyond;
                EXPECT_FALSE(kept.setSlot(4, 1, true, wide.data(), {}, {}));
                EXPECT_FALSE(kept.setSlot(0, 0, false, wide.data(), {}, {}));
                std::vector<uint32_t> best;
                kept.best(6, 2, best);
                EXPECT_EQ(best, std::vector<uint32_t>{4});
                EXPECT_FALSE(kept.negativeOf(4));
                std::vector<int64_t> slotKeys(keyCount);
                kept.keysInto(4, slotKeys.data());
                EXPECT_EQ(slotKeys, keys);
            }
        }
    }
}

// A unit that marked an atom's positive literal done, as the partner of
// its own positive literal, counts for the units after it only.
TEST(KeptCandidates, DoneMarksCountForLaterUnits) {
    KeptCandidates kept;
    kept.reset(6, 1, 1);
    uint32_t atom;
    while (kept.nextPending(atom)) {
        uint8_t marks;
        uint32_t partner;
        kept.leave(atom, marks, partner);
        const bool second = atom == 2;
        kept.enter(atom, second ? KeptCandidates::MARK_POSITIVE | KeptCandidates::MARK_PARTNER : 0,
                   second ? 4 : KeptCandidates::NONE, second ? 2 : 0, second ? 2 : 0, false, second, 3, marks,
                   partner);
    }
    EXPECT_FALSE(kept.positiveDoneBefore(4, 2));
    EXPECT_TRUE(kept.positiveDoneBefore(4, 3));
    EXPECT_TRUE(kept.positiveDoneBefore(2, 3));
    EXPECT_FALSE(kept.positiveDoneBefore(2, 2));
    EXPECT_EQ(kept.lookaheads, 2u);
    // Unit 2 no longer marks its partner: unit 4, which reads that mark, is visited again.
    kept.beginPass();
    kept.markPending(2);
    ASSERT_TRUE(kept.nextPending(atom));
    ASSERT_EQ(atom, 2u);
    uint8_t marks;
    uint32_t partner;
    kept.leave(atom, marks, partner);
    EXPECT_EQ(kept.lookaheads, 0u);
    kept.enter(atom, KeptCandidates::MARK_POSITIVE, 4, 1, 1, false, true, 3, marks, partner);
    ASSERT_TRUE(kept.nextPending(atom));
    EXPECT_EQ(atom, 4u);
    EXPECT_FALSE(kept.nextPending(atom));
    EXPECT_FALSE(kept.positiveDoneBefore(4, 5));
}

// A visit that a failed look-ahead ends early: the unit gives up its marks,
// so the later units that read them are visited again, and it is visited
// again itself; a sweep goes on from it in the next pass.
TEST(KeptCandidates, AnInterruptedVisitIsVisitedAgain) {
    using K = KeptCandidates;
    // One pass: the pending units in order; unit 2 marks its positive
    // literal and its partner 5 done unless `unmarked`, the visit of
    // `interrupted` ends early.
    auto pass = [](K& kept, uint32_t interrupted, bool unmarked = false) {
        std::vector<uint32_t> order;
        kept.beginPass();
        for (uint32_t atom; kept.nextPending(atom);) {
            order.push_back(atom);
            uint8_t marks;
            uint32_t partner;
            kept.leave(atom, marks, partner);
            if (atom == interrupted) {
                kept.interrupt(atom, true, 3, marks, partner);
                break;
            }
            const bool second = atom == 2 && !unmarked;
            kept.enter(atom, second ? K::MARK_POSITIVE | K::MARK_PARTNER : 0, second ? 5 : K::NONE, 2, 1,
                       false, true, 3, marks, partner);
        }
        return order;
    };
    using Order = std::vector<uint32_t>;
    struct Case {
        const char* what;
        uint32_t inSweep;     // the unit the first pass, a sweep, ends at
        uint32_t afterSweep;  // or the unit the pass after a whole sweep ends at (then pending alone)
        Order interrupted;    // the pass that ends early
        uint64_t lookaheads;  // then counted by the units
        Order next;           // the pass after it
    };
    const std::vector<Case> cases = {
        {"in a sweep", 3, K::NONE, {0, 1, 2, 3}, 6, {3, 4, 5, 6, 7}},
        {"after a sweep", K::NONE, 2, {2}, 14, {2, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        K kept;
        kept.reset(8, 1, 1);
        if (c.inSweep != K::NONE) {
            ASSERT_EQ(pass(kept, c.inSweep), c.interrupted);
        } else {
            ASSERT_EQ(pass(kept, K::NONE), (Order{0, 1, 2, 3, 4, 5, 6, 7}));
            EXPECT_TRUE(kept.positiveDoneBefore(5, 6));
            kept.markPending(c.afterSweep);
            ASSERT_EQ(pass(kept, c.afterSweep), c.interrupted);
            EXPECT_FALSE(kept.positiveDoneBefore(5, 6));
        }
        // The interrupted unit counts nothing, and a sweep goes on in the
        // next pass. There unit 2 marks nothing: unit 5 is visited again
        // because the interrupted visit gave up its mark.
        EXPECT_EQ(kept.lookaheads, c.lookaheads);
        EXPECT_EQ(kept.sweeping(), c.inSweep != K::NONE);
        EXPECT_EQ(pass(kept, K::NONE, true), c.next);
        EXPECT_FALSE(kept.sweeping());
        EXPECT_EQ(pass(kept, K::NONE), Order{});
    }
}

// The pending units of a pass come in atom order, each once, against a set
// of the marks, after random marks spread over many words of bits, sparse
// and dense, and at the last units; a visited unit marks later units
// pending, which the same pass visits, as a visit's changes do.
TEST(KeptCandidates, PendingUnitsComeInOrder) {
    using K = KeptCandidates;
    constexpr uint32_t atoms = 3 * 4096 + 70;
    std::mt19937 random(7);
    K kept;
    kept.reset(atoms, 1, 1);
    kept.beginPass();
    for (uint32_t atom, expected = 0; kept.nextPending(atom); ++expected) ASSERT_EQ(atom, expected);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::set<uint32_t> marked;
        // Sparse rounds leave most words empty, dense ones fill some.
        const uint32_t marks = round % 3 == 0 ? 2 : round % 3 == 1 ? 40 : 3000;
        for (uint32_t i = 0; i < marks; ++i) {
            const uint32_t a = round % 5 == 0 ? atoms - 1 - random() % 64 : random() % atoms;
            kept.markPending(a);
            marked.insert(a);
        }
        std::vector<uint32_t> visited;
        kept.beginPass();
        for (uint32_t atom; kept.nextPending(atom);) {
            visited.push_back(atom);
            ASSERT_EQ(marked.count(atom), 1u);
            marked.erase(atom);
            if (random() % 8 == 0) {
                const uint32_t later = atom + 1 + random() % 5000;
                if (later < atoms) {
                    kept.markPending(later);
                    marked.insert(later);
                }
            }
        }
        EXPECT_TRUE(marked.empty());
        EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end()));
        EXPECT_EQ(std::adjacent_find(visited.begin(), visited.end()), visited.end());
    }
}

// The kept units rest for RESTING passes after they are given up, and for
// twice as long as the last time when the pass after the sweep that built
// them gives them up, up to LONGEST_REST.
TEST(KeptCandidates, RestsGrowWhileTheBuiltUnitsDoNotPay) {
    using K = KeptCandidates;
    struct Case {
        uint32_t passes;  // on the built units before they are given up
        uint32_t rest;    // the passes that rest then
    };
    const std::vector<Case> cases = {
        {2, K::RESTING},      {1, 2 * K::RESTING},  {2, 4 * K::RESTING},  {3, K::RESTING},
        {2, 2 * K::RESTING},  {2, 4 * K::RESTING},  {2, 8 * K::RESTING},  {2, 16 * K::RESTING},
        {2, 32 * K::RESTING}, {2, K::LONGEST_REST}, {2, K::LONGEST_REST}, {9, K::RESTING},
    };
    K kept;
    for (size_t i = 0; i < cases.size(); ++i) {
        kept.reset(4, 1, 1);
        for (uint32_t p = 0; p < cases[i].passes; ++p) kept.beginPass();
        kept.rest();
        EXPECT_FALSE(kept.holds(4, 1, 1));
        uint32_t resting = 0;
        while (kept.resting()) ++resting;
        EXPECT_EQ(resting, cases[i].rest) << "rest " << i;
    }
}

namespace {

std::string randomText(std::mt19937& rng, int round) {
    return round % 2 == 0 ? randomColouring(rng, 8 + (int)(rng() % 20), 15 + (int)(rng() % 40))
                          : withoutDuplicates(randomProgram(rng, 10 + (int)(rng() % 16)));
}

std::string keptSearch(const std::string& text, bool reuse, int capacity,
                       const std::vector<unsigned>& criteria, const std::vector<unsigned>& kinds) {
    GeneratorOptions options;
    options.candidateLimit = capacity;
    options.tuning.reuseCandidates = reuse;
    return criteriaSearchTrace(text, criteria, kinds, options);
}

}  // namespace

// Lists of every capacity, keyed criteria under several combination kinds
// (and guarded ones, which keep the walk over every unit).
TEST(KeptCandidates, ReuseKeepsTheSearch) {
    struct CriteriaCase {
        std::vector<unsigned> criteria, kinds;
    };
    const std::vector<CriteriaCase> cases = {
        {{0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, std::vector<unsigned>(10, 0)},
        {{14, 1015, 16, 21, 6, 13, 29}, {1, 2, 3, 4, 0, 1, 2}},
        {{9, 1021}, {3, 0}},
        {{1, 15, 3}, {0, 0, 0}},
    };
    std::mt19937 rng(29);
    for (int round = 0; round < 160; ++round) {
        const CriteriaCase& c = cases[round % cases.size()];
        const int capacity = std::vector<int>{5, 1, 3, 12}[round / 4 % 4];
        const std::string text = randomText(rng, round);
        ASSERT_EQ(keptSearch(text, true, capacity, c.criteria, c.kinds),
                  keptSearch(text, false, capacity, c.criteria, c.kinds))
            << text;
    }
}
