// Test entry: every test starts from the tables as the program sets them up
// at start-up, so the built-ins hold predicates 0 to 9 and "#defaultobject"
// is constant 0.
#include <gtest/gtest.h>

#include "process_reset.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessReset);
    return RUN_ALL_TESTS();
}
