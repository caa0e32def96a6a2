// Programs of the rewriting tests, given as text.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "language/rule_input.h"
#include "process_reset.h"

// Replaces the program and the query by those in `text`, read into the
// tables as the program sets them up at start-up (the option settings
// apart), so that the cases of one test never meet each other's predicates.
inline void loadProgram(const std::string& text) {
    resetProgramTables();
    std::ostringstream stream;
    stream << text;
    EXPECT_TRUE(parseProgramText(stream)) << text;
}
