// Reading diagnosis files: what the entries store, and a seeded fuzz loop
// over truncated files, random bytes and token soup.
#include "frontends/diagnosis/diagnosis_input.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "language/parse_error.h"
#include "model/atomstore.h"
#include "model/rule.h"
#include "model/settings.h"
#include "sanitizer_rounds.h"
#include "test_util.h"

// Reads the text as one diagnosis file; returns what went to standard error.
static std::string readText(const std::string& text, bool observationFile) {
    FILE* file = fmemopen((void*)text.data(), text.size(), "r");
    testing::internal::CaptureStderr();
    internalParserInvocation = false;
    lineNumber = 1;
    readDiagnosisFile(file, observationFile);
    internalParserInvocation = true;
    std::fclose(file);
    return testing::internal::GetCapturedStderr();
}

TEST(DiagnosisInput, EntriesKeepTheirSignTermKindsAndWeights) {
    Setting<DiagnosisMode> penalization(diagnosisMode, DIAGNOSIS_PENALIZATION);
    size_t firstHypothesis = hypotheses.size(), firstObservation = observations.size();
    EXPECT_EQ(readText("di_h(X, 0012). [7]\nnot di_g. [0]\n", false), "");
    EXPECT_EQ(readText("NON di_o(\"a b\", 12_34). di_p.", true), "");
    ASSERT_EQ(hypotheses.size(), firstHypothesis + 2);
    const HYPOTHESIS& h = hypotheses[firstHypothesis];
    EXPECT_EQ(printed(h.atom), "di_h(X,12)");
    EXPECT_EQ(h.atom.arguments[0], c("X"));  // a constant, not a variable
    EXPECT_EQ(h.atom.arguments[1], n(12));
    EXPECT_EQ(h.weight, 7);
    EXPECT_EQ(printed(hypotheses[firstHypothesis + 1].atom), "di_g");
    EXPECT_EQ(hypotheses[firstHypothesis + 1].weight, 0);
    ASSERT_EQ(observations.size(), firstObservation + 2);
    EXPECT_TRUE(observations[firstObservation].negative);
    EXPECT_EQ(printed(observations[firstObservation].atom), "di_o(\"a b\",12_34)");
    EXPECT_FALSE(observations[firstObservation + 1].negative);
    EXPECT_EQ(PREDICATES::kind(observations[firstObservation].atom.predicate), KIND_IDB);
}

TEST(DiagnosisInput, FactsOfAPredicateReadHereBecomeRules) {
    ATOM fact("di_f", std::vector<TERM>{c("a")}, KIND_EDB);
    EDB.add(fact);
    size_t rules = IDB.size();
    EXPECT_EQ(readText("di_f(b).", true), "");
    EXPECT_TRUE(EDB.predicateRange(fact).empty());
    ASSERT_EQ(IDB.size(), rules + 1);
    EXPECT_EQ(printed(IDB.back()), "di_f(a).");
}

TEST(DiagnosisInput, AnErrorStopsTheFileAndIsCounted) {
    size_t firstObservation = observations.size();
    int errors = parseErrorCount;
    EXPECT_EQ(readText("di_q. di_r di_s.\ndi_t.", true), "line 1: syntax error.\n");
    EXPECT_EQ(parseErrorCount, errors + 1);
    ASSERT_EQ(observations.size(), firstObservation + 1);
    EXPECT_EQ(printed(observations.back().atom), "di_q");
    // The next file starts afresh, not with what the error left unread.
    EXPECT_EQ(readText("di_u.", true), "");
    EXPECT_EQ(printed(observations.back().atom), "di_u");
}

// Bad input of any kind must end in a report, never in a crash: each input is
// read in a child process, which may only end normally with status 0 or 1 (a
// weight the mode refuses and an arity clash end the run with 1). Under the
// sanitizer build a memory error makes the child fail as well.
static void expectCleanRead(const std::string& text, bool observationFile) {
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        FILE* file = fmemopen((void*)text.data(), text.size(), "r");
        readDiagnosisFile(file, observationFile);
        std::fclose(file);
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status << " for input:\n"
                                                               << text;
}

TEST(DiagnosisInput, TruncatedFilesAndRandomInputNeverCrash) {
    const std::string sample =
        "dz_p(a, 12, \"s t\"). not dz_q. NON dz_r(12_34).\r\n% note\n dz_s(0012). [5]\n";
    for (size_t length = 0; length <= sample.size(); length += 3) {
        expectCleanRead(sample.substr(0, length), false);
        expectCleanRead(sample.substr(0, length), true);
    }
    std::mt19937 random(20261215);
    for (int round = 0; round < roundsInThisBuild(60, 5); ++round) {
        std::string bytes(random() % 60, '\0');
        for (char& ch : bytes) ch = (char)(random() % 256);
        expectCleanRead(bytes, round % 2 == 0);
    }
    static const char* const lexemes[] = {"dz_a", "X",   "1",    "not", "(",     ")",  ",",          ".",
                                          "[",    "]",   "[3]",  "\"q", "\"q\"", "%",  "\n",         "\r",
                                          "_",    "1_2", "none", ";",   "dz_b(", "5.", "12345678901"};
    for (int round = 0; round < roundsInThisBuild(120, 5); ++round) {
        std::string soup;
        for (int i = random() % 30; i > 0; --i)
            soup += std::string(lexemes[random() % std::size(lexemes)]) + " ";
        expectCleanRead(soup, round % 2 == 0);
    }
}
