// A seeded fuzz loop of the diagnosis file reader: truncated files, random
// bytes and token soup.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "frontends/diagnosis/diagnosis_input.h"
#include "sanitizer_rounds.h"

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
