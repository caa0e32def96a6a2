// The passes of LOOKAHEAD that fill a level's candidate list: the walks
// over the branchable literals, the two-open counts that pick which of them
// are looked ahead, and the listing of each looked-ahead literal with its
// single-support partner.
//
// Basic idea:
//  - Only literals that the search could branch on are looked ahead, and below
//    the first level only those whose atom lies in at least the average number
//    of rules and constraints with exactly two open literals.
//  - The surviving literals go into the bounded candidate list of the level.
//  - The eligibility and two-open counts of the first pass are kept from one
//    choice point to the next (Preselection) and recomputed only for atoms
//    whose rules or constraints changed, so that a choice point does not walk
//    every atom's occurrences.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "generator/candidates.h"
#include "generator/keptcandidates.h"
#include "generator/modelgenerator.h"

uint32_t MODELGENERATOR::twoOpenOccurrences(uint32_t atom, bool negative) const {
    auto rules = [&](std::span<GRULE* const> occurrences) {
        uint32_t n = 0;
        for (const GRULE* r : occurrences)
            n += statusOf(*r) == RULE_OPEN && propagation.openCount(state(*r)) == 2;
        return n;
    };
    auto constraints = [&](std::span<const uint32_t> occurrences) {
        uint32_t n = 0;
        for (uint32_t c : occurrences)
            n += !propagation.constraintSatisfied[c] &&
                 propagation.constraintCounts[c].undefinedPositive +
                         propagation.constraintCounts[c].undefinedNegative ==
                     2;
        return n;
    };
    if (negative)
        return rules(headOccurrences.of(atom)) + rules(negativeOccurrences.of(atom)) +
               constraints(constraintNegativeOccurrences.idsOf(atom));
    return rules(positiveOccurrences.of(atom)) + constraints(constraintPositiveOccurrences.idsOf(atom));
}

void MODELGENERATOR::countTwoOpenOccurrences(uint32_t atom, bool negative) {
    lookaheadPasses.twoOpenCountsWritten = true;
    (negative ? twoOpenCountNegative : twoOpenCountPositive)[atom] += twoOpenOccurrences(atom, negative);
}

void MODELGENERATOR::writeTwoOpenCounts() {
    lookaheadPasses.twoOpenCountsWritten = true;
    for (uint32_t a = 0; a < (uint32_t)twoOpenCountPositive.size(); ++a) {
        twoOpenCountPositive[a] = reuse.preselection.count(a, false);
        twoOpenCountNegative[a] = reuse.preselection.count(a, true);
    }
}

bool MODELGENERATOR::negativeChoices() const {
    return options.negativeChoices || lookaheadPasses.negativeFallback;
}

bool MODELGENERATOR::isBranchable(uint32_t atom, bool negative, const INTERPRETATION& I) const {
    if (I.value[atom] != VALUE_UNDEFINED) return false;
    if (negative) {
        if (!negativeChoices()) return false;
        for (const GRULE* r : negativeOccurrences.of(atom))
            if (statusOf(*r) == RULE_OPEN && propagation.count(state(*r), UNDEFINED_POSITIVE) == 0)
                return true;
        return false;
    }
    if (options.negativeChoices) return isPossiblyTrue(atom, I);
    for (const GRULE* r : headOccurrences.of(atom))
        if (statusOf(*r) == RULE_OPEN && propagation.count(state(*r), UNDEFINED_POSITIVE) == 0) return true;
    return false;
}

// Clears only what was set since the last call, so that a choice point does
// not pay for every atom.
void MODELGENERATOR::clearLookaheadMarks() {
    for (uint32_t literal : lookaheadPasses.lookaheadDoneList)
        ((literal & 1) ? lookaheadDoneNegative : lookaheadDonePositive)[literal / 2] = 0;
    lookaheadPasses.lookaheadDoneList.clear();
    if (!lookaheadPasses.twoOpenCountsWritten) return;
    std::fill(twoOpenCountPositive.begin(), twoOpenCountPositive.end(), 0);
    std::fill(twoOpenCountNegative.begin(), twoOpenCountNegative.end(), 0);
    lookaheadPasses.twoOpenCountsWritten = false;
}

uint64_t lookaheadThreshold(uint64_t sum, uint64_t literals, int level) {
    return literals == 0 || level <= 1 ? 0 : sum != 0 && sum < literals ? 1 : sum / literals;
}
// Passes repeat while every look-ahead of a pass failed: the inferences may
// have opened literals that succeed. Literals done in an earlier pass stay done.
// The first pass takes its preselection from the kept entries where they are
// on; a later pass adds to the two-open counters of the first, so these are
// written out for it.
bool LOOKAHEAD::run() {
    MODELGENERATOR& g = *generator;
    length = 0;
    counted = false;
    unsigned successes, failures;
    bool first = true, consistent = true;
    g.judgeLookaheadCache(*interpretation);
    prepareKeys();
    do {
        successes = failures = 0;
        const bool kept = first && g.reuse.preselectionOn;
        consistent = !kept        ? fullPass(successes, failures)
                     : reusable() ? reusedPass(successes, failures)
                                  : keptPass(successes, failures);
        keptTrail = SIZE_MAX;
        if (consistent && kept && successes == 0 && failures != 0) g.writeTwoOpenCounts();
        first = false;
    } while (consistent && successes == 0 && failures != 0);
    return consistent;
}

void LOOKAHEAD::countChoicePoint() {
    if (counted) return;
    counted = true;
    ++generator->choicePoints;
}

void LOOKAHEAD::countKeptLookaheads(uint64_t lookaheads) {
    generator->lookAheadCount += (unsigned)lookaheads;
    if (lookaheads != 0) countChoicePoint();
}

bool LOOKAHEAD::offerLiteral(uint32_t atom, bool negative, unsigned& successes, unsigned& failures) {
    countChoicePoint();
    return lookAheadLiteral(atom, negative, successes, failures);
}

// The first walk finds the eligible literals and counts their two-open
// occurrences; the second looks ahead on those that reach the threshold.
// Until a look-ahead fails, the interpretation is the one the first walk saw,
// so the second walks the literals the first found (a look-ahead may have
// marked one done since); after a failure has asserted something, every
// later literal is tested again, in the same literal order.
bool LOOKAHEAD::fullPass(unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    const uint32_t atoms = (uint32_t)I.value.size();
    auto isDone = [&](uint32_t a, bool negative) {
        return (negative ? g.lookaheadDoneNegative : g.lookaheadDonePositive)[a] != 0;
    };
    auto twoOpen = [&](uint32_t a) { return g.twoOpenCountPositive[a] + g.twoOpenCountNegative[a]; };
    uint64_t sum = 0;
    std::vector<uint32_t>& eligibleLiterals = g.lookaheadPasses.candidateShared.eligibleLiterals;
    eligibleLiterals.clear();
    for (uint32_t a = 0; a < atoms; ++a) {
        if (I.value[a] != VALUE_UNDEFINED) continue;
        for (bool negative : {false, true}) {
            if (negative && !g.negativeChoices()) break;
            if (isDone(a, negative) || !g.isBranchable(a, negative, I)) continue;
            g.countTwoOpenOccurrences(a, negative);
            sum += twoOpen(a);
            eligibleLiterals.push_back(2 * a + negative);
        }
    }
    const uint64_t threshold = lookaheadThreshold(sum, eligibleLiterals.size(), g.level);
    const unsigned failuresBefore = failures;
    uint32_t resume = 0;  // the literal after the first failed one
    for (uint32_t literal : eligibleLiterals) {
        const uint32_t a = literal / 2;
        const bool negative = literal % 2;
        if (isDone(a, negative) || twoOpen(a) < threshold) continue;
        if (!offerLiteral(a, negative, successes, failures)) return false;
        if (failures != failuresBefore) {
            resume = literal + 1;
            break;
        }
    }
    if (failures == failuresBefore) return true;
    for (uint32_t literal = resume; literal < 2 * atoms; ++literal) {
        const uint32_t a = literal / 2;
        const bool negative = literal % 2;
        if (negative && !g.negativeChoices()) continue;
        if (I.value[a] != VALUE_UNDEFINED || isDone(a, negative) || twoOpen(a) < threshold ||
            !g.isBranchable(a, negative, I))
            continue;
        if (!offerLiteral(a, negative, successes, failures)) return false;
    }
    return true;
}

// The first pass over the kept preselection (--negpts, nothing done yet).
// While the interpretation is the one the entries describe, only atoms with
// an eligible literal are visited and the entries say which literals qualify;
// once a failed look-ahead has asserted something, every later atom is
// tested as in a full pass, against the counts of the entries.
bool LOOKAHEAD::keptPass(unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    const Preselection& kept = g.reuse.preselection;
    g.refreshPreselection(*interpretation);
    const uint64_t threshold = lookaheadThreshold(kept.sum(), kept.literals(), g.level);
    keptTrail = interpretation->valueTrail.size();
    return keptWalk(kept.nextEligible(0), 0, threshold, successes, failures);
}

bool LOOKAHEAD::keptWalk(uint32_t from, unsigned firstLiteral, uint64_t threshold, unsigned& successes,
                         unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    const Preselection& kept = g.reuse.preselection;
    const uint32_t atoms = (uint32_t)I.value.size();
    const size_t trailAtStart = keptTrail;
    auto unchanged = [&] { return I.valueTrail.size() == trailAtStart; };
    for (uint32_t a = from; a < atoms; a = unchanged() ? kept.nextEligible(a + 1) : a + 1) {
        if (kept.twoOpen(a) < threshold) continue;
        for (bool negative : {false, true}) {
            if (a == from && (unsigned)negative < firstLiteral) continue;
            if ((negative ? g.lookaheadDoneNegative : g.lookaheadDonePositive)[a]) continue;
            const bool eligible = unchanged()
                                      ? kept.eligible(a, negative)
                                      : I.value[a] == VALUE_UNDEFINED && g.isBranchable(a, negative, I);
            if (eligible && !offerLiteral(a, negative, successes, failures)) return false;
        }
    }
    return true;
}

bool LOOKAHEAD::lookAheadLiteral(uint32_t atom, bool negative, unsigned& successes, unsigned& failures) {
    MODELGENERATOR& g = *generator;
    INTERPRETATION& I = *interpretation;
    HEURISTICVALUE& own = g.lookAheadValues;
    HEURISTICVALUE* complement = g.options.complementLookahead ? &g.complementLookAheadValues : nullptr;
    if (droppedVisit(atom, negative, successes)) return true;
    g.markLookaheadDone(atom, negative);
    // The partner's candidate pairs the complement record with `own`, which
    // keeps the literal's own record unless the partner is looked ahead.
    RecordStamps stamps, partnerStamps;
    if (!g.evaluateLiteral(atom, negative, I, &own, complement, stamps)) {
        endReuse(successes);
        ++failures;
        return g.applyLookaheadResults(I);
    }
    ++successes;
    listCandidate(atom, negative, own, complement, stamps, successes);
    if (!complement || negative) return true;

    uint32_t b = g.reuse.preselectionOn && I.valueTrail.size() == keptTrail
                     ? g.reuse.preselection.partner(atom)
                     : g.singleSupportPartner(atom, I);
    if (b == atom) return true;
    if (listing == Listing::KEPT_SLOTS) unitPartner = b;
    if (positiveDone(b)) return true;
    partnerStamps.complement = stamps.own;
    g.markLookaheadDone(b, false);
    if (listing == Listing::KEPT_SLOTS) unitMarks |= KeptCandidates::MARK_PARTNER;
    if (g.supportCount[b] != 1) {
        if (g.evaluateLiteral(b, false, I, nullptr, &own, partnerStamps)) {
            ++successes;
        } else {
            endReuse(successes);
            ++failures;
            if (!g.applyLookaheadResults(I)) return false;
        }
    }
    listCandidate(b, false, *complement, &own, {stamps.complement, partnerStamps.complement}, successes);
    return true;
}

void LOOKAHEAD::listCandidate(uint32_t atom, bool negative, const HEURISTICVALUE& own,
                              const HEURISTICVALUE* complement, RecordStamps stamps, unsigned& successes) {
    if (listing == Listing::KEPT_SLOTS) {
        if (keepCandidate(atom, negative, own, *complement, stamps)) return;
        // A key beyond what the slots keep: the pass goes on as keptWalk,
        // and the next few passes do not keep candidates.
        endReuse(successes);
        generator->reuse.keptCandidates.rest();
    }
    insertCandidate(atom, negative, own, complement, stamps);
}

// The only rule that can support the atom has a true body and one other
// open head atom b: the atom false means b true, so the complement's
// look-ahead is b's own. b's complement is the atom itself unless b has
// other supports too.
uint32_t MODELGENERATOR::singleSupportPartner(uint32_t atom, const INTERPRETATION& I) const {
    if (supportCount[atom] != 1) return atom;
    const GRULE* support = nullptr;
    for (const GRULE* r : headOccurrences.of(atom)) {
        if (propagation.canSupport(ruleIndex(*r), atom)) {
            support = r;
            break;
        }
    }
    if (!support || propagation.count(state(*support), UNDEFINED_HEAD) != 2 ||
        !propagation.bodyTrueForSupport(state(*support)))
        return atom;
    for (uint32_t h : support->head)
        if (h != atom && I.value[h] == VALUE_UNDEFINED) return h;
    return atom;
}
