// The answer-set search object as the model callbacks see it: the counters
// and flags through which a callback counts printed answer sets, stops the
// search at -n and chooses its prefixes. The search itself extends this.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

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
    // An empty generator: no program, no callbacks, no levels.
    explicit MODELGENERATOR(int flags) : flags(flags) {}

    // Search counters, one line each (-stats, -stats++).
    void printStatistics(std::ostream& out) const;
    // The generator's and the model checker's stopwatches.
    void printTimings(std::ostream& out) const;

    int flags = 0;  // bit 0 known head-cycle-free, bit 1 model checks on, bit 2 --GUS
    bool wellFoundedInconsistent = false;
    unsigned deepestLevel = 0;
    std::vector<unsigned> levelReached;
    unsigned inconsistentChoices = 0, choicePoints = 0, consistentChoicePoints = 0;
    unsigned lookAheadCount = 0, inconsistentLookAheads = 0, pruningLookAheads = 0;
    unsigned forwardChecks = 0, failedForwardChecks = 0, backtrackChecks = 0, quickBacktrackChecks = 0;
    unsigned candidateCount = 0, modelCheckCount = 0;

    int modelsPrinted = 0;
    int modelsComputed = 0;
    unsigned modelsToCompute = 0;  // -n; 0 for all
    int stopFlag = 0;              // 0 go on, 1 stop, 2 the current branch was rejected
    bool optimumKnown = false;
    bool weakConstraintsMatter = false, hasWeakConstraints = false, wctrace = false, costBoundGiven = false;
    std::unique_ptr<INTERPRETATION> bestModel;
    TIMER generatorTimer, firstAnswerTimer, initTimer, wellFoundedTimer, depgraphTimer, modelCheckTimer,
        partialCheckTimer, quickCheckTimer, heuristicsTimer, callbackTimer;
};
