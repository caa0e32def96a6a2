// The answers of the diagnosis front end.
//
//   onModelDiagnosis  the model callback of the diagnosis modes: prints one
//                     answer set as "Diagnosis:" and the atom of every
//                     hypothesis whose _sol atom is true, those grounding
//                     derived first, then those of the model in ground-atom
//                     order; an empty line follows unless -silent. It counts
//                     the answer in the generator (and stops it at -n), and
//                     always returns 1. Generator and model may be absent
//                     when grounding alone decided the program.
#pragma once

#include "generator/modelgenerator.h"

bool onModelDiagnosis(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue, const INTERPRETATION* model);
