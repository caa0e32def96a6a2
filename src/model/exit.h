// The common exits of the process.
#pragma once

// The end of every run that got as far as reading input: the final brave or
// cautious verdict when no answer set decided the query, the -wait pause,
// then exit with `status`.
[[noreturn]] void terminate(int status);

// Ends the process on a state the program's own logic rules out (status 99).
[[noreturn]] void internalError(const char* place);

// Set by the query answering once it exists: prints the final brave or
// cautious verdict for `terminate`.
extern void (*finalVerdictPrinter)();
