// The answer-set search object as the model callbacks see it: the counters
// and flags through which a callback counts printed answer sets, stops the
// search at -n and chooses its prefixes. The search itself extends this.
#pragma once

#include <memory>

#include "generator/interpretation.h"
#include "model/atomstore.h"
#include "model/timer.h"

class MODELGENERATOR;

// Hands an answer set over: the generator (none when grounding decided the
// program), the atoms grounding derived true, and the answer set (or none).
// 0 ends the search; as a candidate filter 0 rejects the candidate.
using MODELCALLBACK = int (*)(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue,
                              const INTERPRETATION* model);

class MODELGENERATOR {
public:
    int modelsPrinted = 0;
    int modelsComputed = 0;
    unsigned modelsToCompute = 0;  // -n; 0 for all
    int stopFlag = 0;              // 0 go on, 1 stop, 2 the current branch was rejected
    bool optimumKnown = false;
    bool weakConstraintsMatter = false, hasWeakConstraints = false, wctrace = false, costBoundGiven = false;
    std::unique_ptr<INTERPRETATION> bestModel;
    TIMER firstAnswerTimer;
};
