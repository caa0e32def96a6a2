// Grounding costs what the program holds: n rules over predicates of their
// own, p_i(X) :- d(X), not q_i(X), give n components, and each must cost what
// its own predicates and rules hold. When every component did work for every
// predicate of the program, 8n rules took 64 times as long as n.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "binary_run.h"
#include "sanitizer_rounds.h"

namespace {

double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (double)usage.ru_utime.tv_sec + (double)usage.ru_stime.tv_sec +
           ((double)usage.ru_utime.tv_usec + (double)usage.ru_stime.tv_usec) / 1e6;
}

TEST(GroundingScaling, ManyPredicatesGroundInLinearTime) {
    char pattern[] = "/tmp/quarn-scaling-XXXXXX";
    const char* directory = mkdtemp(pattern);
    ASSERT_NE(directory, nullptr);
    auto seconds = [&](int rules) {
        {
            std::ofstream program(std::string(directory) + "/p.dl");
            program << "d(1). d(2). d(3).\n";
            for (int i = 1; i <= rules; ++i) program << "p" << i << "(X) :- d(X), not q" << i << "(X).\n";
        }
        const double before = childCpuSeconds();
        const BinaryRun run = runQuarnOn(directory, "");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(", p" + std::to_string(rules) + "(3)}"), std::string::npos)
            << "the answer set holds every p atom";
        return childCpuSeconds() - before;
    };
    const int rules = sanitizedBuild ? 1000 : 2000;
    const double small = seconds(rules);
    const double large = seconds(8 * rules);
    EXPECT_LT(large, 24 * small + 0.5) << "n = " << rules << ": " << small << " s, 8n: " << large << " s";
    std::filesystem::remove_all(directory);
}

}  // namespace
