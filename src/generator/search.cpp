// The answer-set search: a depth-first search with one decision level per
// activation of search().
//
// Basic idea:
//  - At every level a literal is chosen: with -OH the best candidate of the
//    look-ahead (lookahead.cpp), which may be assumed by its complement first
//    when that looked better; with -OH- the rule scan's first undefined head
//    atom of an open rule whose positive body holds, or with --negpts, while
//    the rule has an undefined negative body atom, the negation of the first
//    one. branch() takes the literal one level deeper; afterwards the
//    complement of what it assumed is asserted at this level and the choice
//    goes on, so both sides of every choice are explored once. The look-ahead
//    candidates serve the following choices of the level while they stay
//    branchable; an emptied list is filled by another look-ahead.
//  - When nothing is offered, candidateFound() makes the open atoms false,
//    rejects a candidate that keeps a must-be-true atom, checks it and hands
//    the answer set to modelFound().
//  - stopFlag SEARCH_STOPS ends the run at once; BRANCH_REJECTED marks a
//    rejected branch that the levels above test again before they go on.
#include <pthread.h>

#include "checker/modelcheck.h"
#include "generator/modelgenerator.h"

// The search recurses once per decision level, and a run can have as many
// levels as atoms. A stack of this many bytes per atom holds the deepest
// search; programs that could need more than the usual stack search on a
// thread of their own with such a stack while the caller waits.
static constexpr size_t STACK_PER_LEVEL = 1024;
static constexpr size_t USUAL_STACK = 4u << 20;

void MODELGENERATOR::searchFromTop(INTERPRETATION& I) {
    const size_t size = (I.value.size() + 16) * STACK_PER_LEVEL;
    if (size <= USUAL_STACK) return search(I);
    struct SearchCall {
        MODELGENERATOR* generator;
        INTERPRETATION* I;
    } call{this, &I};
    auto body = [](void* argument) -> void* {
        SearchCall* c = static_cast<SearchCall*>(argument);
        c->generator->search(*c->I);
        return nullptr;
    };
    pthread_attr_t attributes;
    pthread_t thread;
    pthread_attr_init(&attributes);
    const bool started = pthread_attr_setstacksize(&attributes, size + USUAL_STACK) == 0 &&
                         pthread_create(&thread, &attributes, body, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (started)
        pthread_join(thread, nullptr);
    else
        search(I);
}

// When the search ends without knowing the optimum, its best answer set is
// optimal: with `bestAlone` that one is handed to the model callback,
// otherwise a second search bounded by the optimum hands over every optimal
// answer set.
bool MODELGENERATOR::runToOptimum(bool bestAlone) {
    const COST initial = initialCost;
    run();
    if (!bestModel || optimumKnown) return false;
    optimumKnown = true;
    if (bestAlone) {
        generatorTimer.start();
        if (modelsPrinted == 0) firstAnswerTimer.start();
        callbackTimer.start();
        if (modelCallback) modelCallback(this, derivedAtoms, bestModel.get());
        callbackTimer.stop();
        generatorTimer.stop();
    } else {
        initialCost = initial;
        run();
    }
    return true;
}

void MODELGENERATOR::run() {
    lastPassedCheckLevel = lastCandidateLevel = 0;
    generatorTimer.start();
    firstAnswerTimer.start();
    stopFlag = SEARCH_GOES_ON;
    INTERPRETATION I(groundAtoms.size(), levelCount);
    I.cost = initialCost;
    // The initialisation and the initial propagation count as generator
    // time; their own stopwatches stay at zero.
    bool consistent = initialize(I);
    markNonHCFRules();
    consistent = consistent && computeWellFounded(I);
    wellFoundedInconsistent = !consistent;
    initialCost = I.cost;
    if (consistent) {
        level = 1;
        openTrails();
        I.recording = true;
        resetLookaheadCache(I);
        indexWeakCosts();
        openRuleFloor = 0;
        searchFromTop(I);
        I.recording = false;
    }
    if (modelsPrinted == 0) firstAnswerTimer.stop();
    generatorTimer.stop();
    finish();
}

// ---- the rule scan ----

// An open rule with no undefined positive body atom offers its first
// undefined head atom, or with --negpts its first undefined negative body
// atom while it has one.
bool RuleScan::offersChoice(const MODELGENERATOR& g, size_t at, const INTERPRETATION& I) {
    const GRULESTATE& s = g.propagation.ruleStates[at];
    if (g.propagation.statusOf(at) != RULE_OPEN || g.propagation.count(s, UNDEFINED_POSITIVE) != 0)
        return false;
    rule = at;
    head = !g.negativeChoices() || g.propagation.count(s, UNDEFINED_NEGATIVE) == 0;
    return undefinedFrom(g, 0, I);
}

bool RuleScan::undefinedFrom(const MODELGENERATOR& g, uint32_t from, const INTERPRETATION& I) {
    const GRULE& r = (*g.rules)[rule];
    if (head) {
        for (uint32_t p = from; p < r.head.size(); ++p)
            if (I.value[r.head[p]] == VALUE_UNDEFINED) return position = p, true;
        return false;
    }
    std::span<const GLITERAL> negative = r.body.negative();
    for (uint32_t p = from; p < negative.size(); ++p)
        if (I.value[negative[p].atom] == VALUE_UNDEFINED) return position = p, true;
    return false;
}

bool RuleScan::first(const MODELGENERATOR& g, size_t begin, size_t end, const INTERPRETATION& I) {
    for (size_t r = begin; r < end; ++r)
        if (offersChoice(g, r, I)) return true;
    return false;
}

bool RuleScan::next(const MODELGENERATOR& g, const INTERPRETATION& I) {
    if (undefinedFrom(g, position + 1, I)) return true;
    const size_t current = rule;
    return first(g, current + 1, g.rules->size(), I) || first(g, 0, current + 1, I);
}

ChoiceLiteral RuleScan::literal(const MODELGENERATOR& g) const {
    const GRULE& r = (*g.rules)[rule];
    if (head) return {r.head[position], true};
    return {r.body.negative()[position].atom, false};
}

// ---- the search ----

// The first atom from `from` on that is in the witness and true or
// must-be-true in I; `none` when there is none.
static uint32_t firstWitnessAtom(const std::vector<uint8_t>& witness, uint32_t from, const INTERPRETATION& I,
                                 uint32_t none) {
    for (uint32_t a = from; a < witness.size(); ++a)
        if (witness[a] && I.isTrueOrMustBeTrue(a)) return a;
    return none;
}

void MODELGENERATOR::search(INTERPRETATION& I) {
    if ((unsigned)level > deepestLevel) {
        deepestLevel = level;
        if (options.statsLevel >= 2) levelReached.push_back(1);
    } else if (options.statsLevel >= 2) {
        ++levelReached[level - 1];
    }

    // A partial check a third of the way from the last level that passed one
    // down to the last candidate prunes a failing subtree early.
    const unsigned passed = lastPassedCheckLevel, middle = passed + (lastCandidateLevel - passed) / 3;
    if ((flags & GENERATOR_MODEL_CHECKS) && options.forwardChecks && !markedAtoms.empty() &&
        !groundGraph->isHCF() && passed != 0 && middle > passed && (unsigned)level == middle) {
        ++forwardChecks;
        partialCheckTimer.start();
        const bool ok = modelCheck(I);
        partialCheckTimer.stop();
        if (!ok) {
            failEveryLevel();
            stopFlag = BRANCH_REJECTED;
            ++failedForwardChecks;
            unfoundedSetRules.clear();
            witnessAtom = firstWitnessAtom(witness, 0, I, witnessAtom);
            return;
        }
    }

    LevelChoices choices;
    heuristicsTimer.start();
    ChoiceResult found = choices.first(*this, I);
    heuristicsTimer.stop();

    bool consistent = false;
    while (true) {
        if (found == CHOICE_CONFLICT) return;
        if (found == NO_CHOICE) {
            candidateFound(I);
            failEveryLevel();
            return;
        }
        const ChoiceLiteral literal = choices.current(*this);
        const bool takeLiteral = !choices.complementFirst(*this);
        const unsigned boundBefore = weakCostTables.bestCostChanges;
        openRuleFloor = choices.floor;
        branch(consistent, takeLiteral, literal, I);
        if (stopFlag == BRANCH_REJECTED) {
            if (!(flags & GENERATOR_MODEL_CHECKS) || markedAtoms.empty()) {
                stopFlag = SEARCH_GOES_ON;
            } else {
                if (!recheckAfterRejection(I)) return failEveryLevel();
                lastPassedCheckLevel = level;
                stopFlag = SEARCH_GOES_ON;
            }
        } else if (stopFlag == SEARCH_STOPS) {
            return;
        }
        // A failure that the branch's own choice took no part in holds at
        // this level already: its other choices, and the complement, would
        // fail the same way.
        if (!backjump.failureLevels.contains((uint32_t)level + 1)) return;
        // The branch may have lowered the bound below what this level already
        // costs: nothing cheaper can follow here. Otherwise the weak
        // constraints that the lower bound makes too expensive are forced,
        // together with the complement.
        if (!optimumKnown) {
            if (COST::compare(I.cost, bestCost) >= 0) return failEveryLevel();
            if (boundBefore != weakCostTables.bestCostChanges) forceAfterLowerBound(I);
        }

        // The complement of what the branch assumed: must-be-true after
        // false, false after true or must-be-true. The forcing above may
        // already have decided the atom.
        // A level that ends here drops what the forcing queued: the level
        // above undoes those values, so their consequences must not run there.
        const int32_t v = I.value[literal.atom];
        const bool complementFalse = literal.positive == takeLiteral;
        if (complementFalse ? v != VALUE_UNDEFINED && v != VALUE_FALSE : v == VALUE_FALSE) {
            propagation.queue.clear();
            return failEveryLevel();
        }
        // The complement holds by the levels the branch's failure depended on.
        backjump.failureLevels.dropFrom((uint32_t)level + 1);
        const Reason why = storeLevels(backjump.failureLevels);
        if (v == VALUE_UNDEFINED) {
            if (complementFalse)
                assignFalse(literal.atom, I, why);
            else
                assignMustBeTrue(literal.atom, I, why);
        }
        if (!propagate(I)) return conflictLevels(I);

        heuristicsTimer.start();
        found = choices.following(*this, I);
        heuristicsTimer.stop();
    }
}

// ---- the choice of a level ----

ChoiceResult LevelChoices::first(MODELGENERATOR& g, INTERPRETATION& I) {
    if (g.options.lookahead) {
        if (g.lookaheadPasses.candidateLists.size() < (size_t)g.level)
            g.lookaheadPasses.candidateLists.resize(g.level);
        std::unique_ptr<LOOKAHEAD>& list = g.lookaheadPasses.candidateLists[g.level - 1];
        if (!list || list->limit() != g.options.candidateLimit)
            list = std::make_unique<LOOKAHEAD>(&g, g.options.candidateLimit, g.levelCount);
        list->reset(&I);
        candidates = list.get();
        return validCandidate(g, *list, I);
    }
    // Rules closed at a level stay closed below it, so the scan for the first
    // choice starts at the first rule that was open at the level above.
    size_t at = g.openRuleFloor;
    while (at < g.rules->size() && g.propagation.statusOf(at) != RULE_OPEN) ++at;
    floor = at;
    return scanChoice(g, true, I);
}

ChoiceResult LevelChoices::following(MODELGENERATOR& g, INTERPRETATION& I) {
    if (!candidates) return scanChoice(g, false, I);
    candidates->popFront();
    return validCandidate(g, *candidates, I);
}

// The rule scan from the level's first open rule, or on after the current
// choice; with --pospts a second scan offers negative literals when a
// must-be-true atom would otherwise be left.
ChoiceResult LevelChoices::scanChoice(MODELGENERATOR& g, bool first, INTERPRETATION& I) {
    auto runScan = [&] { return first ? scan.first(g, floor, g.rules->size(), I) : scan.next(g, I); };
    const bool counted = first;
    bool found = runScan();
    if (!found && !g.options.negativeChoices && I.mustBeTrueCount != 0) {
        g.lookaheadPasses.negativeFallback = true;
        first = true;
        found = runScan();
        g.lookaheadPasses.negativeFallback = false;
    }
    if (found && counted) ++g.choicePoints;
    return found ? CHOICE_FOUND : NO_CHOICE;
}

// A conflict of the look-ahead counts as a pruning look-ahead.
ChoiceResult LevelChoices::validCandidate(MODELGENERATOR& g, LOOKAHEAD& list, INTERPRETATION& I) {
    while (true) {
        while (!list.empty() && !g.isBranchable(list.front().atom, list.front().negative, I)) list.popFront();
        if (!list.empty()) return CHOICE_FOUND;
        // The fallback to negative literals holds until the next look-ahead,
        // so that the candidates it listed stay valid.
        g.clearLookaheadMarks();
        g.lookaheadPasses.negativeFallback = false;
        bool consistent = list.run();
        if (consistent && list.empty() && !g.options.negativeChoices && I.mustBeTrueCount != 0) {
            g.lookaheadPasses.negativeFallback = true;
            g.clearLookaheadMarks();
            consistent = list.run();
        }
        if (!consistent) {
            ++g.pruningLookAheads;
            g.conflictLevels(I);
            return CHOICE_CONFLICT;
        }
        if (list.empty()) return NO_CHOICE;
    }
}

ChoiceLiteral LevelChoices::current(const MODELGENERATOR& g) const {
    if (!candidates) return scan.literal(g);
    const CANDIDATE& c = candidates->front();
    return {c.atom, !c.negative};
}

// The first criterion that tells the candidate's own look-ahead from its
// complement's decides; a candidate without a complement record is taken itself.
bool LevelChoices::complementFirst(const MODELGENERATOR& g) const {
    if (!candidates || !g.options.chooseComplement) return false;
    const CANDIDATE& c = candidates->front();
    if (!c.hasComplement) return false;
    for (unsigned criterion : g.heuristicCriteria)
        if (int r = compareHeuristicValues(criterion, c.values, c.complementValues)) return r < 0;
    return false;
}

// Invariants: when it returns without stopping, the interpretation, the
// counters, the support counts and the check marks are as before it.
void MODELGENERATOR::branch(bool& consistentAtThisLevel, bool takeLiteral, ChoiceLiteral literal,
                            INTERPRETATION& I) {
    openLevel(I);
    const size_t marked = markedAtoms.size();
    const uint32_t a = literal.atom;
    const Reason chosen{REASON_DECISION, 0};
    if (literal.positive && takeLiteral) {
        assignTrueFromUndefined(a, I, chosen);
        checkMarks[a] = 1;
        markedAtoms.push_back(a);
    } else if (literal.positive || takeLiteral) {
        assignFalse(a, I, chosen);
    } else {
        assignMustBeTrue(a, I, chosen);
    }
    if (propagate(I)) {
        if (!consistentAtThisLevel) {
            consistentAtThisLevel = true;
            ++consistentChoicePoints;
        }
        search(I);
        if (stopFlag == SEARCH_STOPS) return;
    } else {
        ++inconsistentChoices;
        conflictLevels(I);
    }
    undoLevel(I);
    for (size_t i = marked; i < markedAtoms.size(); ++i) checkMarks[markedAtoms[i]] = 0;
    markedAtoms.resize(marked);
}

// ---- candidates and answer sets ----

void MODELGENERATOR::candidateFound(INTERPRETATION& I) {
    ++candidateCount;
    lastCandidateLevel = level;
    checkFailed = false;
    if (I.mustBeTrueCount != 0) return;
    for (uint32_t a = 0; a < I.value.size(); ++a) {
        if (I.value[a] == VALUE_MUST_BE_TRUE) return;
        if (I.value[a] != VALUE_UNDEFINED) continue;
        assignFalse(a, I);
        if (!propagate(I)) return;
    }
    if ((flags & GENERATOR_MODEL_CHECKS) && !markedAtoms.empty() &&
        !((flags & GENERATOR_GUS) && (flags & GENERATOR_KNOWN_HCF))) {
        ++modelCheckCount;
        modelCheckTimer.start();
        const bool ok = modelCheck(I);
        modelCheckTimer.stop();
        if (!ok) {
            if (checkFailed) witnessAtom = firstWitnessAtom(witness, 0, I, witnessAtom);
            stopFlag = BRANCH_REJECTED;
            unfoundedSetRules.clear();
        }
    }
    if (candidateFilter && stopFlag == SEARCH_GOES_ON) {
        callbackTimer.start();
        if (!candidateFilter(this, derivedAtoms, &I)) stopFlag = BRANCH_REJECTED;
        callbackTimer.stop();
        checkFailed = false;
    }
    if (stopFlag != SEARCH_GOES_ON) return;
    modelFound(I);
    checkFailed = false;
}

void MODELGENERATOR::modelFound(INTERPRETATION& I) {
    if (!optimumKnown) {
        bestCost = I.cost;
        ++weakCostTables.bestCostChanges;
    }
    if (!bestModel) bestModel = std::make_unique<INTERPRETATION>();
    bestModel->value = I.value;
    bestModel->mustBeTrueCount = I.mustBeTrueCount;
    bestModel->cost = I.cost;
    if (optimumKnown) {
        ++modelsComputed;
    } else if (levelCount == 0 || COST::compare(I.cost, initialCost) == 0) {
        optimumKnown = true;
        ++modelsComputed;
    }
    if (!modelCallback) return;
    if (weakConstraintsMatter && !optimumKnown && !wctrace && !costBoundGiven) return;
    callbackTimer.start();
    const bool goOn = modelCallback(this, derivedAtoms, weakConstraintsMatter ? bestModel.get() : &I);
    callbackTimer.stop();
    if (!goOn) stopFlag = SEARCH_STOPS;
}

// The first printed answer set stops the first-answer timer.
bool MODELGENERATOR::notePrinted() {
    if (modelsPrinted++ == 0) firstAnswerTimer.stop();
    return modelsToCompute == 0 || (unsigned)modelsPrinted != modelsToCompute;
}

// ---- the model check ----

// The check reads the values only; nothing it does may reach the trails.
bool MODELGENERATOR::modelCheck(INTERPRETATION& I) {
    I.recording = false;
    const bool ok = isUnfoundedFree(I, *rules, flags & GENERATOR_KNOWN_HCF, *groundGraph, checkMarks,
                                    options.checkRoute, modelChecker, &witness, &checkFailed);
    I.recording = true;
    return ok;
}

// The stored witness is re-tested quickly while one of its atoms is still
// true, else the full check runs. A witness that is still unfounded under
// this level's assignment rejects the level without a full check. The quick
// test needs a witness atom that is still true: otherwise the set no longer
// lies among the true atoms.
bool MODELGENERATOR::recheckAfterRejection(INTERPRETATION& I) {
    ++backtrackChecks;
    partialCheckTimer.start();
    const uint32_t none = (uint32_t)witness.size();
    if (checkFailed && witnessAtom < witness.size() &&
        !(witness[witnessAtom] && I.isTrueOrMustBeTrue(witnessAtom)))
        witnessAtom = firstWitnessAtom(witness, witnessAtom + 1, I, none);
    if (checkFailed && witnessAtom < none) {
        quickCheckTimer.start();
        const bool stillUnfounded = unfoundedSetRules.empty()
                                        ? collectUnfoundedSetRules(witness, I, *rules, &unfoundedSetRules)
                                        : isStillUnfounded(witness, I, unfoundedSetRules);
        quickCheckTimer.stop();
        if (stillUnfounded) {
            ++quickBacktrackChecks;
            partialCheckTimer.stop();
            return false;
        }
    }
    const bool ok = modelCheck(I);
    unfoundedSetRules.clear();
    partialCheckTimer.stop();
    return ok;
}
