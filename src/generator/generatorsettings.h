// What a model generator is built from: the ground program, the callbacks
// that receive its answer sets, and the options of its search.
#pragma once

#include <cstdint>
#include <vector>

#include "model/atomstore.h"
#include "model/ground.h"
#include "model/interpretation.h"

class MODELGENERATOR;

// Hands an answer set over: the generator (none when grounding decided the
// program), the atoms grounding derived true, and the answer set (or none).
// Returns whether the search goes on; as a candidate filter, whether the
// candidate is accepted.
using MODELCALLBACK = bool (*)(MODELGENERATOR* generator, const ATOMSTORE* derivedTrue,
                               const INTERPRETATION* model);

// Bits of MODELGENERATOR::flags.
enum GeneratorFlag : int {
    GENERATOR_KNOWN_HCF = 1,     // the program is known to be head-cycle-free
    GENERATOR_MODEL_CHECKS = 2,  // candidates are model-checked (not -OM-)
    GENERATOR_GUS = 4,           // --GUS: the unfounded-set check of head-cycle-free components
};

// How the search goes on after a step.
enum SearchStop : int {
    SEARCH_GOES_ON = 0,
    SEARCH_STOPS = 1,     // the run ends at once
    BRANCH_REJECTED = 2,  // the current branch was rejected
};

// Switches that each turn one speed-up of the search off, for the tests
// that compare a search with and without it (every one is on in a run).
struct GeneratorTuning {
    bool reuseLookaheads = true;    // off: every look-ahead is computed
    bool reusePreselection = true;  // off: every pass recomputes the preselection
    bool keyedComparisons = true;   // off: candidate lists compare merged records
    bool reuseCandidates = true;    // off: every pass over the kept preselection visits every unit
    bool backjumping = true;        // off: every failure depends on every level
    // On (tests): every look-ahead the cache answers is computed as well, and
    // a difference is counted.
    bool checkReusedLookaheads = false;
};

// The options the search and its model checks read, with the defaults of the
// command line.
struct GeneratorOptions {
    bool lookahead = true;            // -OH: choices by look-ahead, else by the rule scan
    int candidateLimit = 5;           // --ptcache: the length of a level's candidate list
    bool negativeChoices = true;      // --negpts: negative literals are offered (else --pospts)
    bool complementLookahead = true;  // --complpt: the look-ahead also assumes the complement
    bool chooseComplement = true;     // --canchoosecomplpt: the complement may be branched on first
    bool forwardChecks = true;        // -OPf: partial model checks on the way down
    int checkRoute = 0;               // -OMm: the route of the model checks
    int statsLevel = 0;               // -stats 1, -stats++ 2: what the search counts and reports
    GeneratorTuning tuning;
};

// Everything a generator is built from. The program vectors must outlive the
// generator, and the rules carry the search's counters while it runs. A
// missing bound means no bound (every word at its maximum), a missing initial
// cost means zero.
struct GeneratorSettings {
    std::vector<GRULE>* rules = nullptr;
    std::vector<GCONSTRAINT>* constraints = nullptr;
    std::vector<GWEAKCONSTRAINT>* weakConstraints = nullptr;
    const ATOMSTORE* edbFacts = nullptr;      // handed to the callbacks
    const ATOMSTORE* derivedAtoms = nullptr;  // the atoms grounding derived true
    unsigned modelsToCompute = 0;             // -n; 0 for all
    const COST* upperBound = nullptr;
    const COST* initialCost = nullptr;
    int flags = 0;  // GeneratorFlag bits
    MODELCALLBACK modelCallback = nullptr, candidateFilter = nullptr;
    bool hasAggregates = false;
    bool weakConstraintsMatter = false;  // ground weak constraints, or ones the facts violate
    bool hasWeakConstraints = false;     // the input has weak constraints
    bool wctrace = false, costBoundGiven = false;
    int levelCount = 0;
    int aggregateFunctionCount = 0;
    std::vector<unsigned> heuristicCriteria, combinationKinds;
    GeneratorOptions options;
};
