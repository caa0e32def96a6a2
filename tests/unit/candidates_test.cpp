// The candidate list of the look-ahead (merged values, comparisons, the
// bounded best-first insertion) and the look-ahead pass on small programs.
#include "generator/candidates.h"

#include <gtest/gtest.h>

#include <random>

#include "generator_fixture.h"
#include "test_util.h"

namespace {

CANDIDATE candidate(uint32_t atom, HEURISTICVALUE own, HEURISTICVALUE complement) {
    return {atom, false, std::move(own), true, std::move(complement)};
}

HEURISTICVALUE resolved(int32_t mbtResolved, int32_t mbtResolved2 = 0) {
    HEURISTICVALUE v;
    v.mbtResolved = mbtResolved;
    v.mbtResolved2 = mbtResolved2;
    return v;
}

bool sameCounters(const HEURISTICVALUE& a, const HEURISTICVALUE& b) {
    for (auto counter : HEURISTICVALUE::counters)
        if (a.*counter != b.*counter) return false;
    return true;
}

}  // namespace

TEST(Candidates, CombineValuePair) {
    struct Case {
        unsigned kind;
        int32_t a, b, expected;
    };
    const Case cases[] = {
        {0, 3, -5, -2},
        {1, 3, -5, -15},
        {2, 2, 3, 5 + 1024 * 6},
        {2, -1, 3, 2 + 3 * 1024},  // a sum that is not negative subtracts the product
        {2, -3, 1, -2},            // a negative sum stays as it is
        {3, 2, 3, 12},
        {4, 2, 3, 7},
        {5, 2, -3, -3},
        {6, 2, -3, 2},
        {7, 2, 3, 2 + 10},
        {8, 2, 3, 2 + 15},
        {9, 2, 3, 0},
        {1, 65536, 65536, 0},  // signed 32-bit arithmetic wraps
    };
    for (const Case& c : cases)
        EXPECT_EQ(combineValuePair(c.kind, c.a, c.b), c.expected)
            << "kind " << c.kind << " " << c.a << "," << c.b;
}

TEST(Candidates, CombineHeuristicValues) {
    HEURISTICVALUE a(1), b(1);
    a.mbtResolved = 2;
    a.violatedCost.words = {3};
    b.mbtResolved = 5;
    b.violatedCost.words = {4};
    const CANDIDATE c = candidate(0, a, b);
    HEURISTICVALUE out(1);
    struct Case {
        unsigned kind;
        int32_t resolved, otherCounter;
        uint32_t costWord;
    };
    const Case cases[] = {
        {0, 7, 0, 7},           {1, 10, 0, 12},         {2, 10 * 1024 + 7, 0, 12 * 1024 + 7},
        {3, 18, 1, 12},                                  // the increment reaches the counters only
        {4, 9, 0, 10},          {7, 2 + 14, 0, 3 + 14},  // no criterion separates them: the worse is a
        {8, 2 + 21, 0, 3 + 21},
    };
    for (const Case& k : cases) {
        combineHeuristicValues({}, k.kind, c, out);
        EXPECT_EQ(out.mbtResolved, k.resolved) << "kind " << k.kind;
        EXPECT_EQ(out.bodiesTrue, k.otherCounter) << "kind " << k.kind;
        EXPECT_EQ(out.violatedCost.words, std::vector<uint32_t>{k.costWord}) << "kind " << k.kind;
    }
    // Kinds 5 and 6 pick a whole record: undecided gives a and b, a decided
    // criterion gives the worse and the better.
    combineHeuristicValues({6}, 5, c, out);
    EXPECT_EQ(out.mbtResolved, 2);
    combineHeuristicValues({6}, 6, c, out);
    EXPECT_EQ(out.mbtResolved, 5);
    combineHeuristicValues({6, 9}, 5, c, out);
    EXPECT_EQ(out.mbtResolved, 2);
    combineHeuristicValues({6, 1009}, 5, c, out);
    EXPECT_EQ(out.mbtResolved, 5);
    combineHeuristicValues({1009}, 6, c, out);
    EXPECT_EQ(out.mbtResolved, 2);
    EXPECT_EQ(out.violatedCost.words, std::vector<uint32_t>{3});
}

// The criteria that compare merged records give what comparing the records
// that combineHeuristicValues merges gives, for every kind and for criterion
// lists that decide the pick of kinds 5 to 8 either way.
TEST(Candidates, MergedRecordCriteriaAgreeWithTheMergedRecords) {
    std::mt19937 rng(31337);
    auto randomRecord = [&] {
        HEURISTICVALUE v(1);
        for (auto counter : HEURISTICVALUE::counters) v.*counter = (int32_t)(rng() % 4) - 1;
        v.violatedCost.words[0] = rng() % 3;
        v.satisfiedCost.words[0] = rng() % 3;
        return v;
    };
    const std::vector<std::vector<unsigned>> criteriaLists{{}, {9}, {1009}, {15, 6}, {21, 10}};
    HEURISTICVALUE sA(1), sB(1), mergedA(1), mergedB(1);
    for (int round = 0; round < 400; ++round) {
        const CANDIDATE a = candidate(0, randomRecord(), randomRecord());
        const CANDIDATE b = candidate(1, randomRecord(), randomRecord());
        for (const std::vector<unsigned>& criteria : criteriaLists)
            for (unsigned kind = 0; kind <= 9; ++kind) {
                combineHeuristicValues(criteria, kind, a, mergedA);
                combineHeuristicValues(criteria, kind, b, mergedB);
                for (unsigned criterion : {6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 15u, 21u, 1015u})
                    EXPECT_EQ(compareCombinedCandidates(criteria, criterion, kind, a, b, sA, sB),
                              compareHeuristicValues(criterion, mergedA, mergedB))
                        << "criterion " << criterion << " kind " << kind << " round " << round;
            }
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(Candidates, CompareCombinedCandidates) {
    HEURISTICVALUE sA, sB;
    const CANDIDATE twoSupportsGone = candidate(0, resolved(1, 1), resolved(1, 1));
    const CANDIDATE nothing = candidate(1, resolved(1), resolved(1));
    // Merged, criterion 29 rewards what it penalises on a single record.
    EXPECT_GT(compareCombinedCandidates({}, 29, 0, twoSupportsGone, nothing, sA, sB), 0);
    EXPECT_LT(compareHeuristicValues(29, twoSupportsGone.values, nothing.values), 0);
    EXPECT_LT(compareCombinedCandidates({}, 1029, 0, twoSupportsGone, nothing, sA, sB), 0);

    // Criterion 1 gives 0 when exactly one merged record resolved nothing.
    const CANDIDATE some = candidate(2, resolved(3), resolved(0));
    const CANDIDATE none = candidate(3, resolved(0), resolved(0));
    EXPECT_GT(compareCombinedCandidates({}, 0, 0, some, none, sA, sB), 0);
    EXPECT_EQ(compareCombinedCandidates({}, 1, 0, some, none, sA, sB), 0);
    EXPECT_EQ(compareCombinedCandidates({}, 0, 5, some, none, sA, sB), 0);  // both minima 0

    // Whole-record criteria compare the merged records; 12 prefers the first on a tie.
    EXPECT_EQ(compareCombinedCandidates({}, 9, 1, some, none, sA, sB), 0);
    EXPECT_EQ(compareCombinedCandidates({}, 9, 6, some, none, sA, sB), 0);  // undecided: b
    EXPECT_GT(compareCombinedCandidates({9}, 9, 6, some, none, sA, sB), 0);
    EXPECT_EQ(compareCombinedCandidates({}, 12, 0, none, none, sA, sB), 1);
}

TEST(Candidates, AnInvalidCriterionEndsTheRun) {
    HEURISTICVALUE sA, sB;
    const CANDIDATE c = candidate(0, resolved(1), resolved(1));
    EXPECT_EXIT(compareCombinedCandidates({}, 22, 0, c, c, sA, sB), ::testing::ExitedWithCode(1),
                "^22: Invalid heuristic comparison index.\n$");
}

namespace {

GeneratorOptions withComplements(bool complement) {
    GeneratorOptions options;
    options.complementLookahead = complement;
    return options;
}

// A list over a generator that compares by criterion 9 (more mbtResolved is better).
struct ListFixture {
    GroundFixture program{"a."};
    std::unique_ptr<MODELGENERATOR> generator;
    LOOKAHEAD list;
    // With `complement` the list's candidates carry complement records (--complpt).
    explicit ListFixture(int capacity, bool complement = true)
        : generator(program.generator(withComplements(complement))), list(generator.get(), capacity, 0) {
        generator->heuristicCriteria = {9};
        generator->combinationKinds = {0};
    }
    std::vector<uint32_t> atoms() const {
        std::vector<uint32_t> result;
        for (int i = 0; i < list.size(); ++i) result.push_back(list.at(i).atom);
        return result;
    }
};

}  // namespace

TEST(Candidates, TheListKeepsTheBestFirstWithinItsCapacity) {
    for (bool complement : {true, false}) {
        ListFixture f(5, complement);
        const HEURISTICVALUE* none = nullptr;
        auto insert = [&](uint32_t atom, int32_t score) {
            const HEURISTICVALUE v = resolved(score), zero;
            f.list.insertCandidate(atom, false, v, complement ? &zero : none);
        };
        insert(1, 3);
        insert(2, 5);
        insert(3, 3);  // equal ones: the newest first
        insert(4, 1);
        insert(5, 4);
        EXPECT_EQ(f.atoms(), (std::vector<uint32_t>{2, 5, 3, 1, 4})) << complement;
        insert(6, 0);  // worse than the last of a full list
        EXPECT_EQ(f.atoms(), (std::vector<uint32_t>{2, 5, 3, 1, 4})) << complement;
        insert(7, 1);  // equal to the last: goes before it, the last is dropped
        EXPECT_EQ(f.atoms(), (std::vector<uint32_t>{2, 5, 3, 1, 7})) << complement;
        insert(8, 9);
        EXPECT_EQ(f.atoms(), (std::vector<uint32_t>{8, 2, 5, 3, 1})) << complement;
        EXPECT_EQ(f.list.front().hasComplement, complement);
        f.list.popFront();
        EXPECT_EQ(f.atoms(), (std::vector<uint32_t>{2, 5, 3, 1})) << complement;
        insert(9, 2);
        EXPECT_EQ(f.atoms(), (std::vector<uint32_t>{2, 5, 3, 1, 9})) << complement;
    }
    ListFixture empty(0);
    empty.list.insertCandidate(1, false, resolved(1), nullptr);
    EXPECT_TRUE(empty.list.empty());
}

namespace {

// A generator after the initial propagation, at decision level 1 as the search
// finds it, with one candidate list.
struct LookaheadFixture {
    GroundFixture program;
    std::unique_ptr<MODELGENERATOR> g;
    INTERPRETATION I;
    LOOKAHEAD list;
    explicit LookaheadFixture(const char* text, const GeneratorOptions& options = {})
        : program(text), g(program.generator(options)), I(groundAtoms.size(), 0), list(g.get(), 5, 0) {
        g->heuristicCriteria = {0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
        g->combinationKinds.assign(10, 0);
        EXPECT_TRUE(g->initialize(I));
        EXPECT_TRUE(g->computeWellFounded(I));
        g->level = 1;
        I.recording = true;
        list.reset(&I);
    }
    ~LookaheadFixture() { g->finish(); }
    bool run() {
        g->clearLookaheadMarks();
        return list.run();
    }
    // The listed literals as "a" or "-a".
    std::vector<std::string> listed() {
        std::vector<std::string> result;
        for (int i = 0; i < list.size(); ++i) {
            const CANDIDATE& c = list.at(i);
            for (const std::string& name : program.names)
                if (program.atom(name) == c.atom) result.push_back((c.negative ? "-" : "") + name);
        }
        std::sort(result.begin(), result.end());
        return result;
    }
};

}  // namespace

TEST(Lookahead, AFailedLookAheadAssertsTheComplement) {
    LookaheadFixture f("a v b. c :- a. d :- a. :- c, d. e :- not f. f :- not e.");
    const std::vector<uint8_t> before = f.I.value;
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.I.value[f.program.atom("a")], VALUE_FALSE);
    EXPECT_TRUE(f.I.isTrue(f.program.atom("b")));
    EXPECT_EQ(f.g->inconsistentLookAheads, 1u);
    EXPECT_EQ(f.g->choicePoints, 1u);
    EXPECT_EQ(f.listed(), (std::vector<std::string>{"-e", "-f"}));
    // Everything but the assertion was undone.
    for (const char* name : {"e", "f"})
        EXPECT_EQ(f.I.value[f.program.atom(name)], before[f.program.atom(name)]);
    EXPECT_TRUE(f.g->markedAtoms.empty());
    EXPECT_FALSE(f.g->recountProgram(f.I, true));
}

TEST(Lookahead, AnInconsistentLevelIsReported) {
    LookaheadFixture f("a v b. c :- a. d :- a. :- c, d. e :- b. f :- b. :- e, f.");
    EXPECT_FALSE(f.run());
}

TEST(Lookahead, OptionsChooseTheLiteralsLookedAhead) {
    struct Case {
        const char* name;
        bool negative, complement;
        std::vector<std::string> listed;
        unsigned lookAheads;
    };
    // a's only support is "a v b." with a true body: its complement look-ahead
    // is b's own, so b is listed without another look-ahead.
    const Case cases[] = {
        {"defaults", true, true, {"-c", "-d", "a", "b"}, 6},
        {"--pospts", false, true, {"a", "b", "c", "d"}, 6},
        {"--nocomplpt", true, false, {"-c", "-d", "a", "b"}, 4},
        {"--pospts --nocomplpt", false, false, {"a", "b", "c", "d"}, 4},
    };
    for (const Case& c : cases) {
        GeneratorOptions options;
        options.negativeChoices = c.negative;
        options.complementLookahead = c.complement;
        LookaheadFixture f("a v b. c :- not d. d :- not c.", options);
        ASSERT_TRUE(f.run()) << c.name;
        EXPECT_EQ(f.listed(), c.listed) << c.name;
        EXPECT_EQ(f.g->lookAheadCount, c.lookAheads) << c.name;
        for (int i = 0; i < f.list.size(); ++i) EXPECT_EQ(f.list.at(i).hasComplement, c.complement) << c.name;
        if (!c.complement) continue;
        const CANDIDATE *a = nullptr, *b = nullptr;
        for (int i = 0; i < f.list.size(); ++i) {
            if (f.list.at(i).atom == f.program.atom("a")) a = &f.list.at(i);
            if (f.list.at(i).atom == f.program.atom("b")) b = &f.list.at(i);
        }
        ASSERT_TRUE(a && b) << c.name;
        EXPECT_TRUE(sameCounters(a->complementValues, b->values)) << c.name;
        EXPECT_TRUE(sameCounters(a->values, b->complementValues)) << c.name;
    }
}

// A list whose criteria allow keys orders its candidates as the insertion rule
// over compareCombinedCandidates does: guarded, negated and cost criteria,
// every kind that picks no record, records that tie often; cost levels or
// none, when the cost criteria have no keys between the others.
TEST(Candidates, KeyedListAgreesWithTheCriteria) {
    std::mt19937 rng(4711);
    unsigned levels = 2;
    auto randomRecord = [&] {
        HEURISTICVALUE v(levels);
        for (auto counter : HEURISTICVALUE::counters) v.*counter = (int32_t)(rng() % 3);
        for (unsigned l = 0; l < levels; ++l) {
            v.violatedCost.words[l] = rng() % 2;
            v.satisfiedCost.words[l] = rng() % 2;
        }
        return v;
    };
    const unsigned pool[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,    9,    10,
                             11, 13, 14, 15, 16, 21, 29, 37, 1001, 1007, 2009};
    const unsigned kinds[] = {0, 1, 2, 3, 4, 9};
    GroundFixture program{"a."};
    std::unique_ptr<MODELGENERATOR> generator = program.generator();
    for (int round = 0; round < 400; ++round) {
        levels = round % 2 == 0 ? 2 : 0;
        HEURISTICVALUE sA(levels), sB(levels);
        std::vector<unsigned> criteria, kindList;
        for (size_t i = 1 + rng() % 4; i-- > 0;) {
            criteria.push_back(pool[rng() % std::size(pool)]);
            kindList.push_back(kinds[rng() % std::size(kinds)]);
        }
        generator->heuristicCriteria = criteria;
        generator->combinationKinds = kindList;
        LOOKAHEAD list(generator.get(), 4, levels);
        std::vector<CANDIDATE> expected;  // the same insertions by the criteria themselves
        auto compare = [&](const CANDIDATE& n, const CANDIDATE& e) {
            for (size_t i = 0; i < criteria.size(); ++i)
                if (int r = compareCombinedCandidates(criteria, criteria[i], kindList[i], n, e, sA, sB))
                    return r;
            return 0;
        };
        for (uint32_t atom = 0; atom < 12; ++atom) {
            const CANDIDATE n = candidate(atom, randomRecord(), randomRecord());
            list.insertCandidate(atom, false, n.values, &n.complementValues);
            // Worse than the last: appended while there is room; otherwise
            // before the first that is not better (the guarded criteria make
            // the order not transitive, so the last is asked first).
            if (expected.empty() || compare(n, expected.back()) < 0) {
                if (expected.size() < 4) expected.push_back(n);
                continue;
            }
            size_t at = 0;
            while (compare(n, expected[at]) < 0) ++at;
            expected.insert(expected.begin() + (long)at, n);
            if (expected.size() > 4) expected.pop_back();
        }
        ASSERT_EQ(list.size(), (int)expected.size());
        for (int i = 0; i < list.size(); ++i)
            EXPECT_EQ(list.at(i).atom, expected[i].atom) << "round " << round << " position " << i;
        if (::testing::Test::HasFailure()) break;
    }
}

// Kept keys hold for the stamps they were stored with, in the generation
// they were stored in; a new generation forgets every row, and keys beyond
// 32 bits are not kept.
TEST(Candidates, KeptKeysHoldForTheirStampsAndGeneration) {
    KeptKeys kept;
    kept.prepare(5, 2);
    const int64_t keys[] = {7, -3}, other[] = {1, 2}, wide[] = {1, int64_t{1} << 40};
    kept.store(1, {5, 6}, 1, keys);
    kept.store(2, {5, 0}, 1, other);  // one record is no kept result
    kept.store(4, {5, 6}, 1, wide);
    struct Case {
        uint32_t literal;
        RecordStamps stamps;
        uint32_t generation;
        bool found;
    };
    const Case cases[] = {
        {1, {5, 6}, 1, true},  {1, {6, 5}, 1, false}, {1, {5, 7}, 1, false}, {1, {5, 6}, 2, false},
        {2, {5, 0}, 1, false}, {0, {5, 6}, 1, false}, {3, {0, 0}, 1, false}, {4, {5, 6}, 1, false},
    };
    for (const Case& c : cases) {
        int64_t found[2] = {0, 0};
        ASSERT_EQ(kept.find(c.literal, c.stamps, c.generation, found), c.found)
            << c.literal << " " << c.stamps.own << " " << c.stamps.complement;
        if (c.found) {
            EXPECT_EQ(found[0], 7);
            EXPECT_EQ(found[1], -3);
        }
    }
    int64_t found[2];
    kept.store(3, {8, 9}, 2, other);
    EXPECT_FALSE(kept.find(1, {5, 6}, 2, found));
    EXPECT_TRUE(kept.find(3, {8, 9}, 2, found));
    kept.prepare(5, 3);  // another layout
    EXPECT_FALSE(kept.find(3, {8, 9}, 2, found));
}

// The counters as an array follow HEURISTICVALUE::counters, both ways.
TEST(Candidates, CounterValuesFollowTheCounterOrder) {
    HEURISTICVALUE v;
    for (size_t i = 0; i < std::size(HEURISTICVALUE::counters); ++i)
        v.*HEURISTICVALUE::counters[i] = (int32_t)(i + 1) * 7;
    const std::array<int32_t, 12> values = v.counterValues();
    HEURISTICVALUE back;
    back.setCounters(values);
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i], (int32_t)(i + 1) * 7) << i;
        EXPECT_EQ(back.*HEURISTICVALUE::counters[i], values[i]) << i;
    }
}
