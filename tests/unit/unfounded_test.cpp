// The unfounded-set check keeps a source rule per atom across checks and
// backtracking, looks only at the atoms whose source may have stopped
// firing, and lets such an atom take another rule whose source chains stay
// clear of the check's candidates. Random walks of assignments and undos over
// programs with positive cycles: after every propagation the values must
// equal those of a fresh generator that replays the same decisions with no
// source kept, and (without disjunction) no atom that is not false may be
// unfounded.
#include <gtest/gtest.h>

#include <random>

#include "generator_fixture.h"

namespace {

// Rules over a..j with positive cycles, some guesses and constraints. With
// outside heads, some rules also have a head atom among p..s, which lie on
// no cycle, so that their truth (or must-be-truth)
// stops a source in a cycle from firing; `:- not p, a.` makes p
// must-be-true once a holds.
std::string cyclicProgram(std::mt19937& rng, bool outsideHeads) {
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    auto name = [&] { return std::string(1, (char)('a' + pick(10))); };
    auto outside = [&] { return std::string(1, (char)('p' + pick(4))); };
    std::string text;
    for (int i = 0, n = 8 + pick(10); i < n; ++i) {
        text += name() + (outsideHeads && pick(3) == 0 ? " v " + outside() : "") + " :- " + name();
        for (int k = 0, extra = pick(3); k < extra; ++k)
            text += std::string(", ") + (pick(4) == 0 ? "not " : "") + name();
        text += ". ";
    }
    for (int i = 0, n = 1 + pick(4); i < n; ++i) text += name() + " :- not " + name() + ". ";
    for (int i = 0, n = pick(3); i < n; ++i) text += ":- " + name() + ", not " + name() + ". ";
    for (int i = 0, n = outsideHeads ? pick(3) : 0; i < n; ++i)
        text += ":- not " + outside() + ", " + name() + ". ";
    return text;
}

// A ring of atoms r0, r1, ..., a few more than the length at which a check
// stops following a source chain and treats it as broken, entered where a
// guess allows and crossed by guarded chords: source chains run far round
// the ring, past that length.
std::string longRingProgram(std::mt19937& rng, bool) {
    const int n = (int)UnfoundedSetSources::CHAIN_WALK_LIMIT + 6;
    auto pick = [&](int k) { return (int)(rng() % (unsigned)k); };
    auto ring = [&](int i) { return "r" + std::to_string(i); };
    std::string text;
    for (int i = 0; i < n; ++i) text += ring((i + 1) % n) + " :- " + ring(i) + ". ";
    for (int k = 0, entries = 1 + pick(3); k < entries; ++k) {
        const std::string e = std::to_string(k);
        text += ring(pick(n)) + " :- not o" + e + ". o" + e + " :- not " + "i" + e + ". i" + e + " :- not o" +
                e + ". ";
    }
    for (int k = 0, chords = pick(6); k < chords; ++k)
        text += ring(pick(n)) + " :- " + ring(pick(n)) + ", not g" + std::to_string(pick(3)) + ". ";
    for (int k = 0; k < 3; ++k) text += "g" + std::to_string(k) + " :- not h" + std::to_string(k) + ". ";
    return text;
}

struct Decision {
    std::string atom;
    bool toTrue;
};

// A generator over a fixture, from its initial propagation on at level 1.
struct GeneratorRun {
    GroundFixture& p;
    std::unique_ptr<MODELGENERATOR> g;
    INTERPRETATION I;
    bool consistent;
    explicit GeneratorRun(GroundFixture& p) : p(p), g(p.generator(true)), I((uint32_t)groundAtoms.size(), 0) {
        consistent = g->initialize(I);
        g->markNonHCFRules();
        consistent = consistent && g->computeWellFounded(I);
        g->level = 1;
        I.recording = true;
    }
    ~GeneratorRun() { g->finish(); }
    // Opens a level and assumes the decision; false on a conflict (the level stays open).
    bool decide(const Decision& d) {
        g->openLevel(I);
        const uint32_t a = p.atom(d.atom);
        if (d.toTrue)
            g->assignTrueFromUndefined(a, I);
        else
            g->assignFalse(a, I);
        return g->propagate(I);
    }
    std::string values() {
        std::string v;
        for (const std::string& n : p.names) v += (char)('0' + I.value[p.atom(n)]);
        return v;
    }
};

// The atoms that are not false and have no founded derivation: the least
// fixpoint of rules whose body is not false (no false positive atom, no
// true or must-be-true negative atom) and whose positive atoms are founded.
// For programs without disjunction, nothing is left after a propagation.
std::vector<std::string> unfoundedNotFalse(GroundFixture& p, const INTERPRETATION& I) {
    std::vector<uint8_t> founded(groundAtoms.size(), 0);
    for (bool grew = true; grew;) {
        grew = false;
        for (const GRULE& r : p.rules) {
            if (founded[r.head[0]]) continue;
            bool usable = true;
            for (const GLITERAL& l : r.body.positive())
                usable &= founded[l.atom] && I.value[l.atom] != VALUE_FALSE;
            for (const GLITERAL& l : r.body.negative()) usable &= !I.isTrueOrMustBeTrue(l.atom);
            if (usable) founded[r.head[0]] = grew = true;
        }
    }
    std::vector<std::string> left;
    for (const std::string& n : p.names)
        if (!founded[p.atom(n)] && I.value[p.atom(n)] != VALUE_FALSE) left.push_back(n);
    return left;
}

}  // namespace

struct WalkCase {
    const char* name;
    std::string (*program)(std::mt19937&, bool);
    bool outsideHeads;
    int rounds, leastCompared;
    friend void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }
};

class UnfoundedSetWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(UnfoundedSetWalk, KeptSourcesGiveTheValuesOfAFreshCheck) {
    std::mt19937 rng(12);
    int compared = 0;
    for (int round = 0; round < GetParam().rounds; ++round) {
        const std::string text = GetParam().program(rng, GetParam().outsideHeads);
        // The walk and the replays run over two copies of the program: the
        // rules carry the counters of the generator that runs over them.
        GroundFixture walked(text), replayed(text);
        GeneratorRun walk(walked);
        if (!walk.consistent || !walk.g->gusActive) continue;
        std::vector<Decision> path;
        for (int step = 0; step < 25; ++step) {
            if (!path.empty() && rng() % 3 == 0) {
                walk.g->undoLevel(walk.I);
                path.pop_back();
                continue;
            }
            std::vector<std::string> open;
            for (const std::string& n : walk.p.names)
                if (walk.I.value[walk.p.atom(n)] == VALUE_UNDEFINED) open.push_back(n);
            if (open.empty()) break;
            const Decision d{open[rng() % open.size()], rng() % 2 == 0};
            if (!walk.decide(d)) {
                walk.g->undoLevel(walk.I);
                continue;
            }
            path.push_back(d);
            if (!GetParam().outsideHeads) {
                ASSERT_EQ(unfoundedNotFalse(walk.p, walk.I), std::vector<std::string>{}) << text;
            }
            GeneratorRun fresh(replayed);
            ASSERT_TRUE(fresh.consistent);
            for (const Decision& e : path) ASSERT_TRUE(fresh.decide(e)) << text;
            ASSERT_EQ(walk.values(), fresh.values()) << text << " after " << path.size() << " decisions";
            ++compared;
        }
        while (!path.empty()) {
            walk.g->undoLevel(walk.I);
            path.pop_back();
        }
    }
    EXPECT_GT(compared, GetParam().leastCompared);
}

INSTANTIATE_TEST_SUITE_P(UnfoundedSet, UnfoundedSetWalk,
                         ::testing::Values(WalkCase{"NormalRules", cyclicProgram, false, 1000, 500},
                                           WalkCase{"OutsideHeads", cyclicProgram, true, 300, 150},
                                           WalkCase{"LongRing", longRingProgram, false, 60, 100}),
                         [](const auto& info) { return std::string(info.param.name); });
