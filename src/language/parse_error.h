// The one-line reporter of input errors and the input position it reports.
//
//   parseError        prints "[file: ]line N: message." (the -v form wraps the
//                     location as "prog (location)"), or "Internal parser
//                     invocation: message." while generated text is read.
//   reportInputError  parseError and one more counted error.
//
// parseError only prints; whoever reports a counted error raises
// parseErrorCount, and the driver ends the run after reading when it is not 0.
#pragma once

#include <string>
#include <string_view>

extern int parseErrorCount;
// The line being read; one counter for all scanners.
extern int lineNumber;
// The file being read, "" for standard input.
extern std::string currentFileName;
// Set while generated text is parsed (and before and after the input files).
extern bool internalParserInvocation;

int parseError(std::string_view message);
void reportInputError(std::string_view message);
