// Reading one input of the rule language: a file or standard input, or a text
// that a front end generates.
//
//   parseRuleFile      parses the open stream to its end; the scanner starts in
//                      normal mode whatever the previous input left.
//   parseProgramText   parses the accumulated text of the stream as generated
//                      text, empties the stream, and answers whether no counted
//                      error arose while doing so.
//
// A parse that stops at the parser's stack limit ("memory exhausted") counts
// as an input error, so a program truncated that way is never answered.
#pragma once

#include <cstdio>
#include <sstream>

void parseRuleFile(FILE* file);
bool parseProgramText(std::ostringstream& text);

// The scanner: the next token (0 at the end of the input), and the switch to
// a new input in normal mode.
int yylex();
void startRuleInput(FILE* file);
void endRuleInput();
void* startRuleText(const char* text);
void endRuleText(void* buffer);
