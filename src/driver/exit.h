// The common exits of the process.
#pragma once

// The end of every run that got as far as reading input: the final brave or
// cautious verdict when no answer set decided the query, the -wait pause,
// then exit with `status`.
[[noreturn]] void terminate(int status);

// Set when a step that lets the run go on has failed (a database export): a
// run that would end with status 0 ends with status 1.
extern bool deferredFailure;

// Ends the process on a state the program's own logic rules out (status 99).
[[noreturn]] void internalError(const char* place);

// Ends the process after a failed allocation: one line on standard error,
// status 1. Installed as the new-handler by main, which also sends every
// escaped std::bad_alloc or std::length_error here.
[[noreturn]] void outOfMemory();

// Set by the query answering once it exists: prints the final brave or
// cautious verdict for `terminate`.
extern void (*finalVerdictPrinter)();
