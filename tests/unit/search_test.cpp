// The search over small ground programs: the answer sets it hands over against
// brute force (all of them, the optimal ones under weak constraints, those
// within a -costbound, the first n), and the hand-over rules of single cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "driver/options.h"
#include "generator_fixture.h"
#include "random_programs.h"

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
int collect(MODELGENERATOR* generator, const ATOMSTORE*, const INTERPRETATION* model) {
    uint32_t mask = 0;
    for (uint32_t a = 0; a < collected->bit.size(); ++a)
        if (model->isTrue(a)) mask |= collected->bit[a];
    collected->models.push_back(mask);
    collected->costs.push_back(model->cost.words);
    if (generator->optimumKnown) ++generator->modelsPrinted;
    if (collected->stopAfter != 0 && generator->modelsPrinted == collected->stopAfter)
        generator->stopFlag = 1;
    return 1;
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
};

// A generator over the fixture's program that reports to `out`.
std::unique_ptr<MODELGENERATOR> generatorFor(GroundFixture& p, const Options& o, Collected& out) {
    out.bit.assign(groundAtoms.size(), 0);
    for (size_t i = 0; i < p.names.size(); ++i) out.bit[p.atom(p.names[i])] = 1u << i;
    out.stopAfter = o.modelsToCompute;
    collected = &out;
    const bool weak = !p.weakConstraints.empty();
    return std::make_unique<MODELGENERATOR>(
        p.rules, p.constraints, p.weakConstraints, nullptr, nullptr, nullptr, &o.modelsToCompute, o.bound,
        (o.modelChecks ? 2 : 0) | (o.gus ? 4 : 0), collect, nullptr, false, nullptr, weak, weak, o.wctrace,
        o.costBoundGiven, p.levels, 0, o.criteria, o.kinds);
}

// The run of the driver: a second search lists the optimal answer sets when
// the first one ended without knowing the optimum. True when it did.
bool runLikeTheDriver(MODELGENERATOR& g) {
    const COST initial = g.initialCost;
    g.run();
    if (!g.bestModel || g.optimumKnown) return false;
    g.optimumKnown = true;
    g.initialCost = initial;
    g.run();
    return true;
}

// The cost of an interpretation, per level.
std::vector<uint32_t> costOf(const GroundFixture& p, const std::vector<uint32_t>& bit, uint32_t m) {
    std::vector<uint32_t> words(p.levels, 0);
    for (const GWEAKCONSTRAINT& w : p.weakConstraints) {
        bool violated = true;
        for (const GLITERAL& l : w.body.positive()) violated &= (m & bit[l.atom]) != 0;
        for (const GLITERAL& l : w.body.negative()) violated &= (m & bit[l.atom]) == 0;
        if (violated) words[w.level.number() - 1] += (uint32_t)w.weight.number();
    }
    return words;
}

bool cheaper(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

std::vector<uint32_t> sorted(std::vector<uint32_t> v) {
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

// Sets a search option for the lifetime of the guard.
template <class T>
struct Setting {
    Setting(T& option, T value) : option(option), saved(option) { option = value; }
    ~Setting() { option = saved; }
    T& option;
    T saved;
};

struct NegativeChoices : Setting<bool> {
    explicit NegativeChoices(bool on) : Setting(negpts, on) {}
};

}  // namespace

TEST(Search, RandomProgramsHandOverExactlyTheirAnswerSets) {
    std::mt19937 rng(4711);
    int compared = 0, disjunctive = 0, weighted = 0, bounded = 0, limited = 0, refused = 0, withAnswers = 0;
    for (int round = 0; round < 2500; ++round) {
        const std::string text = withoutDuplicates(randomProgram(rng, 3 + (int)(rng() % 5)));
        GroundFixture program(text);
        Options o;
        o.gus = round % 4 != 3;
        o.modelChecks = round % 5 != 4;
        NegativeChoices choices(round % 3 != 2);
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
        Collected seen;
        auto generator = generatorFor(program, o, seen);
        const std::string where = text + (o.gus ? "" : " [noGUS]") + (o.modelChecks ? "" : " [OM-]") +
                                  (negpts ? "" : " [pospts]") + " kind " + std::to_string(kind);
        if (generator->needsModelChecker()) {
            ++refused;
            continue;
        }
        runLikeTheDriver(*generator);
        EXPECT_FALSE(generator->modelCheckUnavailable) << where;
        const std::vector<uint32_t> expected =
            expectedAnswerSets(program, seen.bit, o.costBoundGiven ? &boundWords : nullptr);
        // Only the answer sets handed over once the optimum was known count.
        std::vector<uint32_t> counted;
        for (size_t i = 0; i < seen.models.size(); ++i) {
            const bool known = program.levels == 0 || o.costBoundGiven || !o.wctrace ||
                               i + generator->modelsComputed >= seen.models.size();
            if (known) counted.push_back(seen.models[i]);
            EXPECT_EQ(seen.costs[i], costOf(program, seen.bit, seen.models[i])) << where;
        }
        if (o.modelsToCompute != 0) {
            ++limited;
            EXPECT_EQ(counted.size(), std::min(expected.size(), (size_t)o.modelsToCompute)) << where;
            for (uint32_t m : counted)
                EXPECT_TRUE(std::find(expected.begin(), expected.end(), m) != expected.end()) << where;
            std::vector<uint32_t> distinct = sorted(counted);
            EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << where;
        } else {
            EXPECT_EQ(sorted(counted), sorted(expected)) << where;
        }
        EXPECT_EQ(generator->modelsComputed, (int)counted.size()) << where;
        ++compared;
        disjunctive += text.find(" v ") != std::string::npos;
        weighted += program.levels > 0;
        bounded += o.costBoundGiven;
        withAnswers += !expected.empty();
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(compared, 1100);
    EXPECT_GT(disjunctive, 700);
    EXPECT_GT(weighted, 550);
    EXPECT_GT(bounded, 140);
    EXPECT_GT(limited, 290);
    EXPECT_GT(refused, 900);
    EXPECT_GT(withAnswers, 750);
}

namespace {

int countOnly(MODELGENERATOR* generator, const ATOMSTORE*, const INTERPRETATION*) {
    if (generator->optimumKnown) ++generator->modelsPrinted;
    if (generator->modelsPrinted == 1) generator->stopFlag = 1;
    return 1;
}

}  // namespace

// One decision level per pair of atoms: a hundred thousand levels deep. The
// rule scan reaches that depth in linear time; the look-ahead, which scans
// every atom at every level, would take quadratic time.
TEST(Search, ADeepSearchFitsItsStack) {
    Setting<bool> ruleScan(OH, false);
    std::string text;
    const int pairs = 100000;
    for (int i = 0; i < pairs; ++i) {
        const std::string n = std::to_string(i);
        text += "a" + n + " :- not b" + n + ". b" + n + " :- not a" + n + ". ";
    }
    GroundFixture program(text);
    const int one = 1;
    MODELGENERATOR g(program.rules, program.constraints, program.weakConstraints, nullptr, nullptr, nullptr,
                     &one, nullptr, 2 | 4, countOnly, nullptr, false, nullptr, false, false, false, false, 0,
                     0, std::vector<unsigned>{}, std::vector<unsigned>{});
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
    Setting<bool> ruleScan(OH, false);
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
        auto g = generatorFor(program, c.options, seen);
        EXPECT_EQ(runLikeTheDriver(*g), c.secondRun) << c.name;
        EXPECT_EQ(namesOf(program, seen), c.handedOver) << c.name;
        EXPECT_EQ(g->modelsComputed, c.computed) << c.name;
        EXPECT_FALSE(g->modelCheckUnavailable) << c.name;
    }
}

TEST(Search, ACandidateThatNeedsTheMissingModelCheckStopsTheRun) {
    GroundFixture program("a v b. a :- b. b :- a. c :- not d. d :- not c.");
    Collected seen;
    auto g = generatorFor(program, {}, seen);
    EXPECT_TRUE(g->needsModelChecker());
    g->run();
    EXPECT_TRUE(g->modelCheckUnavailable);
    EXPECT_TRUE(seen.models.empty());
    EXPECT_EQ(g->stopFlag, 1);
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
    Setting<bool> lookahead(OH, t.lookahead), negative(negpts, t.negativeLiterals),
        complement(complpt, t.complement), choose(canchoosecomplpt, t.chooseComplement);
    Setting<int> cache(ptcache, t.cache);
    Options o;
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
            if (generatorFor(program, {}, probe)->needsModelChecker()) continue;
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
