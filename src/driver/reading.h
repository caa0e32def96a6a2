// The reading stages of the pipeline: every input file in command-line order,
// dispatched by its ending, then standard input after "--"; a non-zero error
// count ends the run ("Aborting due to parser errors.", status 1).
#pragma once

#include "driver/options.h"

// Reads all inputs into the program containers; ends the run on input errors,
// on a front-end file without its front end, and on strict rules without objects.
void readInputs(const RunSettings& run);
