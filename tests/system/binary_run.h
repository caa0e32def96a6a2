// Runs the quarn binary under test (QUARN_BINARY) on the file p.dl of a
// directory, for the differential tests that compare whole runs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

struct BinaryRun {
    int status = -1;  // the exit status; 128 plus the signal for a killed run
    std::string out, err;
};

// `quarn -silent ARGUMENTS DIRECTORY/p.dl`; standard error goes through the
// file DIRECTORY/err.
inline BinaryRun runQuarnOn(const std::string& directory, const std::string& arguments) {
    const std::string errFile = directory + "/err";
    const std::string command =
        std::string(QUARN_BINARY) + " -silent " + arguments + " " + directory + "/p.dl 2>" + errFile;
    BinaryRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(errFile);
    run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}
