// Which statements of a complete program count as ground: read through the
// "are ground?" lines of -stats++, which show the same answers that choose
// the grounder and the projection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "binary_run.h"

namespace {

// The answers of the " are ground?" lines, rules first: "yes no" and so on.
std::string groundAnswers(const std::string& err) {
    std::istringstream lines(err);
    std::string answers;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(" are ground?", 0) != 0) continue;
        if (!answers.empty()) answers += " ";
        answers += line.substr(line.find_last_of(' ') + 1);
    }
    return answers;
}

TEST(ProgramGroundness, WhatCountsAsGround) {
    struct Case {
        const char* name;
        const char* program;
        const char* arguments;
        const char* expected;  // rules, constraints
    };
    const Case cases[] = {
        {"variable-free", "q. p :- q. :- p, r.", "", "yes yes"},
        {"a variable that the equality replaced", "q. p(X) :- q, X = 1.", "", "no yes"},
        {"a constraint with a variable", ":- p(X), q(X). p(1). q(2). r v s.", "", "yes no"},
        // The consistency constraint of -p would have a variable, even when
        // no constraint is made because p has no atom.
        {"true negation with arguments", "-p(a). q :- r. r v s.", "", "yes no"},
        {"true negation without arguments", "-s. s :- t. t v u.", "", "yes yes"},
        {"the rule of a non-ground query", "p(1). p(2). p(X)?", "-brave", "no yes"},
    };
    char pattern[] = "/tmp/quarn-groundness-XXXXXX";
    const char* directory = mkdtemp(pattern);
    ASSERT_NE(directory, nullptr);
    for (const Case& c : cases) {
        std::ofstream(std::string(directory) + "/p.dl") << c.program << "\n";
        const BinaryRun run = runQuarnOn(directory, std::string("-stats++ ") + c.arguments);
        EXPECT_EQ(run.status, 0) << c.name << run.err;
        EXPECT_EQ(groundAnswers(run.err), c.expected) << c.name;
    }
    std::remove((std::string(directory) + "/p.dl").c_str());
    std::remove((std::string(directory) + "/err").c_str());
    rmdir(directory);
}

}  // namespace
