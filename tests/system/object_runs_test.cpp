// Whole runs of the object rewriting: random programs spread over sibling
// objects answer like the same statements without objects.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "driver/pipeline.h"
#include "language/objects.h"

namespace {

using AnswerSets = std::set<std::set<std::string>>;

// Runs the whole program on `text` in a child process with -silent and reads
// its answer sets; an atom that holds in several objects is printed once per
// object, so each answer set is taken as a set of printed atoms.
AnswerSets answerSetsOfRun(const std::string& text, int* status) {
    // One file per process, so that test runs side by side do not share it.
    const std::string path = testing::TempDir() + "objects_differential_" + std::to_string(getpid()) + ".dl";
    std::ofstream(path) << text;
    int output[2];
    if (pipe(output) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(output[1], 1);
        close(output[0]);
        std::freopen("/dev/null", "w", stderr);
        objects.clear();
        std::string arguments[] = {"quarn", "-silent", path};
        char* argv[] = {arguments[0].data(), arguments[1].data(), arguments[2].data(), nullptr};
        std::exit(quarnMain(3, argv));
    }
    close(output[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, (size_t)n);
    close(output[0]);
    waitpid(child, status, 0);
    std::remove(path.c_str());
    AnswerSets answers;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        std::set<std::string> atoms;
        line = line.substr(1, line.size() - 2);
        for (size_t at = 0; at < line.size();) {
            size_t end = std::min(line.find(", ", at), line.size());
            atoms.insert(line.substr(at, end - at));
            at = end + 2;
        }
        answers.insert(atoms);
    }
    return answers;
}

// Normal rules, constraints and aggregates over the object predicates p, q
// (their complements occur too) and the shared r, s; a statement goes into one
// of three objects without parents or stays outside. Without parents nothing
// is overridden, and without disjunction an atom's objects do not change what
// is minimal, so the answer sets must be those of the flat program.
struct ProgramPair {
    std::string withObjects, flat;
};

ProgramPair randomObjectProgram(std::mt19937& random) {
    static const char* const predicates[] = {"p", "-p", "q", "-q", "r"};
    auto pick = [&](unsigned n) { return (unsigned)(random() % n); };
    auto literal = [&]() {
        std::string text = pick(3) == 0 ? "not " : "";
        text += predicates[pick(5)];
        return text + (pick(3) == 0 ? "(" + std::to_string(1 + pick(3)) + ")" : "(X)");
    };
    auto aggregate = [&]() {
        const bool below = pick(2);
        return std::string("#count{Y : ") + predicates[pick(4)] + "(Y)} " + (below ? "< " : "> ") +
               std::to_string(pick(3) + (below ? 1 : 0));
    };
    ProgramPair program;
    program.withObjects = program.flat = "d(1). d(2). d(3).\n";
    std::string inObject[4];
    for (int i = 0, statements = 5 + (int)pick(6); i < statements; ++i) {
        std::string statement;
        switch (pick(5)) {
            case 0:
                statement = std::string(predicates[pick(5)]) + "(" + std::to_string(1 + pick(3)) + ").";
                break;
            case 1:
            case 2:
                statement =
                    std::string(predicates[pick(5)]) + "(X) :- d(X), " + literal() + ", " + literal() + ".";
                break;
            case 3:
                statement = "s(X) :- d(X), " + literal() + ", " + aggregate() + ".";
                break;
            default:
                statement = ":- d(X), " + literal() + ", " + (pick(2) ? literal() : aggregate()) + ".";
        }
        program.flat += statement + "\n";
        inObject[pick(4)] += statement + " ";
    }
    program.withObjects += inObject[0];
    for (int o = 1; o < 4; ++o) program.withObjects += "\no" + std::to_string(o) + " { " + inObject[o] + "}";
    // p, q and their complements are always known, so both programs have the
    // same object predicates whatever was drawn.
    const char* known = "\nd(0) :- p(0), -p(0), q(0), -q(0).\n";
    program.withObjects += known;
    program.flat += known;
    return program;
}

}  // namespace

TEST(ObjectRuns, SiblingObjectsAnswerLikeTheFlatProgram) {
    std::mt19937 random(20261215);
    int programsWithAnswers = 0;
    for (int round = 0; round < 60; ++round) {
        ProgramPair program = randomObjectProgram(random);
        int objectStatus = 0, flatStatus = 0;
        AnswerSets withObjects = answerSetsOfRun(program.withObjects, &objectStatus);
        AnswerSets flat = answerSetsOfRun(program.flat, &flatStatus);
        ASSERT_EQ(objectStatus, 0) << program.withObjects;
        ASSERT_EQ(flatStatus, 0) << program.flat;
        EXPECT_EQ(withObjects, flat) << program.withObjects << "\n---\n" << program.flat;
        if (!flat.empty()) ++programsWithAnswers;
    }
    EXPECT_GT(programsWithAnswers, 20);
}
