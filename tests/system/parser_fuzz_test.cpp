// A seeded fuzz loop of the rule parser: truncated programs, random bytes
// and token soup.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>

#include "language/parse_error.h"
#include "language/rule_input.h"
#include "sanitizer_rounds.h"

// Bad input of any kind must end in a report, never in a crash: each input is
// parsed in a child process, which may only end normally with status 0 or 1
// (an arity clash ends the run with 1). Under the sanitizer build a leak or a
// memory error makes the child fail as well, at its normal exit; elsewhere the
// child leaves without running the destructors of what earlier tests built.
static void expectCleanParse(const std::string& program) {
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::freopen("/dev/null", "w", stderr);
        std::freopen("/dev/null", "w", stdout);
        internalParserInvocation = false;
        std::ostringstream text;
        text << program;
        parseProgramText(text);
        if (sanitizedBuild) std::exit(0);
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "status " << status << " for input:\n"
                                                               << program;
}

static const char* const sampleProgram =
    "#maxint = 20.\n#const n = 3.\nfz_p(1..n). fz_q(a, \"s t\").\n"
    "fz_r(X) v -fz_s(X) :- fz_p(X), not fz_t(X), X < n, Y = X + 1, #int(Y).\n"
    ":- fz_p(X), 1 < #count{Y : fz_q(Y, Z), not fz_t(Z)} <= 2.\n"
    ":~ fz_p(X), fz_u(W). [W:X]\n:~ fz_p(X). [1.5:1]\n"
    "fz_o : fz_o2 { fz_v :- fz_w. } fz_o3 { fz_v! }\n"
    "#import(db, \"u\", \"p\", \"select\", fz_i, type: U_INT).\n"
    "fz_p(X), not fz_t(X)?\n";

TEST(Fuzz, TruncatedProgramsAndRandomInputNeverCrash) {
    std::string program = sampleProgram;
    for (size_t length = 0; length <= program.size(); length += 3)
        expectCleanParse(program.substr(0, length));

    std::mt19937 random(20240611);
    for (int round = 0; round < roundsInThisBuild(150, 5); ++round) {
        std::string bytes(random() % 80, '\0');
        for (char& c : bytes) c = (char)(random() % 256);
        expectCleanParse(bytes);
    }
    static const char* const lexemes[] = {
        "fz_a", "X",  "_", "1",     "v",         "not",  "(",    ")",       ",",          ".",
        ":-",   ":~", "?", "!",     "{",         "}",    "[",    "]",       ":",          "=",
        "<",    "<=", "+", "-",     "#count",    "#sum", "#max", "#maxint", "#const",     "#int",
        "#avg", "|",  ";", "\"q\"", "\n#import", "\n",   "%",    "$x",      "12345678901"};
    for (int round = 0; round < roundsInThisBuild(300, 5); ++round) {
        std::string soup;
        for (int i = random() % 40; i > 0; --i)
            soup += std::string(lexemes[random() % std::size(lexemes)]) + " ";
        expectCleanParse(soup);
    }
}
