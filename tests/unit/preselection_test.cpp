// The look-ahead's kept preselection and the candidate lists compared by
// keys: the kept entries against a full recomputation after random choices
// and undos on random programs, and whole searches with and without each of
// them.
#include "generator/preselection.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "generator_fixture.h"
#include "random_programs.h"
#include "test_util.h"

namespace {

std::string preselectionText(std::mt19937& rng, int round) {
    return round % 3 == 0 ? randomColouring(rng, 8 + (int)(rng() % 14), 20 + (int)(rng() % 25))
                          : withoutDuplicates(randomProgram(rng, 10 + (int)(rng() % 16)));
}

// Every kept entry, the sum and the literal count against what a
// preselection pass computes from scratch.
void expectFresh(MODELGENERATOR& g, const INTERPRETATION& I) {
    g.refreshPreselection(I);
    const Preselection& kept = g.reuse.preselection;
    uint64_t sum = 0, literals = 0;
    for (uint32_t a = 0; a < (uint32_t)I.value.size(); ++a) {
        uint32_t counts[2] = {0, 0};
        for (bool negative : {false, true}) {
            const bool eligible = g.isBranchable(a, negative, I);
            ASSERT_EQ(kept.eligible(a, negative), eligible) << "atom " << a << " negative " << negative;
            if (!eligible) continue;
            counts[negative] = g.twoOpenOccurrences(a, negative);
            sum += counts[0] + counts[1];
            ++literals;
        }
        ASSERT_EQ(kept.count(a, false), counts[0]) << "atom " << a;
        ASSERT_EQ(kept.count(a, true), counts[1]) << "atom " << a;
        if (kept.eligible(a, false)) {
            ASSERT_EQ(kept.partner(a), g.singleSupportPartner(a, I)) << "atom " << a;
        }
        const bool anyEligible = g.isBranchable(a, false, I) || g.isBranchable(a, true, I);
        ASSERT_EQ(kept.nextEligible(a) == a, anyEligible) << "atom " << a;
    }
    EXPECT_EQ(kept.sum(), sum);
    EXPECT_EQ(kept.literals(), literals);
}

}  // namespace

TEST(Preselection, KeptEntriesEqualAFullRecomputation) {
    std::mt19937 rng(5);
    unsigned steps = 0;
    for (int round = 0; round < 90; ++round) {
        GroundFixture p(preselectionText(rng, round));
        auto g = p.generator(round % 2 == 0);
        INTERPRETATION I(groundAtoms.size(), p.levels);
        if (!g->initialize(I) || !g->computeWellFounded(I)) {
            g->finish();
            continue;
        }
        g->level = 1;
        I.recording = true;
        g->resetLookaheadCache(I);
        if (!g->reuse.preselectionOn) {
            g->finish();
            continue;  // aggregates: nothing is kept
        }
        expectFresh(*g, I);
        // Choices that pile up, conflicts and undos, with a check after each.
        for (int k = 0; k < 40; ++k) {
            std::vector<uint32_t> open;
            for (uint32_t a = 0; a < (uint32_t)I.value.size(); ++a)
                if (I.value[a] == VALUE_UNDEFINED) open.push_back(a);
            if (open.empty() || rng() % 4 == 0) {
                if (g->level > 1) g->undoLevel(I);
            } else {
                const uint32_t a = open[rng() % open.size()];
                g->openLevel(I);
                if (rng() % 2)
                    g->assignTrueFromUndefined(a, I);
                else
                    g->assignFalse(a, I);
                if (!g->propagate(I)) g->undoLevel(I);
            }
            expectFresh(*g, I);
            if (::testing::Test::HasFatalFailure()) return;
            ++steps;
        }
        while (g->level > 1) g->undoLevel(I);
        expectFresh(*g, I);
        g->finish();
    }
    EXPECT_GT(steps, 1500u);
}

namespace {

// The answer sets in order and the statistics of one search over the text,
// with the kept preselection and the keyed comparisons on or off, under the
// other options of `options`.
std::string preselectedSearch(const std::string& text, bool kept, bool keyed,
                              const std::vector<unsigned>& criteria, const std::vector<unsigned>& kinds,
                              GeneratorOptions options = {}) {
    options.tuning.reusePreselection = kept;
    options.tuning.keyedComparisons = keyed;
    return criteriaSearchTrace(text, criteria, kinds, options);
}

}  // namespace

// The default criteria, criteria with negations and weighted sums under
// every combination kind, and lists that cannot go by keys.
TEST(Preselection, KeptPreselectionAndKeyedComparisonsKeepTheSearch) {
    struct CriteriaCase {
        std::vector<unsigned> criteria, kinds;
    };
    const std::vector<CriteriaCase> cases = {
        {{0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, std::vector<unsigned>(10, 0)},
        {{14, 1015, 16, 21, 6, 13, 29}, {1, 2, 3, 4, 5, 6, 7}},
        {{30, 31, 33, 34, 1037, 1009, 11}, {8, 7, 6, 5, 4, 3, 2}},
        {{1, 15, 3}, {0, 0, 0}},   // guarded: merged records throughout
        {{12, 9}, {0, 5}},         // the chain never ties
        {{15, 9, 21}, {5, 6, 0}},  // worse and better records
        {{1015, 1021, 6}, {0, 3, 0}},
    };
    std::mt19937 rng(17);
    for (int round = 0; round < 120; ++round) {
        const CriteriaCase& c = cases[round % cases.size()];
        const std::string text = preselectionText(rng, round);
        const std::string plain = preselectedSearch(text, false, false, c.criteria, c.kinds);
        ASSERT_EQ(preselectedSearch(text, true, false, c.criteria, c.kinds), plain) << text;
        ASSERT_EQ(preselectedSearch(text, false, true, c.criteria, c.kinds), plain) << text;
        ASSERT_EQ(preselectedSearch(text, true, true, c.criteria, c.kinds), plain) << text;
    }
}

// Without --complpt the lists compare own records, and with --pospts nothing
// is kept; both stay as they were.
TEST(Preselection, OtherLookAheadOptionsKeepTheSearch) {
    std::mt19937 rng(23);
    const std::vector<unsigned> criteria{0, 2, 4, 15, 37, 7, 8, 9, 10, 11}, kinds(10, 0);
    for (int round = 0; round < 60; ++round) {
        GeneratorOptions options;
        options.complementLookahead = round % 2 == 0;
        options.negativeChoices = round % 3 != 0;
        const std::string text = preselectionText(rng, round);
        ASSERT_EQ(preselectedSearch(text, true, true, criteria, kinds, options),
                  preselectedSearch(text, false, false, criteria, kinds, options))
            << text;
    }
}
