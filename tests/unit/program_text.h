// Programs of the rewriting tests, given as text in which '@' stands for a
// prefix of the test's own, so that the predicates of one test never meet
// those of another in the process-wide tables.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "language/rule_input.h"
#include "model/atomstore.h"
#include "model/rule.h"

inline std::string withPrefix(std::string text, const std::string& prefix) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, prefix);
    return text;
}

// Replaces the program and the query by those in `text`, with '@' turned into
// a fresh prefix; returns the prefix.
inline std::string loadPrefixedProgram(const std::string& text) {
    static unsigned runs = 0;
    std::string prefix = "pt" + std::to_string(runs++) + "_";
    IDB.clear();
    constraints.clear();
    weakConstraints.clear();
    EDB.clear();
    query.reset();
    std::ostringstream stream;
    stream << withPrefix(text, prefix);
    EXPECT_TRUE(parseProgramText(stream)) << text;
    return prefix;
}
