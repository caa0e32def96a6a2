// Reading one ".plan" file: the planning scanner and parser.
//
//   parsePlanFile    parses the open stream to its end; declarations and
//                    statements go to the lists of statements.h, the goal to
//                    planGoal. Errors are reported and counted; a syntax
//                    error skips the rest of the file.
#pragma once

#include <cstdio>

void parsePlanFile(FILE* file);

// The scanner: the next token (0 at the end of the input), and the switch to
// a new input (a file, or a text for tests).
int planyylex();
void startPlanInput(FILE* file);
void* startPlanText(const char* text);
void endPlanText(void* buffer);
// Reports a message of the scanner or parser through parseError.
int planyyerror(const char* message);
