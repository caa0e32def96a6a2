#include "model/exit.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "model/settings.h"

void (*finalVerdictPrinter)() = nullptr;
bool deferredFailure = false;

void terminate(int status) {
    if (status == 0 && (frontEndState == FRONTEND_BRAVE || frontEndState == FRONTEND_CAUTIOUS) &&
        finalVerdictPrinter)
        finalVerdictPrinter();
    if (status == 0 && deferredFailure) status = 1;
    if (waitForReturn) {
        std::cout << "\n" << std::flush;
        char line[1024];
        if (!std::fgets(line, sizeof line, stdin)) line[0] = '\0';
    }
    std::cout.flush();
    std::exit(status);
}

void internalError(const char* place) {
    std::cout.flush();
    std::cerr << "\nAn internal error occurred (" << place << ").\n"
              << "Please report it to the Quarn developers with the input that caused it.\n";
    std::exit(99);
}

// Allocates nothing: it runs when memory is gone. The answers written so far
// are flushed first.
void outOfMemory() {
    std::cout.flush();
    std::fputs("Out of memory: the run needs more memory than is available.\n", stderr);
    std::_Exit(1);
}
