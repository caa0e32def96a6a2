// MODELGENERATOR: the answer-set search over one ground program. It keeps its
// counters in flat arrays of rule and constraint statuses and counters and in
// the weak constraint records, per-atom occurrence lists and support counts,
// and undoes every change of a decision level through its trails. Its parts,
// their files and (in backquotes) their records:
//
//   construction.cpp   constructor, initialize, markNonHCFRules, queueComponent,
//                      finish; the occurrence lists (occurrences.h)
//   propagation.cpp    the propagation queue, the assignment steps, the consequences
//                      of false, must-be-true and true atoms, rule inference,
//                      support counting, decision levels: `propagation` (propagation.h)
//   unfounded.cpp      the unfounded-set check of head-cycle-free components: `sources`
//   wellfounded.cpp    computeWellFounded, the initial propagation of a run
//   search.cpp         run, the depth-first search and its choices (search.h), the
//                      model checks (src/checker/), the hand-over of answer sets
//   lookahead.cpp      the look-ahead step on one literal
//   lookaheadpasses.cpp  the passes of LOOKAHEAD that fill a level's candidate list
//                      (candidates.cpp): `lookaheadPasses`
//   lookaheadreuse.cpp the reuse of look-ahead results (lookaheadcache.h), of the
//                      preselection (preselection.h) and of candidates
//                      (keptcandidates.h): `reuse`
//   deterministic.cpp  computeDeterministicConsequences (-det)
//   aggregates.cpp     the bounds of the aggregate functions and the inferences between
//                      aggregate atoms and their elements: `aggregates`; aggregatesteps.h
//   optimisation.cpp   the cost bound of the branch and bound and the forcing of too
//                      expensive weak constraints: `weakCostTables`
//   consistency.cpp    recount of every counter from an interpretation, dumps
//   searchstatistics.cpp  printStatistics, printTimings
//   backjumping.cpp    reasons, the levels a conflict depends on, the level sets of
//                      failed branches: `backjump`
//
// A record's type is declared in the header of its file's name; what a
// generator is built from, with its options, is generatorsettings.h. Beside
// the records stand the generator's own fields: the program, the undo trails
// of counters, support counts and aggregates, the queues of the unfounded-set
// check, the occurrence lists over their shared table of bounds, the model
// checks' marks and witness, the heuristic's counters, the cost bounds, and
// the search's level, counters and flags. The model callbacks see the
// counters and flags of the last section.
#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <vector>

#include "checker/modelcheck.h"
#include "generator/aggregates.h"
#include "generator/backjumping.h"
#include "generator/candidates.h"
#include "generator/generatorsettings.h"
#include "generator/heuristicvalue.h"
#include "generator/lookaheadpasses.h"
#include "generator/lookaheadreuse.h"
#include "generator/occurrences.h"
#include "generator/optimisation.h"
#include "generator/propagation.h"
#include "generator/search.h"
#include "generator/trail.h"
#include "generator/unfounded.h"
#include "model/atomstore.h"
#include "model/depgraph.h"
#include "model/ground.h"
#include "model/interpretation.h"
#include "model/rule.h"
#include "model/timer.h"

// What took a support from an atom: the rule's body became false, or another
// of its head atoms true (loseSupport).
enum SupportLoss : uint8_t { SUPPORT_LOSS_BODY_FALSE, SUPPORT_LOSS_HEAD_TRUE };

class MODELGENERATOR {
  public:
    // An empty generator for the timing report: no program, no callbacks, no levels.
    MODELGENERATOR(int flags, const GeneratorOptions& options) : options(options), flags(flags) {}
    // Builds the generator over a ground program.
    explicit MODELGENERATOR(const GeneratorSettings& settings);
    MODELGENERATOR(const MODELGENERATOR&) = delete;
    MODELGENERATOR& operator=(const MODELGENERATOR&) = delete;

    // ---- construction.cpp ----

    // Builds the occurrence lists, every counter and every support count from
    // `I` at decision level 0; false when a rule or constraint cannot hold.
    bool initialize(INTERPRETATION& I);
    bool initRules(const INTERPRETATION& I);
    bool initConstraints(const INTERPRETATION& I);
    void initWeakConstraints(INTERPRETATION& I);
    // A rule's id, its status and its record (the record's reads are
    // PropagationState's: statusOf, headOf, count, ...).
    uint32_t ruleIndex(const GRULE& rule) const { return (uint32_t)(&rule - rules->data()); }
    int32_t statusOf(const GRULE& rule) const { return propagation.statusOf(ruleIndex(rule)); }
    GRULESTATE& state(const GRULE& rule) { return propagation.ruleStates[ruleIndex(rule)]; }
    const GRULESTATE& state(const GRULE& rule) const { return propagation.ruleStates[ruleIndex(rule)]; }
    // Adds `delta` to a counter of the rule, its old value on the trail.
    [[gnu::always_inline]] void addToCount(GRULESTATE& r, RuleCounter c, int32_t delta) {
        if (r.wide) [[unlikely]] {
            uint32_t& cell = propagation.wideRuleStates[r.head[0]].count[c];
            return set(cell, cell + delta);
        }
        propagation.ruleCounterTrail.push(level, &r.count[c]);
        r.count[c] = (uint16_t)(r.count[c] + delta);
    }
    // Clears outsideNonHCF of the rules with a head atom in a cyclic
    // component that has a head-head edge.
    void markNonHCFRules();
    // Queues a cyclic head-cycle-free component for the unfounded-set check.
    void queueComponent(uint32_t component);
    // The atom lost support: its component, when checked, is queued and the
    // atom's source watched; an atom outside the checked components queues
    // nothing. Inline, for every loss of support while gusActive.
    void queueComponentOf(uint32_t atom) {
        if (propagation.inCheckedComponent[atom])
            queueComponentWatching(atom, sources.checkedComponentOf[atom]);
    }
    // Its call, out of line.
    void queueComponentWatching(uint32_t atom, uint32_t component);
    // Releases what initialize built and empties queues and trails.
    void finish();
    void clearOccurrenceLists();

    // ---- propagation.cpp ----

    // Drains the propagation queue to a fixpoint; the queue is empty
    // afterwards, also after a conflict (false). Nothing is undone here.
    bool propagate(INTERPRETATION& I);
    // The assignment steps: each writes the value, records it when I is
    // recording and queues the atom; `why` is what forced it (default: every
    // level). assignFalse and assignMustBeTrue take an undefined atom.
    void assignFalse(uint32_t atom, INTERPRETATION& I, Reason why = {});
    void assignMustBeTrue(uint32_t atom, INTERPRETATION& I, Reason why = {});
    void assignTrueFromMustBeTrue(uint32_t atom, INTERPRETATION& I, Reason why = {});
    void assignTrueFromUndefined(uint32_t atom, INTERPRETATION& I, Reason why = {});
    // Consequences of one queued record; false on a conflict.
    bool propagateFalse(uint32_t atom, INTERPRETATION& I);
    bool propagateMustBeTrue(uint32_t atom, INTERPRETATION& I);
    bool propagateTrue(uint32_t atom, INTERPRETATION& I);
    bool propagateTrueFromUndefined(uint32_t atom, INTERPRETATION& I);
    // The rule's body has just become false.
    bool propagateBodyFalse(uint32_t rule, INTERPRETATION& I);
    // Unit inference on an open rule with at most one open literal.
    bool propagateRule(uint32_t rule, INTERPRETATION& I);
    bool bodyLiteralBecameTrue(uint32_t rule, RuleCounter undefined, INTERPRETATION& I);
    // A true or must-be-true atom with one possible support: that rule fires for it alone.
    bool propagateSingleSupport(uint32_t atom, INTERPRETATION& I);
    // Whether propagateSingleSupport would only look: the atom (its run is
    // `run`) is in one rule's head, whose body is true for support, whose
    // other head atoms are false and which has fewer than two head atoms
    // counted must-be-true. Inline, before the call of every true atom.
    bool singleSupportForcesNothing(uint32_t atom, const uint32_t* run, const INTERPRETATION& I) const;
    // An open rule's head just became true through `atom`: it supports that
    // atom only, and the other atoms of its `head` lose its support.
    bool removeSupport(std::span<const uint32_t> head, uint32_t atom, INTERPRETATION& I);
    // Whether the search may choose an undefined atom true: an aggregate atom
    // leading back into its own component, another atom when a rule with an
    // open head and a true body (must-be-true atoms not true) could derive it.
    bool isPossiblyTrue(uint32_t atom, const INTERPRETATION& I) const;
    // Opens a decision level, and undoes the current one with every value,
    // cost word, counter and support count changed in it.
    void openLevel(INTERPRETATION& I);
    void undoLevel(INTERPRETATION& I);
    // Opens the current level on the trails that record without a test of it.
    void openTrails() {
        counterTrail.openLevel(level);
        supportTrail.openLevel(level);
        propagation.ruleCounterTrail.openLevel(level);
        propagation.statusTrail.openLevel(level);
    }

    // ---- unfounded.cpp ----

    // Makes the greatest unfounded set of a cyclic head-cycle-free component
    // false; false when a true or must-be-true atom is unfounded.
    bool checkComponentGUS(uint32_t component, INTERPRETATION& I);
    // The walk of the supported queue over the candidates of a check, then
    // the candidates left without a source false in node order.
    bool falsifyUnfounded(INTERPRETATION& I);
    // At the start of a run every atom is watched, having no source; also
    // fills positiveFrontEntry and sourceBody.
    void watchEverySource();

    // ---- wellfounded.cpp ----

    // The initial propagation of a run, at level 0 without recording: false
    // when the program has no answer set under the cost bound.
    bool computeWellFounded(INTERPRETATION& I);

    // ---- lookahead.cpp, lookaheadpasses.cpp, lookaheadreuse.cpp ----

    // Assumes the literal one level deeper (a positive one true with asTrue,
    // else must-be-true), propagates into reset running counters and undoes
    // the level; on success the counters go to `record` (with the cost words
    // in a program with levels), taken straight from the cache when it
    // answers. A failure queues the complement on lookAheadQueue and returns true.
    bool lookAhead(uint32_t atom, bool negative, bool asTrue, HEURISTICVALUE& record, INTERPRETATION& I);
    // Opens a level, assumes the literal with the running counters reset and
    // propagates; whether that was consistent. The level stays open.
    bool assumeAndPropagate(uint32_t atom, bool negative, bool asTrue, INTERPRETATION& I);
    // Computes the look-ahead that the cache answered with `kept`, the result
    // of `key`, counting a difference in reuse.reusedDifferences; leaves
    // everything as before.
    void checkReusedLookahead(uint32_t atom, bool negative, bool asTrue, uint32_t key,
                              const LookaheadCache::Found& kept, INTERPRETATION& I);
    // Looks ahead on the literal into `own` and, unless that failed, on its
    // complement into `complement` (each when given); false when one failed.
    // `stamps` receives the cache's stamps of the records' results.
    bool evaluateLiteral(uint32_t atom, bool negative, INTERPRETATION& I, HEURISTICVALUE* own,
                         HEURISTICVALUE* complement, RecordStamps& stamps);
    // Asserts the queued complements of failed look-aheads and propagates;
    // false on a conflict, the queue then empty.
    bool applyLookaheadResults(INTERPRETATION& I);
    // Adds the open rules and constraints where the literal is one of two
    // open literals to the atom's two-open counter of that sign.
    void countTwoOpenOccurrences(uint32_t atom, bool negative);
    // Whether the search may branch on the literal (and so look ahead on it):
    // with --negpts a positive literal must be possibly true, a negative one
    // must occur in an open rule whose positive body holds; with --pospts only
    // positive literals of open rules whose positive body holds qualify.
    bool isBranchable(uint32_t atom, bool negative, const INTERPRETATION& I) const;
    // With --pospts negative literals are offered only while nothing else is
    // and a must-be-true atom is left: such an atom may wait for negative body
    // atoms of its supports that no positive choice would ever decide.
    bool negativeChoices() const;
    // Clears the done bits and two-open counters before a look-ahead pass.
    void clearLookaheadMarks();
    // The look-ahead cache: emptied for a run, told the value changes since
    // the last look-ahead, and those undone before the current level is;
    // given up when its trial answers too few look-aheads.
    void resetLookaheadCache(const INTERPRETATION& I);
    void syncLookaheadCache(const INTERPRETATION& I);
    void undoLookaheadCache(const INTERPRETATION& I);
    // The rule's state as the cache's announcements compare it (lookaheadreuse.cpp).
    uint8_t seenRuleState(uint32_t rule) const;
    void judgeLookaheadCache(const INTERPRETATION& I);
    // Whether a kept result's tests of the cost bound find the same from the
    // cost of now; the record of the result, its look-ahead answered, and
    // of those the cost words (`key` names the result).
    bool keptCostsHold(uint32_t key, const INTERPRETATION& I) const;
    void answerFromKept(uint32_t key, const LookaheadCache::Found& kept, HEURISTICVALUE& record,
                        const INTERPRETATION& I);
    void answerCostsFromKept(uint32_t key, HEURISTICVALUE& record, const INTERPRETATION& I);
    // Begins the reach of a computed look-ahead's tests of the bound.
    void startCostTests(const INTERPRETATION& I);
    // Keeps the result of the look-ahead whose level starts at `trailStart`
    // on the value trail, before that level is undone; its stamp, 0 if not
    // kept or with cost levels (answerCostsFromKept).
    uint32_t storeLookahead(uint32_t key, bool failed, size_t trailStart, bool mustBeTrueBefore,
                            const INTERPRETATION& I);
    // The open rules and constraints where the literal is one of two open literals.
    uint32_t twoOpenOccurrences(uint32_t atom, bool negative) const;
    // Brings the kept preselection up to the current interpretation.
    void refreshPreselection(const INTERPRETATION& I);
    // The two-open counters as a preselection pass over the kept entries
    // would have left them, for a pass that adds to them.
    void writeTwoOpenCounts();
    void markLookaheadDone(uint32_t atom, bool negative);
    // The other undefined head atom b of the rule that alone supports the
    // atom, when its body is true and it has two undefined head atoms: the
    // atom false makes b true. The atom itself when there is none.
    uint32_t singleSupportPartner(uint32_t atom, const INTERPRETATION& I) const;

    // ---- search.cpp ----

    // One complete search: initialisation, initial propagation, search from
    // level 1, clean-up; bestModel, bestCost, optimumKnown and the statistics survive it.
    void run();
    // The driver's run, to the optimum: true when that was known only at the
    // end of the first search; `bestAlone` (-n=1) hands over the best answer
    // set alone, else a second search hands over every optimal one.
    bool runToOptimum(bool bestAlone);
    // search() from level 1, on a stack deep enough for one level per atom.
    void searchFromTop(INTERPRETATION& I);
    // One decision level: branches on each chosen literal, then asserts its
    // complement, until no literal is left; the outcome is in stopFlag.
    void search(INTERPRETATION& I);
    // One branch one level deeper on the literal or its complement,
    // propagated and searched, then undone (unless the run stops).
    void branch(bool& consistentAtThisLevel, bool takeLiteral, ChoiceLiteral literal, INTERPRETATION& I);
    // A complete choice: the open atoms become false; a candidate that
    // passes the checks goes to modelFound.
    void candidateFound(INTERPRETATION& I);
    // Keeps the answer set as bestModel, counts it and calls the model callback.
    void modelFound(INTERPRETATION& I);
    // For the model callbacks: counts a printed answer set; false once -n are
    // printed, and the callback then ends the search.
    bool notePrinted();
    // Whether the (possibly partial) interpretation is unfounded-free; a
    // failed check may leave an unfounded set in witness and set checkFailed.
    bool modelCheck(INTERPRETATION& I);
    // The partial check while backtracking after a rejected branch; true
    // when the level passes.
    bool recheckAfterRejection(INTERPRETATION& I);

    // ---- backjumping.cpp ----

    // Empties the reason stores for a run.
    void resetReasons();
    // The reason of an inference of aggregate function `f` that reads its
    // lower bound, its upper bound or both (#count and #sum keep them apart).
    Reason aggregateReason(uint32_t f, bool lower, bool upper) const {
        if (!aggregates.aggregateStates[f].counted() || (lower && upper)) return {REASON_AGGREGATE, f};
        return {upper ? REASON_AGGREGATE_UPPER : REASON_AGGREGATE_LOWER, f};
    }
    void noteAssignment(Assignment& slot, const INTERPRETATION& I, Reason why) {
        if (!backjump.reasonsKept) return;
        slot.stamp = I.recording ? (uint32_t)I.valueTrail.size() + 1 : 0;
        slot.level = (uint32_t)level;
        slot.reason = why;
    }
    // A conflict: what failed (and a second part, and an atom, where it has them).
    void noteConflict(Reason why, Reason also = {REASON_NONE, 0}, uint32_t atom = NO_ATOM) {
        backjump.conflict = why;
        backjump.conflictAlso = also;
        backjump.conflictAtom = atom;
    }
    // The levels that the last conflict depends on, into failureLevels; the
    // walk may stop once every level up to `complete` is in.
    void conflictLevels(const INTERPRETATION& I, uint32_t complete = UINT32_MAX);
    // failureLevels := every level up to the current one, for a failure not
    // narrowed (a model, a rejected candidate, the cost bound).
    void failEveryLevel() { backjump.failureLevels.setAll((uint32_t)level); }
    // Stores a level set, or an unfounded set (when the values are
    // recorded), in the reason pool; the reason for it.
    Reason storeLevels(const LevelSet& levels);
    Reason storeUnfoundedSet(std::span<const uint32_t> atoms, const INTERPRETATION& I);

    // ---- deterministic.cpp ----

    // In place of run: initialisation and initial propagation only; true
    // with the atoms it makes true in I, false when it fails.
    bool computeDeterministicConsequences(INTERPRETATION& I);

    // ---- aggregates.cpp ----

    // Registers the aggregate atoms of the program's bodies, and empties the
    // tables for the next run.
    void initAggregates();
    void clearAggregateTables();
    // An element of the role AGGREGATE_ELEMENT became true or must-be-true
    // (`becameTrue`) or false: updates its functions' bounds, decides the
    // aggregate atoms they settle and their elements; false on a conflict.
    bool updateAggregates(uint32_t atom, INTERPRETATION& I, bool becameTrue);

    // ---- optimisation.cpp ----

    // Whether adding `weight` at `level` makes the cost too expensive (reaching
    // bestCost, exceeding it once the optimum is known, or a -costbound level).
    bool tooExpensive(const COST& cost, unsigned level, uint32_t weight) const;
    // tooExpensive within the propagation, told to the look-ahead cache: a
    // weight too expensive (or one that saturates the cost) is an untracked
    // step, a cheap one widens reuse.costReach.
    bool costTested(const COST& cost, unsigned level, uint32_t weight);
    // A weak constraint with one open literal whose violation would be too expensive.
    bool exceedsCostBound(const GWEAKCONSTRAINT& w, const COST& cost);
    // Forces the open literal of every such weak constraint, in their order:
    // after a rise of the cost; reading every one; and so after the search
    // lowered the bound below the current level.
    void forceExpensiveWeakConstraints(INTERPRETATION& I);
    void forceEveryExpensiveWeakConstraint(INTERPRETATION& I);
    void forceAfterLowerBound(INTERPRETATION& I);
    void noteWalk(const INTERPRETATION& I);
    // Orders the weak constraints by level and weight for a search.
    void indexWeakCosts();
    // Queues the one open literal of the weak constraint so that it stays
    // satisfied.
    void propagateWeakConstraint(const GWEAKCONSTRAINT& w, INTERPRETATION& I);
    // Whether violating some weak constraint could be too expensive at `cost`.
    bool anyWeakConstraintMayExceed(const COST& cost);
    const WeakCost& weakCost(const GWEAKCONSTRAINT& w) const {
        return weakCostTables.weakCosts[&w - weakConstraints->data()];
    }

    // ---- consistency.cpp ----

    // Recomputes the rule's counters from I. With checkOnly: whether a kept
    // counter differs; otherwise stores them, corrects the support counts of
    // its head atoms and returns true.
    bool recountRule(GRULE& rule, const INTERPRETATION& I, bool checkOnly);
    bool recountRules(const INTERPRETATION& I, bool checkOnly);
    // Rules, then constraints and weak constraints.
    bool recountProgram(const INTERPRETATION& I, bool checkOnly);
    void printRules(std::ostream& out) const;
    void printConstraints(std::ostream& out) const;
    void printAtomOccurrences(std::ostream& out) const;

    // ---- searchstatistics.cpp ----

    // Search counters, one line each (-stats, -stats++), and the stopwatches.
    void printStatistics(std::ostream& out) const;
    void printTimings(std::ostream& out) const;

    // ---- state ----

    PropagationState propagation;
    // The trails of the counters and support counts; every level the
    // generator enters is opened on them and on the propagation's (openTrails).
    TRAIL<uint32_t, TrailLevels::OPENED>
        counterTrail;  // cells of WideRuleState, ConstraintCounts, GWEAKCONSTRAINT
    TRAIL<uint32_t, TrailLevels::OPENED> supportTrail;  // support counts
    TRAIL<int32_t> aggregateTrail;                      // aggregate bounds
    KeptFifo<uint32_t> componentQueue;                  // components waiting for checkComponentGUS
    AtomQueue supportedQueue;
    std::vector<uint8_t> componentQueued;

    std::vector<AtomListBounds> occurrenceBounds;  // per atom, and one row past the last
    AtomOccurrences<GRULE> headOccurrences, positiveOccurrences, negativeOccurrences;
    AtomOccurrences<GCONSTRAINT> constraintPositiveOccurrences, constraintNegativeOccurrences;
    AtomOccurrences<GWEAKCONSTRAINT> weakPositiveOccurrences, weakNegativeOccurrences;
    std::vector<uint32_t> supportCount;  // rules that can still support the atom
    static constexpr uint32_t NO_RULE = UINT32_MAX;
    UnfoundedSetSources sources;
    AggregateTables aggregates;

    std::vector<GRULE>* rules = nullptr;
    std::vector<GCONSTRAINT>* constraints = nullptr;
    std::vector<GWEAKCONSTRAINT>* weakConstraints = nullptr;
    const ATOMSTORE* edbFacts = nullptr;
    const ATOMSTORE* derivedAtoms = nullptr;
    MODELCALLBACK modelCallback = nullptr, candidateFilter = nullptr;
    std::unique_ptr<GDG> groundGraph;
    bool gusActive = false;
    bool hasAggregates = false;
    int level = 0;

    std::vector<uint8_t> checkMarks;
    std::vector<uint32_t> markedAtoms;
    ModelChecker modelChecker;  // the model checks' own solver and their last passed check
    std::vector<uint8_t> witness;
    bool checkFailed = false;
    uint32_t witnessAtom = 0;                     // a true atom of the witness
    std::vector<const GRULE*> unfoundedSetRules;  // what the quick re-test of the witness reads
    unsigned lastPassedCheckLevel = 0, lastCandidateLevel = 0;
    size_t openRuleFloor = 0;  // no rule before it is open at the current level

    WeakCostTables weakCostTables;
    COST upperBound, initialCost, bestCost;
    bool weakConstraintRecheck = false;
    int levelCount = 0;
    int aggregateFunctionCount = 0;
    HEURISTICVALUE runningCounters, lookAheadValues, complementLookAheadValues;
    std::vector<unsigned> heuristicCriteria, combinationKinds;
    std::vector<uint8_t> lookaheadDonePositive, lookaheadDoneNegative;
    std::vector<uint32_t> twoOpenCountPositive, twoOpenCountNegative;
    AtomQueue lookAheadQueue;  // complements of failed look-aheads (VALUE_FALSE or VALUE_MUST_BE_TRUE)
    LookaheadPassState lookaheadPasses;
    LookaheadReuse reuse;

    // Used where an atom is absent.
    static constexpr uint32_t NO_ATOM = UINT32_MAX;
    BackjumpState backjump;

    const GeneratorOptions options;
    // Read by the model callbacks and the statistics.
    int flags = 0;  // GeneratorFlag bits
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
    SearchStop stopFlag = SEARCH_GOES_ON;
    bool optimumKnown = false;
    bool weakConstraintsMatter = false, hasWeakConstraints = false, wctrace = false, costBoundGiven = false;
    std::unique_ptr<INTERPRETATION> bestModel;
    // The report's stopwatches; initTimer and wellFoundedTimer keep their
    // report lines but never run (that time is in generatorTimer).
    TIMER generatorTimer, firstAnswerTimer, initTimer, wellFoundedTimer, depgraphTimer, modelCheckTimer,
        partialCheckTimer, quickCheckTimer, heuristicsTimer, callbackTimer;

  private:
    bool isAggregateAtom(uint32_t atom) const { return groundAtoms.isAggregate(atom); }
    // Settles every aggregate atom and sets the alarms, for the initial propagation.
    bool settleAggregateAtoms(INTERPRETATION& I);
    // The aggregate step of an atom that became true or must-be-true, or
    // false (inline, aggregatesteps.h).
    bool aggregateConsequences(uint32_t atom, bool becameTrue, INTERPRETATION& I);
    // The aggregate atom of a slot became true or must-be-true, or false.
    bool aggregateAtomDecided(uint32_t slot, bool mustHold, INTERPRETATION& I);
    // A #count or #sum element's update: one bound moves, and only a bound at
    // the alarms looks at the atoms (inline, aggregatesteps.h).
    bool updateCountedAggregate(AggregateState& s, int32_t weight, bool becameTrue, INTERPRETATION& I);
    // The aggregate atoms of a #count or #sum after an update past its alarms.
    bool settleCountedAggregates(const AggregateState& s, INTERPRETATION& I);
    // Counter cells change only through these, which record the old value
    // first; inlined into every step of the propagation.
    [[gnu::always_inline]] void set(uint32_t& cell, uint32_t value) {
        counterTrail.push(level, &cell);
        cell = value;
    }
    [[gnu::always_inline]] void set(int32_t& cell, int32_t value) {
        set(reinterpret_cast<uint32_t&>(cell), (uint32_t)value);
    }
    [[gnu::always_inline]] void set(uint8_t& status, uint8_t value) {
        propagation.statusTrail.push(level, &status);
        status = value;
    }
    // The body of assignFalse, inlined where it is called most.
    void assignFalseInline(uint32_t atom, INTERPRETATION& I, Reason why);
    // One support of `atom` is gone, through a false body or another true
    // head atom; the inferences that follow.
    template <SupportLoss LOSS>
    bool loseSupport(uint32_t atom, INTERPRETATION& I);
    // Its rare cases: `count` supports left of a true or must-be-true atom.
    bool fewSupportsLeft(uint32_t atom, uint32_t count, INTERPRETATION& I);
    // A rule that supported its true head atom alone no longer does.
    bool dropTrueHeadSupport(uint32_t rule);
    // The head step of an atom that became true.
    bool headBecameTrue(uint32_t rule, uint32_t atom, INTERPRETATION& I);
    // A rule whose body is true for support turns its must-be-true head atom true.
    bool resolveMustBeTrueHead(uint32_t rule, INTERPRETATION& I);
    void satisfyWeakConstraint(GWEAKCONSTRAINT& constraint);
    // A literal of an unsatisfied (weak) constraint became true.
    bool constraintLiteralTrue(uint32_t constraint, bool negative, INTERPRETATION& I);
    // The literals of the atom with the sign became false: their constraints
    // (`ids`, a part of the atom's run) and weak constraints are satisfied.
    void satisfyConstraints(uint32_t atom, std::span<const uint32_t> ids, bool negative);
    // They became true: constraintLiteralTrue and weakLiteralTrue for each
    // unsatisfied one, in list order, with the constraints' partners beside
    // the ids (OccurrenceRuns); false on a conflict.
    bool constraintLiteralsTrue(uint32_t atom, std::span<const uint32_t> ids, const uint32_t* partners,
                                bool negative, INTERPRETATION& I);
    bool weakLiteralTrue(GWEAKCONSTRAINT& constraint, bool negative, INTERPRETATION& I);
    // Forces the last open literal of a weak constraint whose violation is too expensive.
    void forceWeakConstraint(const GWEAKCONSTRAINT& constraint, INTERPRETATION& I) {
        if (exceedsCostBound(constraint, I.cost)) propagateWeakConstraint(constraint, I);
    }
    // Makes the first undefined positive literal of a body false, or with
    // `negativePart` the first undefined negative literal must-be-true.
    void forceLiteral(const GCONJUNCTION& body, bool negativePart, INTERPRETATION& I, Reason why = {});
    // The same on the literals of a constraint, from its record; whether it
    // assigned one.
    bool forceConstraintLiteral(const ConstraintCounts& c, bool negativePart, INTERPRETATION& I, Reason why);
};

// Inline: every visit of a look-ahead pass marks its literal.
[[gnu::always_inline]] inline void MODELGENERATOR::markLookaheadDone(uint32_t atom, bool negative) {
    (negative ? lookaheadDoneNegative : lookaheadDonePositive)[atom] = 1;
    lookaheadPasses.lookaheadDoneList.push_back(2 * atom + negative);
}
