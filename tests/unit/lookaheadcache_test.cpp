// The reuse of look-ahead results: the cache's own bookkeeping (stamps,
// replaced results, compaction, results it refuses), and the search with
// reuse against the search that computes every look-ahead, on random
// programs large enough to reuse results and to backtrack.
#include "generator/lookaheadcache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <sstream>

#include "generator_fixture.h"
#include "random_programs.h"

namespace {

// A result's slice as a store takes it: its atoms, then the words of its bands.
std::vector<uint32_t> slice(const std::vector<uint32_t>& atoms,
                            const std::vector<LookaheadCache::Band>& bands) {
    std::vector<uint32_t> entries = atoms;
    for (const LookaheadCache::Band& b : bands) entries.push_back(b.word());
    return entries;
}

LookaheadCache::Result result(int32_t first, bool failed = false) {
    LookaheadCache::Result r;
    r.failed = failed;
    r.counters[0] = first;
    r.counters[11] = -first;
    return r;
}

}  // namespace

TEST(LookaheadCache, AResultLastsUntilOneOfItsAtomsChanges) {
    LookaheadCache cache;
    cache.reset(6, 10);
    LookaheadCache::Found r;
    EXPECT_FALSE(cache.find(0, r));
    const std::vector<uint32_t> atoms0{1, 2}, atoms1{3}, none{};
    cache.changed(1);  // before the store: no effect on it
    cache.store(0, result(7, true), atoms0);
    cache.store(1, result(9), atoms1);
    cache.store(2, result(4), none);
    ASSERT_TRUE(cache.find(0, r));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ((*r.counters)[0], 7);
    EXPECT_EQ((*r.counters)[11], -7);
    cache.changed(4);
    EXPECT_TRUE(cache.find(0, r));
    cache.changed(2);
    EXPECT_FALSE(cache.find(0, r));
    EXPECT_TRUE(cache.find(1, r));
    EXPECT_EQ((*r.counters)[0], 9);
    EXPECT_TRUE(cache.find(2, r));      // depends on nothing
    cache.store(0, result(8), atoms0);  // a new result replaces the stale one
    ASSERT_TRUE(cache.find(0, r));
    EXPECT_EQ((*r.counters)[0], 8);
    cache.forget(0);
    EXPECT_FALSE(cache.find(0, r));
    EXPECT_TRUE(cache.find(2, r));
}

TEST(LookaheadCache, ResultsBeyondItsFieldsAreNotKept) {
    LookaheadCache cache;
    cache.reset(2, 4);
    LookaheadCache::Found r;
    const std::vector<uint32_t> atoms{0};
    cache.store(0, result(5), atoms);
    cache.store(0, result(40000), atoms);  // replaces the kept result, and is not kept
    EXPECT_FALSE(cache.find(0, r));
    LookaheadCache::Result extremes;
    extremes.counters[0] = -32768;
    extremes.counters[1] = 32767;
    cache.store(1, extremes, atoms);
    ASSERT_TRUE(cache.find(1, r));
    EXPECT_EQ((*r.counters)[0], -32768);
    EXPECT_EQ((*r.counters)[1], 32767);
    // One step beyond 16 bits on either side, in any counter, or a slice
    // longer than 65535 entries.
    for (size_t counter = 0; counter < LookaheadCache::COUNTERS; ++counter)
        for (int32_t beyond : {-32769, 32768, INT32_MIN, INT32_MAX}) {
            LookaheadCache::Result wide;
            wide.counters[counter] = beyond;
            EXPECT_EQ(cache.store(0, wide, atoms), 0u) << counter << " " << beyond;
            EXPECT_FALSE(cache.find(0, r));
        }
    LookaheadCache wideCache;
    wideCache.reset(2, 65536);
    std::vector<uint32_t> many(65535);
    for (uint32_t a = 0; a < many.size(); ++a) many[a] = a;
    EXPECT_NE(wideCache.store(0, result(1), many), 0u);
    many.push_back(65535);
    EXPECT_EQ(wideCache.store(1, result(1), many), 0u);
    EXPECT_TRUE(wideCache.find(0, r));
    EXPECT_FALSE(wideCache.find(1, r));
}

// Results replaced again and again, against a plain record of what should be
// kept: the pool stays within a bound of the live slices.
TEST(LookaheadCache, CompactionKeepsTheLiveResults) {
    std::mt19937 rng(99);
    const uint32_t keys = 300, atoms = 50;
    LookaheadCache cache;
    cache.reset(keys, atoms);
    std::vector<int> expected(keys, -1);                 // the kept value, -1 none
    std::vector<std::vector<uint32_t>> dependsOn(keys);  // its atoms
    for (int step = 0; step < 200000; ++step) {
        const uint32_t key = rng() % keys;
        if (rng() % 4 == 0) {
            const uint32_t a = rng() % atoms;
            cache.changed(a);
            for (uint32_t k = 0; k < keys; ++k) {
                for (uint32_t d : dependsOn[k])
                    if (d == a) expected[k] = -1;
            }
            continue;
        }
        std::vector<uint32_t> on;
        for (uint32_t i = 0, n = rng() % 6; i < n; ++i) on.push_back(rng() % atoms);
        const int value = (int)(rng() % 1000);
        cache.store(key, result(value), on);
        expected[key] = value;
        dependsOn[key] = on;
        if (step % 997 == 0) {
            for (uint32_t k = 0; k < keys; ++k) {
                LookaheadCache::Found r;
                ASSERT_EQ(cache.find(k, r), expected[k] >= 0) << "key " << k << " at step " << step;
                if (expected[k] >= 0) {
                    EXPECT_EQ((*r.counters)[0], expected[k]);
                }
            }
            EXPECT_LT(cache.pooled(), 3 * keys * 6 + 65536 * 2);
        }
    }
}

// With reports on, every change lists each kept result that it makes stale,
// once, against a reference that keeps every result's atoms, and finds
// exactly the results none of whose atoms changed; the pool is compacted many
// times on the way, and results are replaced, forgotten and refused (too many
// atoms).
TEST(LookaheadCache, StaleReportsListEveryResultAChangeMakesStale) {
    std::mt19937 rng(7);
    const uint32_t keys = 200, atoms = 40;
    LookaheadCache cache;
    cache.reset(keys, atoms);
    struct Kept {
        std::vector<uint32_t> atoms;
        bool kept = false, reported = false, stale = false;
    };
    std::vector<Kept> reference(keys);
    std::vector<uint32_t> expected;
    std::vector<uint32_t> tooMany(70000, 0);
    for (int step = 0; step < 300000; ++step) {
        // From the start of the reports on, a kept result is reported once
        // at the first change of one of its atoms.
        if (step == 1000) {
            cache.reportStale(true);
            for (Kept& r : reference) r.reported = false;
        }
        const uint32_t key = rng() % keys;
        const uint32_t kind = rng() % 8;
        if (kind < 2) {
            const uint32_t a = rng() % atoms;
            cache.changed(a);
            for (uint32_t k = 0; k < keys; ++k) {
                Kept& r = reference[k];
                if (!r.kept || std::find(r.atoms.begin(), r.atoms.end(), a) == r.atoms.end()) continue;
                r.stale = true;
                if (r.reported) continue;
                r.reported = true;
                if (step >= 1000) expected.push_back(k);
            }
        } else if (kind == 2) {
            cache.forget(key);
            reference[key].kept = false;
        } else if (step % 50000 == 3) {
            EXPECT_EQ(cache.store(key, result(1), tooMany), 0u);
            reference[key].kept = false;
        } else {
            std::vector<uint32_t> on;
            for (uint32_t i = 0, n = rng() % 7; i < n; ++i) on.push_back(rng() % atoms);
            cache.store(key, result((int)step % 1000), on);
            reference[key] = {on, true, false, false};
        }
        if (step < 1000 || step % 13 != 0) continue;
        // A result is found while none of its atoms changed: those stored
        // before the reports by their atoms, the later ones by being kept.
        for (uint32_t k = 0; k < keys; ++k) {
            LookaheadCache::Found found;
            ASSERT_EQ(cache.find(k, found), reference[k].kept && !reference[k].stale)
                << "step " << step << " key " << k;
        }
        std::vector<uint32_t> reported = cache.staleKeys();
        std::sort(reported.begin(), reported.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(reported, expected) << "step " << step;
        cache.clearStaleKeys();
        expected.clear();
    }
}

// A band holds against the counts of now: a count that moves within it and
// back leaves the result exact, one that leaves it makes the result stale,
// and with reports on, checkBands reports it once (the change of the band's
// atom queues the check; the counts are read at the check). Random walks
// against a reference that keeps every result's atoms and bands.
TEST(LookaheadCache, BandsHoldWhileTheirCountsStayAtOrAboveTheBound) {
    std::mt19937 rng(11);
    const uint32_t keys = 60, atoms = 20;
    std::vector<uint32_t> counts(atoms, 6);
    LookaheadCache cache;
    cache.reset(keys, atoms, counts.data());
    struct Kept {
        std::vector<uint32_t> atoms;
        std::vector<LookaheadCache::Band> bands;
        bool kept = false, stale = false, sinceReports = false;
    };
    std::vector<Kept> reference(keys);
    auto bandsHold = [&](const Kept& r) {
        return std::all_of(r.bands.begin(), r.bands.end(),
                           [&](const LookaheadCache::Band& b) { return counts[b.atom] >= b.least; });
    };
    for (int step = 0; step < 200000; ++step) {
        if (step == 500) cache.reportStale(true);
        const bool reporting = step >= 500;
        const uint32_t key = rng() % keys, kind = rng() % 8;
        if (kind < 3) {
            // A count moves (with the change of its atom, as a rule of it changed).
            const uint32_t a = rng() % atoms;
            counts[a] = rng() % 9;
            cache.changed(a);
            for (Kept& r : reference)
                if (r.kept && std::find(r.atoms.begin(), r.atoms.end(), a) != r.atoms.end()) r.stale = true;
        } else if (kind == 3) {
            cache.forget(key);
            reference[key].kept = false;
        } else {
            Kept r;
            r.kept = true;
            r.sinceReports = reporting;
            for (uint32_t i = 0, n = rng() % 3; i < n; ++i) r.atoms.push_back(rng() % atoms);
            for (uint32_t i = 0, n = rng() % 4; i < n; ++i)
                r.bands.push_back({(uint32_t)(rng() % atoms), (uint32_t)(rng() % 8)});
            if (!bandsHold(r)) continue;
            cache.store(key, result((int)step % 1000), slice(r.atoms, r.bands), r.bands.size());
            reference[key] = r;
        }
        if (reporting) {
            cache.checkBands();
            for (uint32_t k : cache.staleKeys()) {
                Kept& r = reference[k];
                // Before the reports, stale results stay in the cache; a change reports them later.
                ASSERT_FALSE(r.kept && !r.stale && bandsHold(r)) << "step " << step << " key " << k;
                r.kept = false;
            }
            cache.clearStaleKeys();
        }
        for (uint32_t k = 0; k < keys; ++k) {
            Kept& r = reference[k];
            LookaheadCache::Found found;
            const bool exact = r.kept && !r.stale && bandsHold(r);
            ASSERT_EQ(cache.find(k, found), exact) << "step " << step << " key " << k;
            // Every result stored with reports on that is no longer exact was reported.
            if (r.sinceReports && r.kept) {
                ASSERT_TRUE(exact) << "step " << step << " key " << k;
            }
            if (r.stale) r.kept = false;
        }
    }
}

// An atom's band chain is walked only when its count falls below the largest
// bound of its bands: the bound stays above every kept band through
// forgotten results, walks and compactions, and a walk lowers it to the bands
// it keeps, so that a later store with a higher bound raises it again.
TEST(LookaheadCache, BandChecksFollowTheLargestBoundOfTheChain) {
    std::vector<uint32_t> counts{6, 6};
    LookaheadCache cache;
    cache.reset(6, 2, counts.data());
    cache.reportStale(true);
    const std::vector<uint32_t> none{};
    auto staleAfter = [&](uint32_t count) {
        counts[0] = count;
        cache.changed(0);
        cache.checkBands();
        std::vector<uint32_t> keys = cache.staleKeys();
        cache.clearStaleKeys();
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const std::vector<LookaheadCache::Band> high{{0, 5}}, low{{0, 2}}, lowest{{0, 1}};
    cache.store(0, result(1), slice(none, high), 1);
    cache.store(1, result(2), slice(none, low), 1);
    EXPECT_EQ(staleAfter(5), std::vector<uint32_t>{});
    cache.forget(0);
    EXPECT_EQ(staleAfter(3), std::vector<uint32_t>{});
    EXPECT_EQ(staleAfter(1), std::vector<uint32_t>{1});
    cache.store(2, result(3), slice(none, lowest), 1);
    EXPECT_EQ(staleAfter(1), std::vector<uint32_t>{});
    counts[0] = 6;
    cache.store(3, result(4), slice(none, high), 1);
    // Replaced results compact the pool; the chain of atom 0 is linked anew.
    const std::vector<uint32_t> other{1};
    const size_t pooled = cache.pooled();
    for (int i = 0; i < 40000; ++i) cache.store(4, result(i % 100), other);
    EXPECT_LT(cache.pooled(), pooled + 40000);
    EXPECT_EQ(staleAfter(4), std::vector<uint32_t>{3});
    EXPECT_EQ(staleAfter(0), std::vector<uint32_t>{2});
    LookaheadCache::Found r;
    EXPECT_TRUE(cache.find(4, r));
}

// The cost words of a result stay with its key, beside those of the other
// keys and of the must-be-true keys made at their first store, until the key
// is stored again.
TEST(LookaheadCache, CostWordsStayWithTheirKey) {
    LookaheadCache cache;
    cache.reset(9, 3, nullptr, 3);
    const std::vector<uint32_t> none{};
    const uint32_t first[3] = {1, 2, 3}, second[3] = {4, 5, 6}, mustBeTrue[3] = {7, 8, 9},
                   again[3] = {0, 0, 1};
    cache.store(0, result(1), none, {}, first);
    cache.store(1, result(2), none, {}, second);
    cache.store(5, result(3), none, {}, mustBeTrue);
    auto words = [&](uint32_t key) {
        const uint32_t* w = cache.storedCosts(key);
        return std::vector<uint32_t>(w, w + 3);
    };
    EXPECT_EQ(words(0), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(words(1), (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(words(5), (std::vector<uint32_t>{7, 8, 9}));
    cache.store(0, result(4), none, {}, again);
    EXPECT_EQ(words(0), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(words(1), (std::vector<uint32_t>{4, 5, 6}));
}

// With reports on, a result that a change makes stale is dropped at once:
// results stored once and made stale never pile up in the pool, however many
// there are, and their counters stay readable by their stamps.
TEST(LookaheadCache, StaleResultsLeaveThePool) {
    const uint32_t keys = 100000, atoms = 1000;
    LookaheadCache cache;
    cache.reset(keys, atoms);
    cache.reportStale(true);
    std::vector<uint32_t> stamps(keys);
    size_t largestPool = 0;
    for (uint32_t key = 0; key < keys; ++key) {
        const std::vector<uint32_t> on{key % atoms, (key + 1) % atoms, (key + 2) % atoms};
        stamps[key] = cache.store(key, result((int)(key % 1000)), on);
        ASSERT_NE(stamps[key], 0u);
        cache.changed(key % atoms);
        largestPool = std::max(largestPool, cache.pooled());
        LookaheadCache::Found r;
        ASSERT_FALSE(cache.find(key, r));
        const LookaheadCache::KeptCounters* counters = cache.storedCounters(key, stamps[key]);
        ASSERT_NE(counters, nullptr);
        EXPECT_EQ((*counters)[0], (int)(key % 1000));
    }
    EXPECT_EQ(cache.staleKeys().size(), (size_t)keys);
    // The stale results would hold 4 entries each.
    EXPECT_LT(largestPool, (size_t)keys);
}

namespace {

// The answer sets in order and the statistics of one search over the text;
// `trial` is the length of the cache's trial, `gaveUp` counts the searches
// that ended without the cache, and `answered` receives the look-aheads that
// kept results answered from the second run on.
// Strategic companies: every company in the heads of several products'
// disjunctions and of a control rule, so that many atoms have four or more
// supports and the look-aheads' results depend on support counts by bands;
// constraints with a negative literal make atoms must-be-true on the way.
// With `twoHeaded`, some control rules name two controlled companies.
std::string randomStrategic(std::mt19937& rng, int companies, bool twoHeaded = false) {
    std::string text;
    auto strat = [](int c) { return "s" + std::to_string(c); };
    for (int c = 0; c < companies / 6; ++c)
        text += ":- " + strat((int)(rng() % companies)) + ", not " + strat((int)(rng() % companies)) + ". ";
    for (int p = 0, products = (1 + (int)(rng() % 3)) * companies; p < products; ++p) {
        const int producers = 2 + (int)(rng() % 3);
        for (int i = 0; i < producers; ++i) text += (i ? " v " : "") + strat((int)(rng() % companies));
        text += ". ";
    }
    for (int w = 0; w < companies; ++w) {
        if (rng() % 5 == 0) continue;
        text += strat(w);
        if (twoHeaded && rng() % 2)
            text += " v " + strat((w + 1 + (int)(rng() % (companies - 1))) % companies);
        text += " :- ";
        for (int i = 0, n = 1 + (int)(rng() % 3); i < n; ++i)
            text += (i ? ", " : "") + strat((w + 1 + (int)(rng() % (companies - 1))) % companies);
        text += ". ";
    }
    return text;
}

// Weighted covers: every node in or out (a disjunction), no edge with both
// ends out, weak constraints of one or two literals with weights 1 to 4 on
// up to `levels` levels pricing nodes and pairs, so that the bound cuts
// look-aheads off and forces weak constraints while others stay cheap; with
// `mustBeTrue`, constraints with a negative literal make nodes must be true
// on the way. Some nodes are derived from others too.
std::string randomWeighted(std::mt19937& rng, int nodes, int levels, bool mustBeTrue) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto in = [](int v) { return "i" + std::to_string(v); };
    auto out = [](int v) { return "o" + std::to_string(v); };
    auto price = [&]() {
        return ". [" + std::to_string(1 + pick(4)) + ":" + std::to_string(1 + pick(levels)) + "] ";
    };
    std::string text;
    for (int v = 0; v < nodes; ++v) text += in(v) + " v " + out(v) + ". ";
    for (int e = 0, edges = nodes + pick(nodes); e < edges; ++e) {
        const int a = pick(nodes), b = pick(nodes);
        if (a != b) text += ":- " + out(a) + ", " + out(b) + ". ";
    }
    for (int v = 0; v < nodes; ++v)
        if (pick(4) != 0) text += ":~ " + in(v) + price();
    for (int i = 0, pairs = nodes / 2; i < pairs; ++i)
        text += ":~ " + (pick(2) ? in(pick(nodes)) : out(pick(nodes))) + ", " + (pick(2) ? "not " : "") +
                in(pick(nodes)) + price();
    for (int i = 0, derived = nodes / 6; i < derived; ++i)
        text += in(pick(nodes)) + " :- " + in(pick(nodes)) + ", " + out(pick(nodes)) + ". ";
    if (mustBeTrue)
        for (int i = 0, forced = 1 + nodes / 8; i < forced; ++i)
            text += ":- " + out(pick(nodes)) + ", not " + in(pick(nodes)) + ". ";
    return text;
}

// Paths through guessed arcs: each arc in or out, reached nodes derived
// along the arcs that are in (a positive loop through every cycle of the
// graph), every node or some of them reached, at most one arc out of a node
// in, and with `weighted` a price on the arcs. Look-aheads take support
// from reached nodes, so that the unfounded-set check runs in most of them.
// With `disjunctive` some derivations also have a head atom outside the
// loop.
std::string randomPaths(std::mt19937& rng, int nodes, bool weighted, bool disjunctive) {
    auto node = [](int v) { return "r" + std::to_string(v); };
    auto arc = [](int a, int b) { return "a" + std::to_string(a) + "_" + std::to_string(b); };
    std::string text = node(0) + ". ";
    std::vector<std::pair<int, int>> arcs;
    for (int a = 0; a < nodes; ++a)
        for (int i = 0, out = 1 + (int)(rng() % 3); i < out; ++i) {
            const int b = (int)(rng() % nodes);
            if (b == a || std::find(arcs.begin(), arcs.end(), std::pair{a, b}) != arcs.end()) continue;
            arcs.push_back({a, b});
        }
    for (auto [a, b] : arcs) {
        text += arc(a, b) + " v n" + arc(a, b) + ". ";
        if (disjunctive && rng() % 4 == 0)
            text += node(b) + " v z" + std::to_string(b) + " :- " + node(a) + ", " + arc(a, b) + ". ";
        else
            text += node(b) + " :- " + node(a) + ", " + arc(a, b) + ". ";
        if (weighted) text += ":~ " + arc(a, b) + ". [" + std::to_string(1 + rng() % 5) + ":1] ";
    }
    for (size_t i = 0; i < arcs.size(); ++i)
        for (size_t j = i + 1; j < arcs.size(); ++j)
            if (arcs[i].first == arcs[j].first)
                text += ":- " + arc(arcs[i].first, arcs[i].second) + ", " +
                        arc(arcs[j].first, arcs[j].second) + ". ";
    const bool all = rng() % 2 == 0;
    for (int v = 1; v < nodes; ++v)
        if (all || rng() % 3 == 0) text += ":- not " + node(v) + ". ";
    return text;
}

// With checkReusedLookaheads: the answered look-aheads computed again, those
// that differed, and the bands of the results kept from the second run on.
struct ReuseCheck {
    uint64_t checked = 0, differences = 0, bands = 0;
};

std::string cachedSearch(const std::string& text, bool reuse, bool gus, uint32_t trial = 16384,
                         int* gaveUp = nullptr, uint64_t* answered = nullptr, ReuseCheck* check = nullptr) {
    GroundFixture p(text);
    GeneratorSettings settings;
    settings.rules = &p.rules;
    settings.constraints = &p.constraints;
    settings.weakConstraints = &p.weakConstraints;
    settings.flags = GENERATOR_MODEL_CHECKS | (gus ? GENERATOR_GUS : 0);
    settings.hasAggregates = !p.aggregates.empty();
    settings.levelCount = p.levels;
    settings.heuristicCriteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    settings.combinationKinds = std::vector<unsigned>(10, 0);
    settings.options.tuning.reuseLookaheads = reuse;
    // Checked, every answer comes from the cache itself, none from kept candidates.
    settings.options.tuning.checkReusedLookaheads = check != nullptr;
    settings.options.tuning.reuseCandidates = check == nullptr;
    return searchTrace(
        p, settings, [&](MODELGENERATOR& g) { g.reuse.lookaheadCacheTrialLength = trial; },
        [&](const MODELGENERATOR& g) {
            if (gaveUp && g.reuse.lookaheadCacheTrial.judged && !g.reuse.lookaheadCacheOn) ++*gaveUp;
            if (answered) *answered = g.reuse.lookaheadCacheTrial.answered(g.lookAheadCount);
            if (check)
                *check = {g.reuse.reusedChecked, g.reuse.reusedDifferences,
                          g.reuse.lookaheadCacheTrial.bands};
        });
}

// The searches of the text with the cache, with every answered look-ahead
// computed again, without that and under a trial of length `trial`, each
// against the one that computes every look-ahead; the checked look-aheads
// are added to `checked`.
void expectReuseKeepsTheSearch(const std::string& text, bool gus, uint32_t trial, uint64_t& checked) {
    ReuseCheck check;
    const std::string computed = cachedSearch(text, false, gus);
    ASSERT_EQ(cachedSearch(text, true, gus, 16384, nullptr, nullptr, &check), computed) << text;
    ASSERT_EQ(check.differences, 0u) << text;
    ASSERT_EQ(cachedSearch(text, true, gus), computed) << text;
    ASSERT_EQ(cachedSearch(text, true, gus, trial), computed) << "trial " << trial << "\n" << text;
    checked += check.checked;
}

}  // namespace

// With a short trial the cache is given up at every point of a search, in
// the middle of passes over kept candidates and below levels whose changes
// the kept preselection heard from the cache; the search must not notice.
TEST(LookaheadCache, ReuseKeepsTheSearch) {
    std::mt19937 rng(31);
    int searches = 0, gaveUp = 0;
    for (int round = 0; round < 300; ++round) {
        const bool gus = round % 2 == 0;
        const std::string text = round % 3 == 0
                                     ? randomColouring(rng, 8 + (int)(rng() % 14), 20 + (int)(rng() % 25))
                                     : withoutDuplicates(randomProgram(rng, 10 + (int)(rng() % 16)));
        const std::string reused = cachedSearch(text, true, gus), computed = cachedSearch(text, false, gus);
        ASSERT_EQ(reused, computed) << text;
        const uint32_t trial = 1 + (uint32_t)(rng() % 40);
        ASSERT_EQ(cachedSearch(text, true, gus, trial, &gaveUp), computed) << "trial " << trial << "\n"
                                                                           << text;
        ++searches;
    }
    EXPECT_EQ(searches, 300);
    // Most random programs reuse too little to keep the cache.
    EXPECT_GT(gaveUp, 50);
}

// Every look-ahead the cache answers, on programs whose results depend on
// support counts through bands and on random programs and colourings, is
// computed again at the point it is answered and must give the same result;
// the search, with kept candidates or without, must be the one that computes
// every look-ahead.
TEST(LookaheadCache, EveryAnsweredLookaheadEqualsItsComputation) {
    std::mt19937 rng(23);
    ReuseCheck all;
    for (int round = 0; round < 90; ++round) {
        const bool gus = round % 2 == 0;
        const std::string text = round % 3 != 2 ? randomStrategic(rng, 30 + (int)(rng() % 60))
                                 : round % 2
                                     ? randomColouring(rng, 8 + (int)(rng() % 14), 20 + (int)(rng() % 25))
                                     : withoutDuplicates(randomProgram(rng, 10 + (int)(rng() % 16)));
        ReuseCheck check;
        const std::string computed = cachedSearch(text, false, gus);
        ASSERT_EQ(cachedSearch(text, true, gus, 16384, nullptr, nullptr, &check), computed) << text;
        ASSERT_EQ(check.differences, 0u) << text;
        ASSERT_EQ(cachedSearch(text, true, gus), computed) << text;
        all.checked += check.checked;
        all.bands += check.bands;
    }
    // Bands on head atoms of every value: with companies that must be true
    // and companies that are facts, look-aheads take supports from head
    // atoms that are undefined, false, true and must-be-true.
    std::mt19937 forcedRng(29);
    for (int round = 0; round < 100; ++round) {
        const int companies = 12 + (int)(forcedRng() % 30);
        std::string text = randomStrategic(forcedRng, companies);
        for (int i = 0, forced = 1 + companies / 4; i < forced; ++i) {
            const std::string s = "s" + std::to_string(forcedRng() % companies);
            text += forcedRng() % 2 ? ":- not " + s + ". " : s + ". ";
        }
        ReuseCheck check;
        const std::string computed = cachedSearch(text, false, false);
        ASSERT_EQ(cachedSearch(text, true, false, 16384, nullptr, nullptr, &check), computed) << text;
        ASSERT_EQ(check.differences, 0u) << text;
        all.checked += check.checked;
    }
    EXPECT_GT(all.checked, 500u);
    EXPECT_GT(all.bands, 1000u);
    // Weak constraints: the results depend on the weak constraints' counters
    // and on the cost and the bound, which fall and rise across the search.
    std::mt19937 weightedRng(37);
    uint64_t weightedChecked = 0;
    for (int round = 0; round < 120; ++round) {
        const bool gus = round % 2 == 0;
        const std::string text =
            round % 4 == 3
                ? withoutDuplicates(randomProgram(weightedRng, 10 + (int)(weightedRng() % 16)))
                : randomWeighted(weightedRng, 12 + (int)(weightedRng() % 30), 1 + round % 3, round % 4 == 1);
        const uint32_t trial = 1 + (uint32_t)(weightedRng() % 40);
        ASSERT_NO_FATAL_FAILURE(expectReuseKeepsTheSearch(text, gus, trial, weightedChecked));
    }
    EXPECT_GT(weightedChecked, 2000u);
}

// A rule counts as closed for look-aheads while no step reads more of it
// than its status: a false body, or a true head atom it does not support
// while no body literal can become true or, outside the non-HCF components,
// whatever its body. A rule whose true head atoms leave open body literals
// in a non-HCF component is read (a body literal made true counts the rule's
// support), so a change of those literals must be announced.
TEST(LookaheadCache, ARuleIsClosedForLookaheadsWhileNoStepReadsItsCounters) {
    struct Case {
        bool loop;  // a and b in a cycle: the rule is in a non-HCF component
        std::vector<std::pair<std::string, int32_t>> choices;
        bool closed;
    };
    const std::vector<Case> cases = {
        {true, {}, false},
        {true, {{"e", VALUE_TRUE}}, false},  // both head atoms true, c and d open
        {true, {{"e", VALUE_TRUE}, {"c", VALUE_TRUE}}, false},
        {true, {{"e", VALUE_TRUE}, {"c", VALUE_TRUE}, {"d", VALUE_TRUE}}, true},
        {true, {{"e", VALUE_TRUE}, {"c", VALUE_FALSE}}, true},
        {true, {{"c", VALUE_FALSE}}, true},
        {true, {{"c", VALUE_TRUE}, {"d", VALUE_TRUE}}, false},
        {false, {{"e", VALUE_TRUE}}, false},  // a true alone: the rule supports it
        {false, {{"e", VALUE_TRUE}, {"f", VALUE_TRUE}}, true},
        {false, {{"e", VALUE_TRUE}, {"f", VALUE_TRUE}, {"c", VALUE_TRUE}}, true},
    };
    for (const Case& c : cases) {
        GroundFixture p(std::string("a v b :- c, d. a :- e. b :- f. e v ne. f v nf. c v nc. d v nd. ") +
                        (c.loop ? "a :- b. b :- a. " : ""));
        auto g = p.generator();
        INTERPRETATION I(groundAtoms.size(), p.levels);
        ASSERT_TRUE(g->initialize(I));
        g->markNonHCFRules();
        for (const auto& [name, value] : c.choices) {
            g->openLevel(I);
            if (value == VALUE_FALSE)
                g->assignFalse(p.atom(name), I);
            else
                g->assignTrueFromUndefined(p.atom(name), I);
            ASSERT_TRUE(g->propagate(I)) << name;
        }
        std::string where = c.loop ? "loop" : "no loop";
        for (const auto& [name, value] : c.choices) where += " " + name + "=" + std::to_string(value);
        EXPECT_EQ((g->seenRuleState(0) & LookaheadReuse::CLOSED_FOR_LOOKAHEADS) != 0, c.closed) << where;
        g->finish();
    }
}

// A rule or constraint that stays closed (its body false, a satisfied
// constraint, or a rule with a true head atom whose counters no step reads)
// announces no change of its atoms; one whose head atoms are true while
// body literals are open in a cyclic component with disjunctions announces
// every change, as a body literal made true counts its support. The control
// rules with two heads make such rules; the answered look-aheads must equal
// their computations, and the search, under a trial of any length, the one
// that computes every look-ahead.
TEST(LookaheadCache, RulesThatStayClosedKeepTheResultsOfTheirAtoms) {
    std::mt19937 rng(41);
    uint64_t checked = 0;
    for (int round = 0; round < 80; ++round) {
        const std::string text = randomStrategic(rng, 20 + (int)(rng() % 50), true);
        const uint32_t trial = 1 + (uint32_t)(rng() % 40);
        ASSERT_NO_FATAL_FAILURE(expectReuseKeepsTheSearch(text, round % 2 == 0, trial, checked));
    }
    EXPECT_GT(checked, 500u);
}

// Path programs: the look-aheads that take support from a reached node run
// the unfounded-set check and are not kept, the others are, beside them;
// every one the cache answers equals its computation, and the search, under
// a trial of any length, is the one that computes every look-ahead.
TEST(LookaheadCache, ReuseOnPathProgramsKeepsTheSearch) {
    std::mt19937 rng(53);
    uint64_t checked = 0;
    for (int round = 0; round < 120; ++round) {
        const bool weighted = round % 3 == 1, disjunctive = round % 4 == 3;
        const std::string text = randomPaths(rng, 6 + (int)(rng() % 10), weighted, disjunctive);
        const uint32_t trial = 1 + (uint32_t)(rng() % 40);
        ASSERT_NO_FATAL_FAILURE(expectReuseKeepsTheSearch(text, true, trial, checked));
    }
    EXPECT_GT(checked, 100u) << checked;
}

// Look-aheads that update an aggregate are not kept; those beside them that
// touch no aggregate are, in the same search.
TEST(LookaheadCache, ReuseBesideAggregatesKeepsTheSearch) {
    std::mt19937 rng(47);
    for (int round = 0; round < 60; ++round) {
        const bool gus = round % 2 == 0;
        std::string text = randomAggregateProgram(rng);
        if (round % 3 != 0) text += randomColouring(rng, 8 + (int)(rng() % 14), 20 + (int)(rng() % 25));
        // Guesses bounded by a count: the count's state changes with guesses
        // that share no rule with the one looked ahead on.
        const int guesses = 4 + (int)(rng() % 5);
        std::string elements;
        for (int i = 0; i < guesses; ++i) {
            text += "g" + std::to_string(i) + " v h" + std::to_string(i) + ". ";
            elements += (i ? ";" : "") + std::to_string(i) + ":g" + std::to_string(i);
        }
        text += ":- " + std::to_string(1 + rng() % 4) + " < #count{" + elements + "}. ";
        const std::string computed = cachedSearch(text, false, gus);
        ASSERT_EQ(cachedSearch(text, true, gus), computed) << text;
        const uint32_t trial = 1 + (uint32_t)(rng() % 40);
        ASSERT_EQ(cachedSearch(text, true, gus, trial), computed) << "trial " << trial << "\n" << text;
    }
}

// The results of look-aheads that update an aggregate depend on the values
// of its other elements, which the cache does not record.
TEST(LookaheadCache, AggregateUpdatesAreNotKept) {
    const std::string text =
        "q1 v r1. q2 v r2. q3 v r3. "
        ":- 2<=#sum{1:q1;2:q2;3:q3}<=2, not x. "
        "y :- 7<=#min{1:q1;2:q2;3:q3}. "
        "z :- #times{1:q1;2:q2;3:q3}<=8. ";
    for (bool gus : {false, true}) EXPECT_EQ(cachedSearch(text, true, gus), cachedSearch(text, false, gus));
}

// A positive loop elsewhere in the program turns the unfounded-set check on;
// look-aheads that only touch atoms outside its components read no check,
// and their results are kept and reused about as often as in the program
// without the loop.
TEST(LookaheadCache, ALoopElsewhereLeavesTheOtherResultsKept) {
    std::mt19937 rng(5);
    const std::string colouring = randomColouring(rng, 30, 45);
    const std::string loop = "c1 :- c2. c2 :- c1. c1 v c3. ";
    uint64_t alone = 0, besideLoop = 0;
    cachedSearch(colouring, true, true, 16384, nullptr, &alone);
    const std::string reused = cachedSearch(colouring + loop, true, true, 16384, nullptr, &besideLoop);
    EXPECT_EQ(reused, cachedSearch(colouring + loop, false, true));
    EXPECT_GT(alone, 0u);
    // The loop's own atoms change the search a little: within a twentieth.
    EXPECT_GE(besideLoop + alone / 20, alone) << alone << " " << besideLoop;
}
