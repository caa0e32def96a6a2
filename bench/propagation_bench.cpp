// Propagation benchmark: a large random program (100000 atoms, 250000 rules)
// whose random choices are propagated to their fixpoint and undone for the
// given number of seconds (default 1); prints the rate of choices and of
// atoms assigned.
//   build/bench/propagation_bench [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "random_propagation.h"

int main(int argc, char** argv) {
    const double limit = argc > 1 ? std::atof(argv[1]) : 1.0;
    RandomPropagation p("bench_p", 100000, 250000, 7);
    MODELGENERATOR& generator = *p.generator;
    INTERPRETATION I(groundAtoms.size(), 0);
    if (!generator.initialize(I) || !generator.computeWellFounded(I)) {
        std::fprintf(stderr, "the random program is inconsistent\n");
        return 1;
    }
    const std::vector<uint8_t> initial = I.value;
    I.recording = true;
    const int32_t assignedBefore = generator.runningCounters.atomsAssigned;
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    while (seconds < limit) {
        p.chooseAndUndo(I, 200);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double assigned = generator.runningCounters.atomsAssigned - assignedBefore;
    std::printf("%.0f choices/s propagated and undone, %.0f atoms assigned/s (%u conflicts)\n",
                p.choices / seconds, assigned / seconds, p.conflicts);
    if (I.value != initial) {
        std::fprintf(stderr, "undoing every level did not restore the initial propagation\n");
        return 1;
    }
    return 0;
}
