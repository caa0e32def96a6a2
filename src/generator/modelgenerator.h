// MODELGENERATOR: the answer-set search over one ground program.
//
// The generator keeps its working counters in flat arrays of rule statuses
// and rule counters (GRULESTATE), of constraint statuses and counters, and
// inside the weak constraint records (GWEAKCONSTRAINT), per-atom occurrence
// lists in flat arrays and per-atom support counts, and undoes every change
// made at a decision level through its trails. Its parts, and the files that implement them:
//
//   construction.cpp   constructor, initialize (occurrence lists, counters,
//                      support counts), markNonHCFRules, queueComponent, finish
//   propagation.cpp    the propagation queue, the four assignment steps and the
//                      consequences of false, must-be-true and true atoms, rule
//                      inference and support counting, decision levels; the
//                      queue and the rule and constraint counters:
//                      `propagation` (propagation.h)
//   unfounded.cpp      the unfounded-set check of head-cycle-free components;
//                      its state: `sources` (unfounded.h)
//   wellfounded.cpp    computeWellFounded, the initial propagation of a run
//   search.cpp         run, the depth-first search with its two ways of
//                      choosing (look-ahead, rule scan), candidates, the model
//                      checks (src/checker/) forwards, while backtracking and of
//                      candidates, and the hand-over of answer sets
//   lookahead.cpp      the look-ahead step on one literal and its inferences
//   lookaheadpasses.cpp  the passes of LOOKAHEAD that fill a level's candidate
//                      list (candidates.cpp): eligibility, two-open counts,
//                      the listing of a literal and its single-support partner;
//                      their state: `lookaheadPasses` (lookaheadpasses.h)
//   lookaheadreuse.cpp the reuse of look-ahead results (lookaheadcache.h), of
//                      the preselection (preselection.h) and of candidates
//                      (keptcandidates.h); the reuse state: `reuse`
//                      (lookaheadreuse.h)
//   deterministic.cpp  computeDeterministicConsequences (-det)
//   aggregates.cpp     the bounds of the ground aggregate functions as their
//                      element atoms are decided, and the inferences between
//                      aggregate atoms and their elements; the tables:
//                      `aggregates` (aggregates.h), the inline steps of
//                      the propagation: aggregatesteps.h
//   optimisation.cpp   the cost bound of the branch and bound and the forcing
//                      of weak constraints too expensive to violate; their
//                      tables: `weakCostTables` (optimisation.h)
//   consistency.cpp    recount of every counter from an interpretation (the
//                      independent definition of the counters) and the dumps
//   searchstatistics.cpp  printStatistics, printTimings
//   backjumping.cpp    the reason of every assignment, the decision levels a
//                      conflict depends on, and the level sets that let a
//                      failed branch return past choices that took no part;
//                      its state: `backjump` (backjumping.h)
//
// What a generator is built from, with its options, is generatorsettings.h;
// the occurrence-list types are occurrences.h.
// The model callbacks see the counters and flags of the last section.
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
#include "generator/trail.h"
#include "generator/unfounded.h"
#include "model/atomstore.h"
#include "model/depgraph.h"
#include "model/ground.h"
#include "model/interpretation.h"
#include "model/rule.h"
#include "model/timer.h"

class MODELGENERATOR {
  public:
    // An empty generator for the timing report: no program, no callbacks, no levels.
    MODELGENERATOR(int flags, const GeneratorOptions& options) : options(options), flags(flags) {}
    // Builds the generator over a ground program.
    explicit MODELGENERATOR(const GeneratorSettings& settings);
    MODELGENERATOR(const MODELGENERATOR&) = delete;
    MODELGENERATOR& operator=(const MODELGENERATOR&) = delete;

    // ---- construction.cpp ----

    // Builds the occurrence lists and sets every counter of the ground program
    // and every support count from `I` (all undefined when a run starts), at
    // decision level 0. False when a rule or a constraint has no literal left
    // that could hold; the program is then inconsistent.
    bool initialize(INTERPRETATION& I);
    bool initRules(const INTERPRETATION& I);
    bool initConstraints(const INTERPRETATION& I);
    void initWeakConstraints(INTERPRETATION& I);
    // The status and the counters of a rule, and its head atoms as the
    // propagation reads them.
    int32_t statusOf(uint32_t rule) const { return propagation.ruleStatus[rule] & RULE_STATUS_BITS; }
    int32_t statusOf(const GRULE& rule) const { return statusOf(ruleIndex(rule)); }
    uint32_t ruleIndex(const GRULE& rule) const { return (uint32_t)(&rule - rules->data()); }
    // Whether the rule still counts in the support count of `atom`, one of its
    // head atoms: it is open, or supports that true atom alone.
    bool canSupport(uint32_t rule, uint32_t atom) const {
        const uint8_t s = propagation.ruleStatus[rule];
        return s & RULE_SUPPORTS_TRUE_HEAD ? propagation.supportedHead[rule] == atom : s == RULE_OPEN;
    }
    GRULESTATE& state(const GRULE& rule) { return propagation.ruleStates[ruleIndex(rule)]; }
    const GRULESTATE& state(const GRULE& rule) const { return propagation.ruleStates[ruleIndex(rule)]; }
    std::span<const uint32_t> headOf(const GRULESTATE& r) const {
        if (r.headSize <= GRULESTATE::INLINE_HEAD) return {r.head, r.headSize};
        if (r.wide) [[unlikely]] {
            const WideRuleState& w = propagation.wideRuleStates[r.head[0]];
            return {propagation.headPool.data() + w.headStart, w.headSize};
        }
        return {propagation.headPool.data() + r.head[0], r.headSize};
    }
    // A counter of the rule, from its record or, for a wide rule, its wide record.
    [[gnu::always_inline]] uint32_t count(const GRULESTATE& r, RuleCounter c) const {
        if (r.wide) [[unlikely]]
            return propagation.wideRuleStates[r.head[0]].count[c];
        return r.count[c];
    }
    RuleCounts countsOf(const GRULESTATE& r) const;
    // Open literals, must-be-true positive atoms counting as true.
    uint32_t openCount(const GRULESTATE& r) const { return count(r, UNDEFINED_HEAD) + bodyOpenCount(r); }
    uint32_t bodyOpenCount(const GRULESTATE& r) const {
        return count(r, UNDEFINED_POSITIVE) - count(r, MUST_BE_TRUE_POSITIVE) + count(r, UNDEFINED_NEGATIVE);
    }
    // No undefined or must-be-true body atom left: the body can support a head atom.
    bool bodyTrueForSupport(const GRULESTATE& r) const {
        return count(r, UNDEFINED_POSITIVE) == 0 && count(r, UNDEFINED_NEGATIVE) == 0;
    }
    // Adds `delta` to a counter of the rule, its old value on the trail.
    [[gnu::always_inline]] void addToCount(GRULESTATE& r, RuleCounter c, int32_t delta) {
        if (r.wide) [[unlikely]] {
            uint32_t& cell = propagation.wideRuleStates[r.head[0]].count[c];
            return set(cell, cell + delta);
        }
        ruleCounterTrail.push(level, &r.count[c]);
        r.count[c] = (uint16_t)(r.count[c] + delta);
    }
    // Writes every counter of the rule, with no trail record.
    void storeCounts(GRULESTATE& r, const RuleCounts& counts);
    // After initialize: clears outsideNonHCF of the rules with a head atom in a
    // cyclic component that has a head-head edge.
    void markNonHCFRules();
    // Queues a cyclic head-cycle-free component for the unfounded-set check.
    void queueComponent(uint32_t component);
    // queueComponent for a component the check examines, not yet queued.
    void queueCheckedComponent(uint32_t component);
    // queueComponent for the component of `atom`, without the call when
    // that component is never checked; the atom lost support, so the check
    // looks at its source again. An atom outside the checked components
    // queues nothing, and the look-ahead that reached it reads no check.
    void queueComponentOf(uint32_t atom) {
        const uint32_t c = sources.checkedComponentOf[atom];
        if (c != NO_COMPONENT) queueComponentWatching(atom, c);
    }
    // queueComponent, and the atom's source watched (out of line, so that
    // the test above stays inlined at every loss of support).
    void queueComponentWatching(uint32_t atom, uint32_t component);
    // Releases what initialize built and empties queues and trails.
    void finish();
    void clearOccurrenceLists();

    // ---- propagation.cpp ----

    // Drains the propagation queue to a fixpoint. Post-condition: the queue is
    // empty, also after a conflict (false); nothing is undone here.
    bool propagate(INTERPRETATION& I);
    // The assignment steps: each writes the value, records it when I is
    // recording, and queues the atom for propagation. assignFalse and
    // assignMustBeTrue take an undefined atom, as their names say the others do.
    // `why` is what forced it; by default every level up to the current one.
    void assignFalse(uint32_t atom, INTERPRETATION& I, Reason why = {});
    void assignMustBeTrue(uint32_t atom, INTERPRETATION& I, Reason why = {});
    void assignTrueFromMustBeTrue(uint32_t atom, INTERPRETATION& I, Reason why = {});
    void assignTrueFromUndefined(uint32_t atom, INTERPRETATION& I, Reason why = {});
    // Requests the records of the atom's occurrences, and the head atoms of
    // the rules that the consequences of a value of `kind` walk, ahead of use.
    void prefetchRecords(uint32_t atom) const;
    void prefetchHeads(int32_t kind, uint32_t atom) const;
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
    // A true or must-be-true atom with one possible support left: that rule
    // must fire for it alone.
    bool propagateSingleSupport(uint32_t atom, INTERPRETATION& I);
    // An open rule's head just became true through `atom`: it supports that atom only.
    bool removeSupport(uint32_t rule, uint32_t atom, INTERPRETATION& I);
    // Whether the search may choose an undefined atom true: an aggregate atom
    // when it leads back into its own component, any other atom when a rule
    // with an open head and a true body (must-be-true atoms not counting as
    // true) could derive it.
    bool isPossiblyTrue(uint32_t atom, const INTERPRETATION& I) const;
    // Opens a decision level (level + 1), and undoes the current one with
    // every value, cost word, counter and support count changed in it.
    void openLevel(INTERPRETATION& I);
    void undoLevel(INTERPRETATION& I);

    // ---- unfounded.cpp ----

    // Makes the greatest unfounded set of a cyclic head-cycle-free component
    // false; false when a true or must-be-true atom is unfounded.
    bool checkComponentGUS(uint32_t component, INTERPRETATION& I);
    // The walk of the supported queue over the candidates of a check, then
    // the candidates left without a source false in node order.
    bool falsifyUnfounded(INTERPRETATION& I);
    // Whether the rule of head entry `entry` can support `atom` of the
    // component: its body is not false and no head atom outside the
    // component is true or must-be-true.
    bool sourceCanFire(uint32_t atom, uint32_t entry, uint32_t component, const INTERPRETATION& I) const;
    // Whether the sources from `atom` back through their body atoms in the
    // component pass no candidate of the running check (false also when the
    // walk takes CHAIN_WALK_LIMIT steps).
    bool sourceChainClear(uint32_t atom);
    // Sets or drops the atom's source, and marks or unmarks it as a
    // candidate, keeping sourceLink in step.
    void setSource(uint32_t atom, uint32_t entry);
    void dropSource(uint32_t atom);
    void markCandidate(uint32_t atom);
    void unmarkCandidate(uint32_t atom);
    // The positive body atoms of the rule of head entry `entry` in the head
    // atom's component (aggregate atoms left out), for checked components.
    std::span<const uint32_t> sourceBody(uint32_t entry) const {
        return {sources.sourceBodyAtoms.data() + sources.sourceBodyStart[entry],
                sources.sourceBodyAtoms.data() + sources.sourceBodyStart[entry + 1]};
    }
    // The first head entry of `atom` whose rule can fire and whose body atoms
    // in the component have clear source chains; NO_SOURCE for none.
    uint32_t clearSourceOf(uint32_t atom, uint32_t component, const INTERPRETATION& I);
    // The next check of the component looks at the atom's source again.
    void watchSource(uint32_t atom, uint32_t component) {
        if (sources.sourceWatched[atom]) return;
        sources.sourceWatched[atom] = 1;
        sources
            .sourceWatchAtoms[sources.sourceWatchStart[component] + sources.sourceWatchCount[component]++] =
            atom;
    }
    // At the start of a run no atom has a source: every one is watched.
    // Also fills positiveFrontEntry.
    void watchEverySource();

    // ---- wellfounded.cpp ----

    // The initial propagation of a run, at level 0 without recording: false
    // when the program has no answer set under the cost bound.
    bool computeWellFounded(INTERPRETATION& I);

    // ---- lookahead.cpp, lookaheadpasses.cpp, lookaheadreuse.cpp ----

    // Assumes the literal one level deeper (a positive one true with asTrue,
    // else must-be-true; a negative one false), propagates into reset running
    // counters and undoes the level. A failure queues the complement on
    // lookAheadQueue and returns true.
    bool lookAhead(uint32_t atom, bool negative, bool asTrue, INTERPRETATION& I);
    // Opens a level, assumes the literal with the running counters reset and
    // propagates; whether that was consistent. The level stays open.
    bool assumeAndPropagate(uint32_t atom, bool negative, bool asTrue, INTERPRETATION& I);
    // Computes the look-ahead that the cache answered with `kept` and counts
    // a difference in reuse.reusedDifferences; leaves everything as before.
    void checkReusedLookahead(uint32_t atom, bool negative, bool asTrue, const LookaheadCache::Result& kept,
                              INTERPRETATION& I);
    // Looks ahead on the literal into `own` and, unless that failed, on its
    // complement into `complement` (each when given); false when one failed.
    // `stamps` receives the cache's stamps of the records' results.
    bool evaluateLiteral(uint32_t atom, bool negative, INTERPRETATION& I, HEURISTICVALUE* own,
                         HEURISTICVALUE* complement, RecordStamps& stamps);
    // Asserts the queued complements of failed look-aheads and propagates;
    // false on a conflict, the queue then empty.
    bool applyLookaheadResults(INTERPRETATION& I);
    // Adds the open rules and constraints where the literal is one of exactly
    // two open literals to the atom's two-open counter of that sign.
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
    // The reuse of look-ahead results: a result is kept with the atoms its
    // propagation assigned, and forgotten when the search changes an atom of a
    // rule or constraint of one of them, or moves the support count of a head
    // atom of their rules out of the band the look-ahead's tests allow.
    void resetLookaheadCache(const INTERPRETATION& I);
    // Announces the value changes recorded on the value trail since the last
    // look-ahead to the cache.
    void syncLookaheadCache(const INTERPRETATION& I);
    // Before the values of the current level are undone: the ones the cache
    // has seen change back.
    void undoLookaheadCache(const INTERPRETATION& I);
    // At the start of a look-ahead run: gives the cache up for the rest of
    // the search when its trial shows that it answers too few look-aheads.
    void judgeLookaheadCache(const INTERPRETATION& I);
    void lookaheadAtomChanged(uint32_t atom);
    // Calls `touched` for the atom and every atom of its rules and constraints.
    template <class F>
    void forEachAtomOfRecords(uint32_t atom, F touched);
    // Marks stale what the atoms whose values differ from the kept
    // preselection's last refresh touch.
    void stalePreselectionOfChangedValues(const INTERPRETATION& I);
    // Keeps the result of the look-ahead whose level starts at `trailStart`
    // on the value trail; called before that level is undone.
    // The kept result's stamp, 0 when it is not kept.
    uint32_t storeLookahead(uint32_t key, bool failed, size_t trailStart, bool mustBeTrueBefore,
                            const INTERPRETATION& I);
    // The open rules and constraints where the literal is one of exactly two
    // open literals (what countTwoOpenOccurrences adds).
    uint32_t twoOpenOccurrences(uint32_t atom, bool negative) const;
    // Brings the kept preselection up to the current interpretation: the
    // changes on the value trail mark the atoms of their rules and
    // constraints stale, and the stale atoms are recomputed.
    void refreshPreselection(const INTERPRETATION& I);
    // The two-open counters as a preselection pass over the kept entries
    // would have left them, for a pass that adds to them.
    void writeTwoOpenCounts();
    void markLookaheadDone(uint32_t atom, bool negative);
    // The other undefined head atom b of the rule that alone supports the
    // atom, when that rule's body is true and it has exactly two undefined
    // head atoms: the atom false makes b true. The atom itself when there is none.
    uint32_t singleSupportPartner(uint32_t atom, const INTERPRETATION& I) const;

    // ---- search.cpp ----

    // A choice literal: the atom, or with `positive` false its negation.
    struct ChoiceLiteral {
        uint32_t atom;
        bool positive;
    };
    // Where the rule scan stands: a rule, its part (head or negative body) and
    // the position of the offered atom in that part.
    struct RuleScan {
        size_t rule = 0;
        bool head = true;
        uint32_t position = 0;
    };
    // One complete search: initialisation, initial propagation, search from
    // level 1, clean-up. The answer sets go to the model callback; bestModel,
    // bestCost, optimumKnown and the statistics survive the run.
    void run();
    // The driver's run: when the search ends without knowing the optimum, its
    // best answer set is optimal. With `bestAlone` (-n=1) that one is handed
    // to the model callback; otherwise a second search bounded by the optimum
    // hands over every optimal answer set. True when the optimum was known only
    // at the end of the first search.
    bool runToOptimum(bool bestAlone);
    // search() from level 1, on a stack deep enough for one level per atom.
    void searchFromTop(INTERPRETATION& I);
    // One decision level: chooses literals until none is left, branching on
    // each and asserting its complement afterwards. The outcome is in
    // stopFlag and in what was handed over.
    void search(INTERPRETATION& I);
    // One branch one level deeper: the literal itself or its complement,
    // propagated and searched, then undone (unless the run stops).
    void branch(bool& consistentAtThisLevel, bool takeLiteral, ChoiceLiteral literal, INTERPRETATION& I);
    // Where the choices of one level come from: the level's candidate list
    // with -OH, the rule scan with -OH-.
    struct LevelChoices {
        LOOKAHEAD* candidates = nullptr;
        RuleScan scan;
        size_t floor = 0;  // the first rule open at the level above
    };
    enum ChoiceResult { CHOICE_FOUND, NO_CHOICE, CHOICE_CONFLICT };
    ChoiceResult firstChoice(LevelChoices& choices, INTERPRETATION& I);
    // The choice after the one just branched on and complemented.
    ChoiceResult followingChoice(LevelChoices& choices, INTERPRETATION& I);
    // Drops invalid candidates from the front, running the look-ahead again
    // whenever the list runs empty; a conflict counts as a pruning look-ahead.
    ChoiceResult validCandidate(LOOKAHEAD& candidates, INTERPRETATION& I);
    ChoiceResult scanChoice(LevelChoices& choices, bool first, INTERPRETATION& I);
    // The branching literal, and whether its complement is assumed first.
    ChoiceLiteral currentChoice(const LevelChoices& choices) const;
    bool complementFirst(const LevelChoices& choices) const;
    // A complete choice: the open atoms become false; a candidate without
    // must-be-true atoms that passes the checks goes to modelFound.
    void candidateFound(INTERPRETATION& I);
    // Keeps the answer set as bestModel, counts it and calls the model callback.
    void modelFound(INTERPRETATION& I);
    // For the model callbacks: counts an answer set they printed (the first
    // stops the first-answer timer). False once -n answer sets are printed:
    // the callback then ends the search.
    bool notePrinted();
    // Whether the (possibly partial) interpretation is unfounded-free; a failed
    // check may leave an unfounded set in witness and set checkFailed.
    bool modelCheck(INTERPRETATION& I);
    // The partial check while backtracking after a rejected branch: the stored
    // witness is re-tested quickly while one of its atoms is still true, else
    // the full check runs. True when the level passes.
    bool recheckAfterRejection(INTERPRETATION& I);
    // The first atom from `from` on that is in the witness and true or
    // must-be-true in I; `none` when there is none.
    uint32_t firstWitnessAtom(uint32_t from, const INTERPRETATION& I, uint32_t none) const;
    // Whether the rule offers a choice: an open rule with no undefined
    // positive body atom offers its first undefined head atom, or with
    // --negpts its first undefined negative body atom while it has one.
    bool nextChoiceCandidate(RuleScan& scan, size_t rule, const INTERPRETATION& I) const;
    // The next choice of the rule scan after `scan`, wrapping around the rules.
    bool nextChoice(RuleScan& scan, const INTERPRETATION& I) const;
    ChoiceLiteral choiceAt(const RuleScan& scan) const;

    // ---- backjumping.cpp ----

    // Empties the reason stores for a run.
    void resetReasons();
    // The reason of an inference of aggregate function `f` that reads its
    // lower bound, its upper bound or both. The bounds of #count and #sum
    // follow the true and the false elements apart (values are not negative).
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
    // The levels that the last conflict depends on, into failureLevels. The
    // walk may stop once every level up to `complete` is in: the caller
    // drops the levels above it.
    void conflictLevels(const INTERPRETATION& I, uint32_t complete = UINT32_MAX);
    // failureLevels := every level up to the current one: a failure whose
    // reason is not narrowed (a model, a rejected candidate, the cost bound).
    void failEveryLevel() { backjump.failureLevels.setAll((uint32_t)level); }
    // Stores a level set in the reason pool; the REASON_LEVELS reason for it.
    Reason storeLevels(const LevelSet& levels);
    // Stores the unfounded set `atoms` in the reason pool (when the values are
    // recorded); the REASON_UNFOUNDED reason for it.
    Reason storeUnfoundedSet(std::span<const uint32_t> atoms, const INTERPRETATION& I);
    // The levels that `why`, explaining a value set at `stamp` on `level`
    // (skipping `except`), reaches: the walk behind conflictLevels.
    void walkReason(Reason why, uint32_t stamp, uint32_t level, uint32_t except, const INTERPRETATION& I);
    // Queues the reasons of the value of `atom` that were set before `stamp`
    // and that the read needs.
    void visitAtom(uint32_t atom, uint32_t stamp, AtomRead read, const INTERPRETATION& I);
    // Whether the assignment at `stamp` is the one that made `atom` true.
    bool madeTrue(uint32_t atom, uint32_t stamp, const INTERPRETATION& I) const;
    // Of the rule's literals that keep it from supporting `atom` before
    // `stamp`, visits the one of the lowest level; with an unfounded mark,
    // of those that keep it from supporting the part of an unfounded set so marked.
    void visitSupportBlocker(const GRULE& rule, uint32_t atom, uint32_t stamp, uint32_t unfoundedMark,
                             const INTERPRETATION& I);
    // Walks the part of unfounded set `entry` (a reason-pool entry) that
    // holds `atom` false (or, for no atom of the set, the whole set).
    void walkUnfoundedPart(uint32_t entry, uint32_t stamp, uint32_t atom, const INTERPRETATION& I);

    // ---- deterministic.cpp ----

    // In place of run: initialisation and initial propagation only. True with
    // the atoms that propagation makes true in I; false when it fails.
    bool computeDeterministicConsequences(INTERPRETATION& I);

    // ---- aggregates.cpp ----

    // Registers the aggregate atoms of the program's bodies: the element
    // records of every atom and the aggregate atoms of every function.
    void initAggregates();
    // Empties the aggregate tables (their capacity stays for the next run).
    void clearAggregateTables();
    // An element atom of the role AGGREGATE_ELEMENT became true or
    // must-be-true (`becameTrue`) or false: updates the bounds of its
    // functions (trailed), decides the aggregate atoms the bounds now settle
    // and derives elements of those that must or must not hold. False on a
    // conflict. (A counted element takes updateCountedAggregate alone.)
    bool updateAggregates(uint32_t atom, INTERPRETATION& I, bool becameTrue);
    // Recompute the extreme undefined value (and the extreme true one) of a
    // #min or #max function from the interpretation.
    void refreshMinMaxBounds(const AggregateOccurrence& occurrence, const INTERPRETATION& I);
    void refreshMinBounds(MINFUNCTION& F, const INTERPRETATION& I);
    void refreshMaxBounds(MAXFUNCTION& F, const INTERPRETATION& I);

    // ---- optimisation.cpp ----

    // Whether adding `weight` at `level` makes the cost too expensive: while
    // optimising it may not reach bestCost, once the optimum is known it may
    // not exceed it, and under -costbound no level may exceed its own bound.
    bool tooExpensive(const COST& cost, unsigned level, uint32_t weight) const;
    // A weak constraint with one open literal whose violation would be too expensive.
    bool exceedsCostBound(const GWEAKCONSTRAINT& w, const COST& cost) const;
    // Every weak constraint with one open literal whose violation would be
    // too expensive at I's cost gets that literal forced, in their order.
    void forceExpensiveWeakConstraints(INTERPRETATION& I);
    // Queues the last open literal of the weak constraint so that it stays
    // satisfied; false when it has none.
    bool propagateWeakConstraint(const GWEAKCONSTRAINT& w, INTERPRETATION& I);
    // Whether violating some weak constraint could be too expensive at `cost`:
    // the largest weight of some level is. A heavier weight is never cheaper,
    // so when this is false no weak constraint exceeds the bound.
    bool anyWeakConstraintMayExceed(const COST& cost) const;
    const WeakCost& weakCost(const GWEAKCONSTRAINT& w) const {
        return weakCostTables.weakCosts[&w - weakConstraints->data()];
    }

    // ---- consistency.cpp ----

    // Recomputes the rule's counters from I. With checkOnly: true when a
    // maintained counter differs. Otherwise stores them, corrects the support
    // counts of its head atoms, and returns true.
    bool recountRule(GRULE& rule, const INTERPRETATION& I, bool checkOnly);
    bool recountRules(const INTERPRETATION& I, bool checkOnly);
    // Rules, then constraints and weak constraints.
    bool recountProgram(const INTERPRETATION& I, bool checkOnly);
    void printRules(std::ostream& out) const;
    void printConstraints(std::ostream& out) const;
    void printAtomOccurrences(std::ostream& out) const;

    // ---- searchstatistics.cpp ----

    // Search counters, one line each (-stats, -stats++).
    void printStatistics(std::ostream& out) const;
    // The generator's and the model checker's stopwatches.
    void printTimings(std::ostream& out) const;

    // ---- state ----

    PropagationState propagation;
    TRAIL<uint32_t> counterTrail;          // cells of WideRuleState, ConstraintCounts, GWEAKCONSTRAINT
    TRAIL<uint16_t> ruleCounterTrail;      // cells of GRULESTATE
    TRAIL<uint8_t> statusTrail;            // rule and constraint statuses
    TRAIL<uint32_t> supportTrail;          // support counts
    TRAIL<int32_t> aggregateTrail;         // aggregate bounds
    std::vector<uint32_t> componentQueue;  // read from componentQueueHead
    size_t componentQueueHead = 0;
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
    std::vector<uint8_t> inNonHCF;  // per atom, see inNonHCFComponent; empty for an acyclic graph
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
    unsigned bestCostChanges = 0;  // how often modelFound lowered bestCost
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
    // Records every bound word of a #min, #max or #times function that an
    // update of an element may change.
    void saveBounds(AGGREGATEFUNCTION& F);
    // Compares the bounds of the aggregate atom of a slot with its guards:
    // decides it, or draws the element inferences of its value; false on a
    // conflict.
    bool settleAggregate(uint32_t slot, INTERPRETATION& I);
    bool settleAggregateAtoms(INTERPRETATION& I);
    // The aggregate step of an atom that became true or must-be-true, or
    // false; inline, in aggregatesteps.h.
    bool aggregateConsequences(uint32_t atom, bool becameTrue, INTERPRETATION& I);
    // The aggregate atom of a slot became true or must-be-true, or false.
    bool aggregateAtomDecided(uint32_t slot, bool mustHold, INTERPRETATION& I);
    // The update of a #count or #sum function by one element of the given
    // weight: it moves one bound only, lower when true, upper when false, and
    // only a bound that reaches the function's alarms looks at its atoms.
    // Inline, in aggregatesteps.h: it is the whole step of most elements.
    bool updateCountedAggregate(AggregateState& s, int32_t weight, bool becameTrue, INTERPRETATION& I);
    // The aggregate atoms of a #count or #sum function after an update that
    // its alarms let through.
    bool settleCountedAggregates(const AggregateState& s, INTERPRETATION& I);
    // An update of a #min, #max or #times function.
    bool updateUncountedAggregate(const AggregateOccurrence& occurrence, INTERPRETATION& I, bool becameTrue);
    // Sets the alarms of a #count or #sum function from its bounds, its
    // undefinedTop and the values of its aggregate atoms.
    void setAlarms(AggregateState& s, const INTERPRETATION& I);
    // Inferences on the elements of the aggregate atom of a slot that must
    // hold (must-be-true or true) or must not (false). False when the atom
    // cannot take its value.
    bool propagateAggregateElements(uint32_t slot, bool mustHold, INTERPRETATION& I);
    // Its element walk, once the bounds leave the atom open.
    template <class GUARDS, class EXTREMES>
    bool inferElements(uint32_t slot, bool mustHold, const GUARDS& g, const EXTREMES& x, INTERPRETATION& I);
    // Lowers the function's undefinedTop past the decided elements it names.
    void lowerUndefinedTop(AggregateState& s, const INTERPRETATION& I);
    void setUndefinedTop(AggregateState& s, int32_t top, const INTERPRETATION& I);
    int64_t largestWeightTo(const AggregateState& s, int32_t top) const;
    // Whether that walk may infer an element of a #count or #sum.
    template <class SETTLES>
    bool mayInferElement(AggregateState& s, const SETTLES& settlesAgainst, const INTERPRETATION& I);
    // Whether the atom is no aggregate atom and its component is cyclic with a head-head edge.
    bool inNonHCFComponent(uint32_t atom) const { return atom < inNonHCF.size() && inNonHCF[atom]; }
    // Counter cells change only through these, which record the old value
    // first. They are inlined: they stand in every step of the propagation.
    [[gnu::always_inline]] void set(uint32_t& cell, uint32_t value) {
        counterTrail.push(level, &cell);
        cell = value;
    }
    [[gnu::always_inline]] void set(int32_t& cell, int32_t value) {
        set(reinterpret_cast<uint32_t&>(cell), (uint32_t)value);
    }
    [[gnu::always_inline]] void set(uint8_t& status, uint8_t value) {
        statusTrail.push(level, &status);
        status = value;
    }
    // One support of `atom` is gone; the inferences that follow.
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
    // The literals of the atom with the given sign became false: their
    // constraints (`ids`, a part of the atom's run) and weak constraints are
    // satisfied.
    void satisfyConstraints(uint32_t atom, std::span<const uint32_t> ids, bool negative);
    // They became true: constraintLiteralTrue and weakLiteralTrue for each
    // unsatisfied one, in list order; false on a conflict.
    bool constraintLiteralsTrue(uint32_t atom, std::span<const uint32_t> ids, bool negative,
                                INTERPRETATION& I);
    bool weakLiteralTrue(GWEAKCONSTRAINT& constraint, bool negative, INTERPRETATION& I);
    // Forces the last open literal of a weak constraint whose violation is too expensive.
    void forceWeakConstraint(const GWEAKCONSTRAINT& constraint, INTERPRETATION& I) {
        if (exceedsCostBound(constraint, I.cost)) propagateWeakConstraint(constraint, I);
    }
    // Makes the first undefined positive literal of a body false, or with
    // `negativePart` the first undefined negative literal must-be-true.
    void forceLiteral(const GCONJUNCTION& body, bool negativePart, INTERPRETATION& I, Reason why = {});
    // The same on the literals of a constraint, from its record.
    void forceConstraintLiteral(const ConstraintCounts& c, bool negativePart, INTERPRETATION& I, Reason why);
};

// Inline: every visit of a look-ahead pass marks its literal.
[[gnu::always_inline]] inline void MODELGENERATOR::markLookaheadDone(uint32_t atom, bool negative) {
    (negative ? lookaheadDoneNegative : lookaheadDonePositive)[atom] = 1;
    lookaheadPasses.lookaheadDoneList.push_back(2 * atom + negative);
}
