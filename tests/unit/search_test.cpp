// The search over small ground programs: the answer sets it hands over against
// brute force (all of them, the optimal ones under weak constraints, those
// within a -costbound, the first n) under every model-check route, including
// programs with head cycles, and the hand-over rules of single cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "generator_fixture.h"
#include "random_programs.h"
#include "test_util.h"

namespace {

// What the model callback saw, as bit masks over the fixture's names.
struct Collected {
    std::vector<uint32_t> bit;  // per ground atom
    std::vector<uint32_t> models;
    std::vector<std::vector<uint32_t>> costs;
    int stopAfter = 0;  // the callback's -n
};
Collected* collected = nullptr;

// Counts like the driver's callbacks: only once the optimum is known, and
// stops the search when -n is reached.
bool collect(MODELGENERATOR* generator, const ATOMSTORE*, const INTERPRETATION* model) {
    uint32_t mask = 0;
    for (uint32_t a = 0; a < collected->bit.size(); ++a)
        if (model->isTrue(a)) mask |= collected->bit[a];
    collected->models.push_back(mask);
    collected->costs.push_back(model->cost.words);
    if (generator->optimumKnown) ++generator->modelsPrinted;
    return collected->stopAfter == 0 || generator->modelsPrinted != collected->stopAfter;
}

struct Options {
    bool gus = true;
    bool modelChecks = true;
    int modelsToCompute = 0;
    const COST* bound = nullptr;
    bool costBoundGiven = false;
    bool wctrace = false;
    // The driver's defaults: --heuristic and one --combinecomplpt kind per criterion.
    std::vector<unsigned> criteria{0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    std::vector<unsigned> kinds = std::vector<unsigned>(10, 0);
    GeneratorOptions search;
};

// A generator over the fixture's program that reports to `out`.
std::unique_ptr<MODELGENERATOR> generatorFor(GroundFixture& p, const Options& o, Collected& out) {
    out.bit.assign(groundAtoms.size(), 0);
    for (size_t i = 0; i < p.names.size(); ++i) out.bit[p.atom(p.names[i])] = 1u << i;
    out.stopAfter = o.modelsToCompute;
    collected = &out;
    const bool weak = !p.weakConstraints.empty();
    GeneratorSettings s = p.settings(o.gus, o.bound, o.costBoundGiven);
    s.modelsToCompute = (unsigned)o.modelsToCompute;
    s.flags = (o.modelChecks ? GENERATOR_MODEL_CHECKS : 0) | (o.gus ? GENERATOR_GUS : 0);
    s.modelCallback = collect;
    s.weakConstraintsMatter = s.hasWeakConstraints = weak;
    s.wctrace = o.wctrace;
    s.heuristicCriteria = o.criteria;
    s.combinationKinds = o.kinds;
    s.options = o.search;
    return std::make_unique<MODELGENERATOR>(s);
}

// The run of the driver without -n=1: a second search lists the optimal answer
// sets when the first one ended without knowing the optimum. True when it did.
bool runLikeTheDriver(MODELGENERATOR& g) {
    return g.runToOptimum(false);
}

// The cost of an interpretation, per level.
std::vector<uint32_t> costOf(const GroundFixture& p, const std::vector<uint32_t>& bit, uint32_t m) {
    std::vector<uint32_t> words(p.levels, 0);
    for (const GWEAKCONSTRAINT& w : p.weakConstraints)
        if (bodyHoldsIn(p, w.body, bit, m)) words[w.level.number() - 1] += (uint32_t)w.weight.number();
    return words;
}

bool cheaper(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

template <class T>
std::vector<T> sorted(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The answer sets the search must hand over: all of them, the optimal ones
// under weak constraints, or with a bound those within it on every level.
std::vector<uint32_t> expectedAnswerSets(GroundFixture& p, const std::vector<uint32_t>& bit,
                                         const std::vector<uint32_t>* bound) {
    std::vector<uint32_t> all = answerSets(p), result;
    if (p.levels == 0) return all;
    if (bound) {
        for (uint32_t m : all) {
            std::vector<uint32_t> c = costOf(p, bit, m);
            bool within = true;
            for (int l = 0; l < p.levels; ++l) within &= c[l] <= (*bound)[l];
            if (within) result.push_back(m);
        }
        return result;
    }
    for (uint32_t m : all) {
        if (!result.empty() && cheaper(costOf(p, bit, result[0]), costOf(p, bit, m))) continue;
        if (!result.empty() && cheaper(costOf(p, bit, m), costOf(p, bit, result[0]))) result.clear();
        result.push_back(m);
    }
    return result;
}

// Whether a candidate of the program can be non-minimal although propagation
// ruled out every unfounded set it can see: head cycles, or cycles without --GUS.
bool candidatesNeedTheCheck(const GDG& graph, bool gus) {
    return !(graph.isHCF() && (gus || !graph.isCyclic()));
}

// What the comparisons with brute force covered.
struct Coverage {
    int compared = 0, disjunctive = 0, weighted = 0, bounded = 0, limited = 0, refused = 0, withAnswers = 0;
    int headCycles[4] = {0, 0, 0, 0};  // programs with head cycles, per model-check route
};

// One random program under random options, choosing by look-ahead or by the
// rule scan: the answer sets the search hands over against brute force.
// False once a comparison failed.
bool compareWithBruteForce(const std::string& text, int round, std::mt19937& rng, Coverage& seen,
                           bool lookahead = true) {
    GroundFixture program(text);
    Options o;
    o.gus = round % 4 != 3;
    o.modelChecks = round % 5 != 4;
    o.search.lookahead = lookahead;
    o.search.negativeChoices = round % 3 != 2;
    const int route = (round / 4) % 4;
    o.search.checkRoute = ROUTES[route];
    const int kind = (int)(rng() % 4);  // 0 all, 1 -n, 2 -costbound, 3 -wctrace
    std::vector<uint32_t> boundWords;
    COST bound;
    if (kind == 1) o.modelsToCompute = 1 + (int)(rng() % 2);
    if (kind == 2 && program.levels > 0) {
        for (int l = 0; l < program.levels; ++l) boundWords.push_back(1000 * (uint32_t)(rng() % 4));
        bound.words = boundWords;
        o.bound = &bound;
        o.costBoundGiven = true;
    }
    o.wctrace = kind == 3;
    Collected handedOver;
    auto generator = generatorFor(program, o, handedOver);
    const std::string where = text + (o.gus ? "" : " [noGUS]") + (o.modelChecks ? "" : " [OM-]") +
                              (o.search.negativeChoices ? "" : " [pospts]") + " kind " +
                              std::to_string(kind) + " -OMm=" + std::to_string(o.search.checkRoute);
    // Without negative choices the rule scan cannot decide an atom that only
    // a negative body literal leaves open; such candidates keep a
    // must-be-true atom. The programs that need the check are compared with
    // negative choices only.
    const GDG& graph = *generator->groundGraph;
    if (candidatesNeedTheCheck(graph, o.gus) && (!o.modelChecks || !o.search.negativeChoices)) {
        ++seen.refused;
        return true;
    }
    seen.headCycles[route] += !graph.isHCF();
    // The bound words of the aggregates as grounding left them; a run must restore them.
    auto aggregateWords = [&] {
        std::vector<int32_t> words;
        for (const auto& [atom, description] : program.aggregates) {
            const AGGREGATEFUNCTION& f = groundAtoms.aggregate(atom).func();
            words.insert(words.end(), {f.lower, f.upper, f.getMaxPossible(), f.getMaxTrue(),
                                       f.getMinPossible(), f.getMinTrue()});
            if (auto* times = dynamic_cast<const TIMESFUNCTION*>(&f))
                words.insert(words.end(), {times->product, times->openZeros});
        }
        return words;
    };
    const std::vector<int32_t> groundedBounds = aggregateWords();
    runLikeTheDriver(*generator);
    EXPECT_EQ(aggregateWords(), groundedBounds) << where;
    const std::vector<uint32_t> expected =
        expectedAnswerSets(program, handedOver.bit, o.costBoundGiven ? &boundWords : nullptr);
    // Only the answer sets handed over once the optimum was known count.
    std::vector<uint32_t> counted;
    for (size_t i = 0; i < handedOver.models.size(); ++i) {
        const bool known = program.levels == 0 || o.costBoundGiven || !o.wctrace ||
                           i + generator->modelsComputed >= handedOver.models.size();
        if (known) counted.push_back(handedOver.models[i]);
        EXPECT_EQ(handedOver.costs[i], costOf(program, handedOver.bit, handedOver.models[i])) << where;
    }
    if (o.modelsToCompute != 0) {
        ++seen.limited;
        EXPECT_EQ(counted.size(), std::min(expected.size(), (size_t)o.modelsToCompute)) << where;
        for (uint32_t m : counted)
            EXPECT_TRUE(std::find(expected.begin(), expected.end(), m) != expected.end()) << where;
        std::vector<uint32_t> distinct = sorted(counted);
        EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << where;
    } else {
        EXPECT_EQ(sorted(counted), sorted(expected)) << where;
    }
    EXPECT_EQ(generator->modelsComputed, (int)counted.size()) << where;
    ++seen.compared;
    seen.disjunctive += text.find(" v ") != std::string::npos;
    seen.weighted += program.levels > 0;
    seen.bounded += o.costBoundGiven;
    seen.withAnswers += !expected.empty();
    return !::testing::Test::HasFailure();
}

}  // namespace

TEST(Search, RandomProgramsHandOverExactlyTheirAnswerSets) {
    std::mt19937 rng(4711);
    Coverage seen;
    for (int round = 0; round < 2500; ++round) {
        const std::string text = withoutDuplicates(randomProgram(rng, 3 + (int)(rng() % 5)));
        if (!compareWithBruteForce(text, round, rng, seen)) break;
    }
    EXPECT_GT(seen.compared, 1700);
    EXPECT_GT(seen.disjunctive, 1200);
    EXPECT_GT(seen.weighted, 850);
    EXPECT_GT(seen.bounded, 200);
    EXPECT_GT(seen.limited, 450);
    EXPECT_GT(seen.refused, 450);
    EXPECT_GT(seen.withAnswers, 1150);
    for (int count : seen.headCycles) EXPECT_GT(count, 60);
}

// Aggregates of every kind and guard form over guessed atoms, decided by the
// search and evaluated by the brute force itself.
// Each program runs with the look-ahead choice and with the rule-scan choice.
TEST(Search, RandomAggregateProgramsHandOverExactlyTheirAnswerSets) {
    std::mt19937 rng(2718);
    Coverage seen;
    int extremes = 0;
    for (int round = 0; round < 700 && !::testing::Test::HasFailure(); ++round) {
        const std::string text = withoutDuplicates(randomAggregateProgram(rng));
        extremes += text.find("#min") != std::string::npos || text.find("#max") != std::string::npos;
        for (bool lookahead : {true, false})
            if (!compareWithBruteForce(text, round, rng, seen, lookahead)) break;
    }
    EXPECT_GT(seen.compared, 1200);
    EXPECT_GT(seen.withAnswers, 900);
    EXPECT_GT(extremes, 400);
}

namespace {

bool countOnly(MODELGENERATOR* generator, const ATOMSTORE*, const INTERPRETATION*) {
    if (generator->optimumKnown) ++generator->modelsPrinted;
    return generator->modelsPrinted != 1;
}

}  // namespace

// One decision level per pair of atoms: a hundred thousand levels deep. The
// rule scan reaches that depth in linear time; the look-ahead, which scans
// every atom at every level, would take quadratic time.
TEST(Search, ADeepSearchFitsItsStack) {
    GroundAtomsRestored restore;
    std::string text;
    const int pairs = 100000;
    for (int i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        text += "a" + n + " :- not b" + n + ". b" + n + " :- not a" + n + ". ";
    }
    GroundFixture program(text);
    GeneratorSettings settings = program.settings(true);
    settings.modelsToCompute = 1;
    settings.modelCallback = countOnly;
    settings.options.lookahead = false;
    MODELGENERATOR g(settings);
    g.run();
    EXPECT_EQ(g.modelsPrinted, 1);
    EXPECT_GE(g.deepestLevel, (unsigned)pairs);
    ASSERT_TRUE(g.bestModel);
    EXPECT_TRUE(g.bestModel->isTrue(program.atom("a0")));
    EXPECT_TRUE(g.bestModel->isTrue(program.atom("a" + std::to_string(pairs - 1))));
}

namespace {

// The names true in each handed-over model, in order.
std::vector<std::string> namesOf(const GroundFixture& p, const Collected& seen) {
    std::vector<std::string> result;
    for (uint32_t m : seen.models) {
        std::string s;
        for (size_t i = 0; i < p.names.size(); ++i)
            if (m & (1u << i)) s += p.names[i];
        result.push_back("{" + s + "}");
    }
    return result;
}

}  // namespace

// The expected orders are those of the rule scan.
TEST(Search, HandOverCases) {
    struct Case {
        const char* name;
        const char* program;
        Options options;
        bool secondRun;  // the driver's optimal-model pass runs
        std::vector<std::string> handedOver;
        int computed;
    };
    Options wctrace;
    wctrace.wctrace = true;
    Options two;
    two.modelsToCompute = 2;
    Options unchecked;
    unchecked.modelChecks = false;
    const Case cases[] = {
        {"no weak constraints: every answer set at once",
         "a :- not b. b :- not a.",
         {},
         false,
         {"{a}", "{b}"},
         2},
        {"-n=2 stops after the second", "a v b v c.", two, false, {"{a}", "{b}"}, 2},
        {"the forced cost is met: optimal in the first run",
         "a :- not b. b :- not a. :~ a. [1:1]",
         {},
         false,
         {"{b}"},
         1},
        {"the optimum is known only at the end: a second run lists it",
         "a v b. :~ a. [2:1] :~ b. [1:1]",
         {},
         true,
         {"{b}"},
         1},
        {"-wctrace: each improvement, then the optimal ones",
         "a v b. :~ a. [2:1] :~ b. [1:1]",
         wctrace,
         true,
         {"{a}", "{b}", "{b}"},
         1},
        {"higher levels weigh more", "a v b. :~ a. [1:2] :~ b. [9:1]", {}, true, {"{b}"}, 1},
        {"an atom a constraint needs loses its only support",
         "a :- not b. b :- not a. c :- a. :- not c.",
         {},
         false,
         {"{ac}"},
         1},
        {"head cycles without model checks: candidates go out unchecked",
         "a v b. a :- b. b :- a.",
         unchecked,
         false,
         {"{ab}"},
         1},
    };
    for (const Case& c : cases) {
        GroundFixture program(c.program);
        Collected seen;
        Options ruleScan = c.options;
        ruleScan.search.lookahead = false;
        auto g = generatorFor(program, ruleScan, seen);
        EXPECT_EQ(runLikeTheDriver(*g), c.secondRun) << c.name;
        EXPECT_EQ(namesOf(program, seen), c.handedOver) << c.name;
        EXPECT_EQ(g->modelsComputed, c.computed) << c.name;
    }
}

// Candidates that only the model check can reject or accept, under every route.
TEST(Search, TheModelCheckDecidesCandidatesWithHeadCycles) {
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> handedOver;
    };
    const Case cases[] = {
        {"a head cycle makes both atoms necessary",
         "a v b. a :- b. b :- a. c :- not d. d :- not c.",
         {"{abc}", "{abd}"}},
        {"a non-minimal candidate of a disjunction is rejected", "a v b. a :- b.", {"{a}"}},
        // 2QBF: exists x forall y with x v nx, y v ny, w saturating; unsatisfied only when x is false.
        {"saturation: the saturated candidate is the only answer set",
         "x v nx. y v ny. y :- w. ny :- w. w :- y, x. w :- ny, x. w :- y, nx. w :- ny, nx. :- not w.",
         {"{xynyw}", "{nxynyw}"}},
        {"saturation: a candidate that is not saturated everywhere is rejected",
         "x v nx. y v ny. y :- w. ny :- w. w :- y, x. w :- ny, x. w :- nx, ny. :- not w.",
         {"{xynyw}"}},
    };
    for (int route : ROUTES) {
        Options o;
        o.search.checkRoute = route;
        for (const Case& c : cases) {
            GroundFixture program(c.program);
            Collected seen;
            auto g = generatorFor(program, o, seen);
            runLikeTheDriver(*g);
            EXPECT_EQ(sorted(namesOf(program, seen)), sorted(c.handedOver)) << c.name << " -OMm=" << route;
            EXPECT_GT(g->modelCheckCount, 0u) << c.name << " -OMm=" << route;
        }
    }
}

// A failed candidate deep in the search leaves its witness: the levels above re-test it quickly
// while its atoms stay true, and later descents check forwards. Neither loses an answer set:
// one of d_i, e_i for every pair, and c exactly with d4.
TEST(Search, PartialChecksKeepEveryAnswerSet) {
    const char* text =
        "d1 :- not e1. e1 :- not d1. d2 :- not e2. e2 :- not d2. d3 :- not e3. e3 :- not d3. "
        "d4 :- not e4. e4 :- not d4. a v b v c :- d4. a :- b. b :- a. c :- a, b. "
        "d5 :- not e5. e5 :- not d5. d6 :- not e6. e6 :- not d6. d7 :- not e7. e7 :- not d7.";
    // The shape of the search that reaches the failing candidate is that of the rule scan.
    Options o;
    o.search.negativeChoices = false;
    o.search.lookahead = false;
    for (int route : ROUTES) {
        for (bool forwards : {true, false}) {
            o.search.checkRoute = route;
            o.search.forwardChecks = forwards;
            GroundFixture program(text);
            Collected seen;
            auto g = generatorFor(program, o, seen);
            g->run();
            const std::string where = "-OMm=" + std::to_string(route) + (forwards ? "" : " -OPf-");
            auto in = [&](uint32_t m, const char* name) { return (m & seen.bit[program.atom(name)]) != 0; };
            for (uint32_t m : seen.models) {
                for (int i = 1; i <= 7; ++i) {
                    const std::string d = "d" + std::to_string(i), e = "e" + std::to_string(i);
                    EXPECT_NE(in(m, d.c_str()), in(m, e.c_str())) << where;
                }
                EXPECT_EQ(in(m, "c"), in(m, "d4")) << where;
                EXPECT_FALSE(in(m, "a") || in(m, "b")) << where;
            }
            std::vector<uint32_t> distinct = sorted(seen.models);
            EXPECT_EQ(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 128) << where;
            EXPECT_GT(g->quickBacktrackChecks, 0u) << where;
            if (forwards)
                EXPECT_GT(g->forwardChecks, 0u) << where;
            else
                EXPECT_EQ(g->forwardChecks, 0u) << where;
        }
    }
}

namespace {

// The search-tuning options of one run.
struct Tuning {
    const char* name;
    bool lookahead = true, negativeLiterals = true, complement = true, chooseComplement = true;
    int cache = 5;
    std::vector<unsigned> criteria{0, 2, 4, 15, 37, 7, 8, 9, 10, 11};
    std::vector<unsigned> kinds = std::vector<unsigned>(10, 0);
};

// The answer sets (optimal ones under weak constraints) of one run, sorted.
std::vector<uint32_t> answerSetsUnder(GroundFixture& program, const Tuning& t) {
    Options o;
    o.search.lookahead = t.lookahead;
    o.search.negativeChoices = t.negativeLiterals;
    o.search.complementLookahead = t.complement;
    o.search.chooseComplement = t.chooseComplement;
    o.search.candidateLimit = t.cache;
    o.criteria = t.criteria;
    o.kinds = t.kinds;
    Collected seen;
    auto g = generatorFor(program, o, seen);
    runLikeTheDriver(*g);
    std::vector<uint32_t> counted(seen.models.end() - std::min((size_t)g->modelsComputed, seen.models.size()),
                                  seen.models.end());
    return sorted(counted);
}

}  // namespace

// Every search-tuning option changes the order of the search, never what it
// finds: each combination against brute force on the same random programs.
TEST(Search, TuningOptionsKeepTheAnswerSets) {
    const Tuning tunings[] = {
        {"defaults (-OH)"},
        {"-OH-", false},
        {"--pospts", true, false},
        {"--pospts -OH-", false, false},
        {"--nocomplpt", true, true, false},
        {"--cannotchoosecomplpt", true, true, true, false},
        {"--nocomplpt --pospts --ptcache=1", true, false, false, true, 1},
        {"--ptcache=1", true, true, true, true, 1},
        {"--ptcache=40", true, true, true, true, 40},
        {"--heuristic=12 (ties: the newest first)", true, true, true, true, 5, {12}, {0}},
        {"negated criteria", true, true, true, true, 5, {1029, 1006, 21, 1037}, {2, 5, 6, 0}},
        {"--combineheuristic=1,3,4,7,8", true, true, true, true, 5, {0, 2, 4, 16, 37}, {1, 3, 4, 7, 8}},
        {"weighted criteria, kind 2",
         true,
         true,
         true,
         true,
         3,
         {1, 3, 5, 13, 14, 29, 30, 31, 33, 34},
         std::vector<unsigned>(10, 2)},
        {"whole-record criteria, kinds 5 and 6",
         true,
         true,
         true,
         true,
         2,
         {6, 7, 8, 9, 10, 11, 15, 21},
         {5, 6, 5, 6, 5, 6, 5, 6}},
        {"own records only", true, true, false, true, 5, {29, 14, 1000, 16}, {}},
    };
    std::mt19937 rng(2027);
    int compared = 0, withAnswers = 0;
    for (int round = 0; round < 300 && !::testing::Test::HasFailure(); ++round) {
        const std::string text = withoutDuplicates(randomProgram(rng, 4 + (int)(rng() % 5)));
        GroundFixture program(text);
        {
            Collected probe;
            if (candidatesNeedTheCheck(*generatorFor(program, {}, probe)->groundGraph, true)) continue;
        }
        std::vector<uint32_t> bit(groundAtoms.size(), 0);
        for (size_t i = 0; i < program.names.size(); ++i) bit[program.atom(program.names[i])] = 1u << i;
        const std::vector<uint32_t> expected = sorted(expectedAnswerSets(program, bit, nullptr));
        for (const Tuning& t : tunings)
            EXPECT_EQ(answerSetsUnder(program, t), expected) << text << " " << t.name;
        ++compared;
        withAnswers += !expected.empty();
    }
    EXPECT_GT(compared, 200);
    EXPECT_GT(withAnswers, 140);
}

// A must-be-true atom whose supports wait on negative body atoms: --pospts
// offers no negative literal, yet the atom has to be resolved.
TEST(Search, PositiveChoicesStillResolveMustBeTrueAtoms) {
    const char* programs[] = {
        "b :- not d. b :- not e. :- not b. d v f :- b. e v g :- b.",
        "d v b :- a, b. f. e. f :- e. a. d :- not f. b :- not d. b :- b, e.",
    };
    for (const char* text : programs) {
        GroundFixture program(text);
        std::vector<uint32_t> bit(groundAtoms.size(), 0);
        for (size_t i = 0; i < program.names.size(); ++i) bit[program.atom(program.names[i])] = 1u << i;
        const std::vector<uint32_t> expected = sorted(answerSets(program));
        ASSERT_FALSE(expected.empty());
        for (bool lookahead : {true, false}) {
            Tuning t{"--pospts", lookahead, false};
            EXPECT_EQ(answerSetsUnder(program, t), expected) << text << (lookahead ? " -OH" : " -OH-");
        }
    }
}
