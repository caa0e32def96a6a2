// The input of the diagnosis front end: ".hyp" files of hypotheses and ".obs"
// files of observations, both sequences of ground literals ended by ".", a
// hypothesis optionally followed by its weight in brackets ("h. [5]").
//
//   HYPOTHESIS          an atom and its weight (0 when none was written);
//                       hypothesis i is hypotheses[i - 1], over all files.
//   readDiagnosisFile   parses one open file to its end or to its first
//                       syntax error; the driver calls it for every ".hyp"
//                       and ".obs" file, whatever the reasoning mode.
//   makeIDB             makes an atom's predicate IDB, its facts bodiless rules.
//
// Every name argument is a constant and every number an integer: these files
// hold no variables. Input errors are reported at their line and counted, so
// that the run ends after reading and never answers a partial input; a weight
// that does not fit the reasoning mode ends the run at once (status 1).
#pragma once

#include <cstdio>
#include <vector>

#include "model/atom.h"
#include "model/settings.h"

struct HYPOTHESIS {
    ATOM atom;
    int weight = 0;
};

extern std::vector<HYPOTHESIS> hypotheses;
extern std::vector<LITERAL> observations;
// Set while an ".obs" file is read, cleared for a ".hyp" file.
extern bool readingObservations;

void readDiagnosisFile(FILE* file, bool observationFile);
void makeIDB(const ATOM& atom);

// What the generated scanner and parser share with the rest of the front end.
// The scanner reads `file` from its start, whatever an earlier file left.
void startDiagnosisInput(FILE* file);
int diagyylex();
int diagyyparse();
// Reports a lexical or syntax error at the current line and counts it.
void diagyyerror(const char* message);
// Stores one entry of the file being read; `weightDigits` is the written
// weight, or null when the entry has none; errors are reported at `line`.
void addDiagnosisEntry(LITERAL&& literal, const char* weightDigits, int line);
