// Test entry: sets up the name tables the way the program does at start-up,
// so the built-ins hold predicates 0 to 9 and "#defaultobject" is constant 0.
#include <gtest/gtest.h>

#include "language/objects.h"
#include "model/names.h"

int main(int argc, char** argv) {
    PREDICATES::registerBuiltins();
    registerDefaultObject();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
