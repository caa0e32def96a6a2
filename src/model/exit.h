// The exits of the process.
//
//   terminate      the common end of a run that got as far as reading input
//   endWithError   an error line, then terminate(1): the -wait pause still comes
//   exitAtOnce     an error line, then exit status 1 without verdict or -wait:
//                  for the few errors that end the run before its common end
//                  (arity clashes, an input file of an unselected front end)
//   internalError  a state the program's own logic rules out (status 99)
//   outOfMemory    a failed allocation: one line, status 1
#pragma once

#include <cstdlib>
#include <iostream>

// The end of every run that got as far as reading input: the final brave or
// cautious verdict when no answer set decided the query, the -wait pause,
// then exit with `status`.
[[noreturn]] void terminate(int status);

// Ends the process on a state the program's own logic rules out (status 99).
[[noreturn]] void internalError(const char* place);

// Set when a step that lets the run go on has failed (a database export): a
// run that would end with status 0 ends with status 1.
extern bool deferredFailure;

// Ends the process after a failed allocation: one line on standard error,
// status 1. Installed as the new-handler by main, which also sends every
// escaped std::bad_alloc or std::length_error here.
[[noreturn]] void outOfMemory();

// Both flush standard output first and write the parts and a line end to
// standard error.
template <class... PARTS>
[[noreturn]] void endWithError(const PARTS&... parts) {
    std::cout.flush();
    (std::cerr << ... << parts) << std::endl;
    terminate(1);
}
template <class... PARTS>
[[noreturn]] void exitAtOnce(const PARTS&... parts) {
    std::cout.flush();
    (std::cerr << ... << parts) << std::endl;
    std::exit(1);
}

// Set by the query answering once it exists: prints the final brave or
// cautious verdict for `terminate`.
extern void (*finalVerdictPrinter)();
