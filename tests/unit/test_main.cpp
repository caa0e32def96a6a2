// Test entry: every test starts from the tables as the program sets them up
// at start-up, so the built-ins hold predicates 0 to 9 and "#defaultobject"
// is constant 0.
//
// A death test runs its statement in a fresh start of the binary rather than
// in a fork of this process (the style can still be chosen on the command
// line): a fork would copy all that the tests before it used, which the leak
// check at the child's exit then walks, and the answer-flushing thread that
// an earlier test may have started. Such a child forwards no test events to
// the listeners, so the tables are set up once here as well.
#include <gtest/gtest.h>

#include "process_reset.h"

int main(int argc, char** argv) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessReset);
    resetProcessState();
    return RUN_ALL_TESTS();
}
