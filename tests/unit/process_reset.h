// Gives the process-wide tables and program containers back as they are at
// start-up: names and predicates (with the built-ins and the default object
// registered again), ground atoms and ground sets, the statement containers
// and the parser's state, and every option setting. A listener calls it
// before each test, so that one test process runs any test after any other
// as if alone, with plain names.
#pragma once

#include <gtest/gtest.h>

void resetProcessState();
// The same, the option settings apart.
void resetProgramTables();

class ProcessReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { resetProcessState(); }
};
