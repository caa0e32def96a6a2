/*
 * Prints input errors to standard error with their position, and counts those that must end the
 * run.
 */
#include "language/parse_error.h"

#include <iostream>

#include "model/settings.h"

int parseErrorCount = 0;
int lineNumber = 0;
std::string currentFileName;
bool internalParserInvocation = true;

int parseError(std::string_view message) {
    // Output written so far goes out first, so the message appears after it when both streams
    // share a terminal.
    std::cout.flush();
    if (internalParserInvocation) {
        std::cerr << "Internal parser invocation: " << message << ".\n" << std::flush;
        return 0;
    }
    if (verbose) std::cerr << programName << " (";
    if (!currentFileName.empty()) std::cerr << currentFileName << ": ";
    std::cerr << "line " << lineNumber;
    if (verbose) std::cerr << ")";
    std::cerr << ": " << message << ".\n" << std::flush;
    return 0;
}

void reportInputError(std::string_view message) {
    parseError(message);
    ++parseErrorCount;
}
