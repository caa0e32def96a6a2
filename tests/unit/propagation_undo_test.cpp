// Random choices on a random program propagated and undone again and again:
// undoing every level restores the values and counters of the initial
// propagation.
#include <gtest/gtest.h>

#include "random_propagation.h"

TEST(PropagationUndo, RandomProgramPropagatedAndUndone) {
    RandomPropagation p("undo_p", 10000, 25000, 7);
    MODELGENERATOR& generator = *p.generator;
    INTERPRETATION I(groundAtoms.size(), 0);
    ASSERT_TRUE(generator.initialize(I));
    ASSERT_TRUE(generator.computeWellFounded(I));
    ASSERT_FALSE(generator.recountProgram(I, true));
    const std::vector<uint8_t> initial = I.value;
    I.recording = true;
    for (int round = 0; round < 200; ++round) p.chooseAndUndo(I, 200);
    EXPECT_GT(p.choices, 1000u);
    EXPECT_EQ(I.value, initial);
    EXPECT_FALSE(generator.recountProgram(I, true));
}
