// The reading stages of the pipeline: every input file in command-line order,
// dispatched by its ending, then standard input after "--"; a non-zero error
// count ends the run ("Aborting due to parser errors.", status 1).
#pragma once

#include "driver/options.h"

// Reads all inputs into the program containers; ends the run on input errors,
// on a front-end file without its front end, and on strict rules without objects.
void readInputs(const RunSettings& run);

// Which sorts of statement are all ground, asked once the program is complete:
// read, translated, with the query transformed and the relations imported.
// A statement read with a variable counts as non-ground even when its
// equalities with constants replaced them all; so do the "#query" rule of a
// non-ground query, the consistency constraints of a true-negated predicate
// with arguments, and every program with objects or of a front end from the
// abductive one on.
struct ProgramGroundness {
    bool rules, constraints, weakConstraints;
};
ProgramGroundness programGroundness();
