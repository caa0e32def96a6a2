// A large random program propagated and undone repeatedly: prints the rate of
// choices propagated to their fixpoint and of atoms assigned, and checks that
// undoing every level restores the counters of the initial propagation.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "generator/modelgenerator.h"
#include "model/names.h"

TEST(PropagationBenchmark, RandomProgramPropagatedAndUndone) {
    constexpr uint32_t atoms = 100000, ruleCount = 250000;
    const uint32_t predicate = PREDICATES::add("bench_p", 1, KIND_IDB).first;
    std::vector<uint32_t> atom(atoms);
    for (uint32_t i = 0; i < atoms; ++i) {
        TERM argument = TERM::integer((int32_t)i);
        atom[i] = groundAtoms.intern(predicate, &argument, 1);
    }
    std::mt19937 rng(7);
    auto any = [&] { return atom[rng() % atoms]; };
    std::vector<GRULE> rules;
    rules.reserve(ruleCount);
    for (uint32_t i = 0; i < ruleCount; ++i) {
        std::vector<uint32_t> head{any()};
        // One rule in ten draws a second head atom, which is dropped if it equals the first, so no
        // head holds an atom twice.
        if (rng() % 10 == 0) {
            uint32_t other = any();
            if (other != head[0]) head.push_back(other);
        }
        GCONJUNCTION body;
        // The length is drawn once, giving zero to three body literals; with zero the rule has an
        // empty body.
        for (unsigned n = rng() % 4; n > 0; --n) {
            GLITERAL literal{any(), rng() % 3 == 0};
            body.add(literal);
        }
        GRULE rule(std::move(head), body);
        rule.outsideNonHCF = 1;
        rules.push_back(std::move(rule));
    }
    std::vector<GCONSTRAINT> constraints;
    std::vector<GWEAKCONSTRAINT> weak;
    GeneratorSettings settings;
    // The generator is given addresses, so these vectors must outlive it and stay unchanged while
    // it runs.
    settings.rules = &rules;
    settings.constraints = &constraints;
    settings.weakConstraints = &weak;
    settings.flags = GENERATOR_MODEL_CHECKS | GENERATOR_GUS;
    MODELGENERATOR generator(settings);
    INTERPRETATION I(groundAtoms.size(), 0);
    ASSERT_TRUE(generator.initialize(I));
    ASSERT_TRUE(generator.computeWellFounded(I));
    ASSERT_FALSE(generator.recountProgram(I, true));
    // Taken after the well-founded computation and before the first choice: this is the state that
    // undoing all levels has to bring back.
    const std::vector<int32_t> initial = I.value;
    // Switched on only now, because the assignments made so far belong to no level and must
    // survive every undoLevel().
    I.recording = true;

    unsigned choices = 0, conflicts = 0;
    const int32_t assignedBefore = generator.runningCounters.atomsAssigned;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    // The clock is read after each batch of 200 draws and its undoing, so the run lasts slightly
    // over a second and the rates include the cost of undoing.
    while (seconds < 1.0) {
        for (int k = 0; k < 200; ++k) {
            uint32_t a = any();
            // Atoms already assigned are skipped and not counted as choices.
            if (I.value[a] != VALUE_UNDEFINED) continue;
            generator.openLevel(I);
            if (generator.isPossiblyTrue(a, I))
                generator.assignTrueFromUndefined(a, I);
            else
                generator.assignFalse(a, I);
            ++choices;
            // A conflict is undone at once; otherwise the levels pile up half of the time.
            if (!generator.propagate(I)) {
                ++conflicts;
                generator.undoLevel(I);
            } else if (rng() % 2 == 0) {
                generator.undoLevel(I);
            }
        }
        while (generator.level > 0) generator.undoLevel(I);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double assigned = generator.runningCounters.atomsAssigned - assignedBefore;
    std::printf("[ rate     ] %.0f choices/s propagated and undone, %.0f atoms assigned/s (%u conflicts)\n",
                choices / seconds, assigned / seconds, conflicts);
    // Without a fair number of choices the comparison below would hold trivially.
    EXPECT_GT(choices, 1000u);
    EXPECT_EQ(I.value, initial);
    // The same recount gave false before the first choice, so the counters are checked as well as
    // the values.
    EXPECT_FALSE(generator.recountProgram(I, true));
}
